/*
 * Checks how the one controller record is saved, read back and logged. A case builds a record with
 * MakeController, stores it either through SaveController or as a BSON document inserted directly
 * into the database, then compares what GetController answers, record and error together. Expected
 * records pass through AsStored, because the save sets the type itself. Log lines are checked as
 * closely as the data, so a CaptureSink has to be opened before the call whose lines are wanted.
 */
#include <functional>

#include "entities/controller.h"
#include "entities/tokens.h"
#include "lib_util/hardware/local_storage.h"
#include "store_helpers.h"
#include "support/error_matchers.h"

using test_support::IsOk;
using testing::Not;

namespace data_save_test {
namespace {

using entities::ControllerConfig;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::BsonDoc;
using test_support::ValueJson;

// Two records made here differ only in CustomerName, so a case can tell from that one field which
// of them was kept.
ControllerConfig MakeController(const std::string& customer) {
  ControllerConfig c;
  c.Device.Name = "box";
  c.Device.Type = "gpio";  // the save stores "controller" whatever this says
  c.Device.Id = "ctl-1";
  c.Device.LastMessageReceivedAt = kTestTime;
  c.CustomerName = customer;
  c.Language = "fr_FR";
  c.TimeZone = "Europe/Paris";
  c.MetricSystem = "metric";
  c.InstallationDate = kTestTime;
  c.ExternalTempCorrection = 0.5;
  c.Gateway = "192.168.1.1";
  c.MqttHost = "broker.local";
  c.MqttPrefix = "box/";
  c.MqttZippedTriggerLevel = 3;
  // These two constants are the texts NoLineShowsTheSecrets later searches for in the captured
  // lines, so they must reach the record unchanged.
  c.WifiKey = kWifiSecret;
  c.AccessModeKey = kApSecret;
  c.Level = -2;
  c.AllowedPhoneNumbers = {"+33100000000"};
  c.Repository = "stable";
  return c;
}

// The stored document of a record with one key's value replaced, in place.
BsonDoc WithKey(const ControllerConfig& c,
                const char* key,
                const std::function<void(BsonDoc&)>& append_replacement) {
  auto [doc, err] = data_save::mongo::ToDoc(c);
  EXPECT_THAT(err, IsOk());
  BsonDoc out;
  // Walks the keys in document order and swaps the value where it stands. The order matters
  // because a read that stops at a bad key has already filled the fields before it. A key the
  // document lacks leaves the copy equal to the original.
  bson_iter_t it;
  bson_iter_init(&it, doc.view());
  while (bson_iter_next(&it)) {
    if (std::string(bson_iter_key(&it)) == key) {
      append_replacement(out);
    } else {
      // With a null key, bson_append_iter reuses the key the iterator stands on, so name, type and
      // value are all carried over.
      bson_append_iter(out.get(), nullptr, 0, &it);
    }
  }
  return out;
}

// What a read should give for a record handed to the save. The argument is taken by value, so the
// caller's own "gpio" type stays as it was.
ControllerConfig AsStored(ControllerConfig c) {
  c.Device.Type = "controller";
  return c;
}

class ControllerStoreTest : public FixedClockStoreTest {};

TEST_F(ControllerStoreTest, EmptyThenSavedThenReplacedWhole) {
  CaptureSink sink;
  // An empty collection answers a default record together with an error, so callers must look at
  // the error to tell "none yet" from a record with blank fields.
  auto [none, err] = ctx->GetController();
  EXPECT_EQ(none, ControllerConfig{});
  EXPECT_EQ(err.message(), "no controller found");
  EXPECT_EQ(sink.Messages(Level::Warn),
            std::vector<std::string>{"No controller found in ControllerTable"});

  ControllerConfig c = MakeController("first");
  ASSERT_THAT(ctx->SaveController(c), IsOk());
  EXPECT_EQ(c.Device.Type, "gpio") << "the caller's record is not changed";
  auto docs = raw.Find(db, "controller");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(ValueJson(docs[0], "type"), "\"controller\"");
  EXPECT_EQ(ValueJson(docs[0], "wifi_key"), std::string("\"") + kWifiSecret + "\"")
      << "secrets are stored in clear";

  auto [back, err2] = ctx->GetController();
  EXPECT_THAT(err2, IsOk());
  EXPECT_EQ(back, AsStored(c));

  // All other fields keep their defaults, so the comparison below fails if anything of the first
  // record, such as its gateway, survives the second save.
  ControllerConfig second;
  second.CustomerName = "second";
  ASSERT_THAT(ctx->SaveController(second), IsOk());
  EXPECT_EQ(raw.Count(db, "controller"), 1);
  EXPECT_EQ(ctx->GetController().first, AsStored(second)) << "replaced whole";
}

TEST_F(ControllerStoreTest, UnreadableTimeZoneIsDroppedAndTheRestIsRead) {
  ControllerConfig c = MakeController("tz");
  struct Case {
    const char* name;
    std::function<void(BsonDoc&)> time_zone;
  };
  // Two BSON types that are not text, a plain number and a nested document, since a reader could
  // step over one correctly and lose its place in the other.
  const Case cases[] = {
      {"number", [](BsonDoc& d) { d.Int32("time_zone", 2); }},
      {"document", [](BsonDoc& d) { d.Doc("time_zone", BsonDoc().Text("name", "Paris")); }},
  };
  for (const auto& tc : cases) {
    // Leaves this case's document alone in the collection. With the previous one still there, the
    // read would take the several-controllers path and log a warning of its own, breaking the
    // count of one.
    raw.DropDatabase(db);
    raw.Insert(db, "controller", WithKey(AsStored(c), "time_zone", tc.time_zone));
    CaptureSink sink;
    auto [got, err] = ctx->GetController();
    EXPECT_THAT(err, IsOk()) << tc.name;
    ControllerConfig want = AsStored(c);
    want.TimeZone.clear();
    EXPECT_EQ(got, want) << tc.name << ": every field after time_zone is read too";
    auto warnings = sink.Messages(Level::Warn);
    ASSERT_EQ(warnings.size(), 1u) << tc.name;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test; the rest of the text depends on the error.
    EXPECT_EQ(warnings[0].rfind("Ignoring time_zone related error:", 0), 0u) << warnings[0];
    EXPECT_TRUE(sink.MessagesUpTo(Level::Error).empty()) << tc.name;
  }
}

// Only time_zone is forgiven. A wrong type under another key, here a number for mqtt_host, ends
// the read there: earlier fields are kept, later ones stay at their defaults, and the error is
// both returned and logged.
TEST_F(ControllerStoreTest, OtherUnreadableKeyAnswersWhatWasReadAndTheError) {
  ControllerConfig c = MakeController("mqtt");
  raw.Insert(db, "controller", WithKey(AsStored(c), "mqtt_host", [](BsonDoc& d) {
               d.Int32("mqtt_host", 1883);
             }));
  CaptureSink sink;
  auto [got, err] = ctx->GetController();
  ASSERT_THAT(err, Not(IsOk()));
  EXPECT_EQ(got.Gateway, c.Gateway) << "read before mqtt_host";
  EXPECT_EQ(got.CustomerName, c.CustomerName);
  EXPECT_EQ(got.MqttHost, "");
  EXPECT_EQ(got.MqttPrefix, "") << "after mqtt_host: not read";
  EXPECT_EQ(sink.Messages(Level::Error),
            std::vector<std::string>{"error when find controller :" + err.message()});
}

TEST_F(ControllerStoreTest, SeveralDocumentsKeepTheFirst) {
  ControllerConfig first = AsStored(MakeController("first"));
  ControllerConfig other = AsStored(MakeController("other"));
  auto [a, ea] = data_save::mongo::ToDoc(first);
  auto [b, eb] = data_save::mongo::ToDoc(other);
  std::vector<BsonDoc> docs;
  // One copy of the first record and two of the other give the count of 3 in the warning. All
  // three share the id "ctl-1", which works because this collection has no unique index on id.
  docs.emplace_back(a.view());
  docs.emplace_back(b.view());
  docs.emplace_back(b.view());
  raw.InsertMany(db, "controller", docs);

  CaptureSink sink;
  auto [got, err] = ctx->GetController();
  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(got, first);
  auto left = raw.Find(db, "controller");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(ValueJson(left[0], "customer_name"), "\"first\"");
  EXPECT_EQ(sink.Messages(Level::Warn),
            std::vector<std::string>{"Multiple controllers found in ControllerTable, count:3"});
  EXPECT_EQ(sink.Messages(Level::Info),
            std::vector<std::string>{"Extra controllers removed from ControllerTable"});

  // The next read finds just the one.
  sink.Clear();
  // The earlier read deleted the extras as a side effect, so this one must give the same record
  // without a warning. Clearing the sink first keeps the old warning out of the check.
  EXPECT_EQ(ctx->GetController().first, first);
  EXPECT_TRUE(sink.Messages(Level::Warn).empty());
}

TEST_F(ControllerStoreTest, NoLineShowsTheSecrets) {
  CaptureSink sink;  // every level down to trace
  ControllerConfig c = MakeController("secret");
  ASSERT_THAT(ctx->SaveController(c), IsOk());
  ASSERT_FALSE(ctx->GetController().second);
  // A controller record held as a device, and a controller document among the
  // devices, go through the map and JSON lines of the device store.
  ASSERT_THAT(ctx->SaveDevice(entities::IDevice(AsStored(c))), IsOk());
  auto [dev, dev_err] = ctx->FindDeviceBy("id", "ctl-1");
  ASSERT_THAT(dev_err, IsOk());
  ASSERT_FALSE(ctx->FindDevicesByFieldAndType("id", "ctl-1", "controller").second);
  ASSERT_FALSE(ctx->ListDevices().second);
  // And the error paths of the read.
  raw.Insert(db, "controller", WithKey(AsStored(c), "time_zone", [](BsonDoc& d) {
               d.Int32("time_zone", 1);
             }));
  lib_util::IgnoreError(ctx->GetController(), "only its log lines are checked");

  // The checks for absent secrets would also pass if nothing had been logged, so first make sure
  // that lines were captured and that they include the wifi_key entry whose value must not show.
  ASSERT_FALSE(sink.Records().empty());
  EXPECT_TRUE(sink.AnyContains("Res:map[")) << "the lines do show the device document";
  EXPECT_TRUE(sink.AnyContains("wifi_key")) << "the lines do show the device document";
  EXPECT_FALSE(sink.AnyContains(kWifiSecret));
  EXPECT_FALSE(sink.AnyContains(kApSecret));
}

}  // namespace
}  // namespace data_save_test
