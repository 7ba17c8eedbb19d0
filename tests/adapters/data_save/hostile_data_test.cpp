// Data a box can hold that the stores must survive: field names no BSON key
// can carry, texts that are not UTF-8, values of BSON types no record knows.
#include <bson/bson.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "entities/alarm.h"
#include "entities/events.h"
#include "entities/idevice.h"
#include "entities/measure_module.h"
#include "lib_util/error.h"
#include "store_helpers.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace data_save_test {
namespace {

using entities::IDevice;
using entities::ModuleMeasure;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::BsonDoc;

// The raw bytes of one element of a document ("" when absent).
std::string ElementBytes(const BsonDoc& doc, const char* key) {
  bson_iter_t it;
  if (!bson_iter_init_find(&it, doc.view(), key)) return "";
  // The element is copied into a document of its own, so the bytes compared cover its type and key
  // as well as its value. Even an empty BSON document has five bytes, so an empty result can mean
  // just that the key is absent.
  BsonDoc one;
  one.Value(key, &it);
  return std::string(reinterpret_cast<const char*>(bson_get_data(one.view())), one.view()->len);
}

// The type "measure" is what the lookups by field and type ask for, and the fixed date lets a card
// read back compare equal to the one built here.
ModuleMeasure Card(const std::string& id, const std::string& unit) {
  ModuleMeasure m;
  m.Device.Name = "card " + id;
  m.Device.Type = "measure";
  m.Device.MonitoredUnitId = unit;
  m.Device.Id = id;
  m.Device.MacAddress = "mac-" + id;
  m.Device.LastMessageReceivedAt = kTestTime;
  m.HpCalibration = 4.5;
  m.ProbeTempList = {"T1"};
  return m;
}

class HostileDataTest : public FixedClockStoreTest {};

TEST_F(HostileDataTest, FieldNamesNoKeyCanCarryAreRefusedBeforeAnyRequest) {
  // One document in each collection, so a filter that lost its condition
  // would answer it.
  ASSERT_THAT(ctx->SaveMeasure(Card("m1", "u")), IsOk());
  entities::Event event;
  event.Id = "e1";
  event.TargetId = "u";
  ASSERT_THAT(ctx->SaveEvent(event), IsOk());
  entities::Alarm alarm;
  alarm.Code = 1;
  alarm.TargetId = "u";
  alarm.EvtSourceId = "a1";
  ASSERT_THAT(ctx->SaveAlarm(alarm), IsOk());

  struct Case {
    std::string field;
    std::string error;
  };
  // BSON keys end at the first NUL, so "id\0x" cut short would turn into "id" and find the card
  // "m1". The explicit lengths keep the NUL inside the test strings, and the messages show it
  // escaped as \x00.
  const std::vector<Case> cases = {
      {"", "invalid field name \"\": a field name must not be empty"},
      {std::string("id\0x", 4),
       "invalid field name \"id\\x00x\": a field name must not hold a NUL byte"},
      {std::string("\0", 1), "invalid field name \"\\x00\": a field name must not hold a NUL byte"},
      {"$comment", "invalid field name \"$comment\": a field name must not start with \"$\""},
  };
  // The four lookups must give the same message for the same name. The values asked for are those
  // of the seeded records, so a condition shortened to a real field could find something.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto [device, err] = ctx->FindDeviceBy(c.field, "m1");
    EXPECT_TRUE(device.IsNil());
    EXPECT_EQ(err.message(), c.error);
    auto [devices, err2] = ctx->FindDevicesByFieldAndType(c.field, "m1", "measure");
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(err2.message(), c.error);
    auto [events, err3] = ctx->ListEventsBy(c.field, "e1");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(err3.message(), c.error);
    auto [alarms, err4] = ctx->ListAlarmsBy(c.field, "a1");
    EXPECT_TRUE(alarms.empty());
    EXPECT_EQ(err4.message(), c.error);
  }
}

TEST_F(HostileDataTest, TextsThatAreNotUtf8AreSavedListedAndLogged) {
  // Every text of the card in Latin-1 (the kind stays readable).
  const std::string e = "\xe9";  // "é" in Latin-1: no UTF-8 sequence
  // Type keeps its ASCII value "measure", because the lookup by field and type further down has to
  // match it.
  ModuleMeasure m = Card("caf" + e, "unit" + e);
  m.Device.Name = "chambre froide " + e;
  m.Device.IpAddress = "ip" + e;
  m.Device.SoftwareVersion = "v" + e;
  m.Device.HardwareVersion = "h" + e;
  m.Device.MacAddress = "mac" + e;
  m.Device.SerialNumber = "sn" + e;
  m.AssociatedTemp = {"in" + e, "out" + e, "suct" + e, "dis" + e, "ext" + e};
  m.StrainGaugeId = "g" + e;
  m.ProbeTempList = {"T" + e};
  m.MultipleCardType = "multi" + e;

  CaptureSink sink;
  ASSERT_THAT(ctx->SaveDevice(IDevice(m)), IsOk());
  // One summary line per save, even when the texts hold bad bytes.
  EXPECT_EQ(CountPrefix(sink, Level::Info, "Save Device: "), 1);
  EXPECT_TRUE(
      sink.Has(Level::Info, "Res:" + lib_util::record::JsonText(entities::ToJson(IDevice(m)))));
  EXPECT_TRUE(sink.AnyContains("\"name\":\"chambre froide \xef\xbf\xbd\""))
      << "the JSON text shows U+FFFD for each bad byte";

  // MongoDB keeps the bytes as given. The test server replaces each bad byte
  // with U+FFFD, so what comes back is compared with what is stored.
  auto docs = raw.Find(db, "devices");
  ASSERT_EQ(docs.size(), 1u);
  // From here on, expected values come from this record and not from m, since the server may have
  // changed the bytes.
  ModuleMeasure stored;
  ASSERT_THAT(lib_util::record::FromBson(docs[0].view(), stored), IsOk());
  const std::string fffd = "\xef\xbf\xbd";
  // Accepts both outcomes: the bytes as given, or U+FFFD in their place.
  EXPECT_TRUE(stored.Device.Name == m.Device.Name || stored.Device.Name == "chambre froide " + fffd)
      << stored.Device.Name;

  sink.Clear();
  auto [all, list_err] = ctx->ListDevices();
  ASSERT_THAT(list_err, IsOk());
  EXPECT_EQ(all, std::vector<IDevice>{IDevice(stored)});
  // Asks for the stored address: where the server replaced the byte, the original one would match
  // nothing.
  auto [found, find_err] = ctx->FindDeviceBy("mac_address", stored.Device.MacAddress);
  ASSERT_THAT(find_err, IsOk());
  EXPECT_EQ(found, IDevice(stored));
  EXPECT_EQ(CountPrefix(sink, Level::Debug, "Res:map["), 1);
  auto [by_unit, by_unit_err] =
      ctx->FindDevicesByFieldAndType("monitored_unit_id", stored.Device.MonitoredUnitId, "measure");
  ASSERT_THAT(by_unit_err, IsOk());
  EXPECT_EQ(by_unit, std::vector<IDevice>{IDevice(stored)});
  EXPECT_EQ(CountPrefix(sink, Level::Info, "Found devices:["), 1);

  // Read and saved again, as the box's software does.
  ASSERT_THAT(ctx->SaveDevice(found), IsOk());
  ASSERT_THAT(ctx->SaveMeasure(*found.get_if<ModuleMeasure>()), IsOk());
  // Both saves hit the existing document, so a card with such an identifier is still recognised
  // and not inserted again.
  EXPECT_EQ(raw.Count(db, "devices"), 1);
}

// Every BSON type that no record field holds, under keys no record knows,
// at the top level and nested.
BsonDoc WithForeignValues(BsonDoc doc) {
  // Appends straight to the document's own bson_t. The document is taken by value and handed back,
  // so the caller moves it in and assigns the result.
  bson_t* d = doc.get();
  const uint8_t bytes[] = {0x01, 0x02, 0xff};
  // A key length of -1 lets libbson measure the NUL-terminated key itself.
  bson_append_binary(d, "blob", -1, BSON_SUBTYPE_BINARY, bytes, sizeof bytes);
  bson_decimal128_t dec;
  bson_decimal128_from_string("1.50", &dec);
  bson_append_decimal128(d, "price", -1, &dec);
  bson_append_timestamp(d, "seen", -1, 1700000000, 7);
  bson_append_regex(d, "pattern", -1, "^a", "i");
  bson_append_code(d, "script", -1, "function() { return 1; }");
  bson_oid_t oid;
  bson_oid_init_from_string(&oid, "65e1a0000000000000000002");
  bson_append_oid(d, "ref", -1, &oid);
  bson_append_minkey(d, "low", -1);
  bson_append_maxkey(d, "high", -1);
  bson_t nested;
  // While the nested document is open, d must not be appended to; bson_append_document_end closes
  // it and makes d usable again.
  bson_append_document_begin(d, "extra", -1, &nested);
  bson_append_decimal128(&nested, "cost", -1, &dec);
  // A UUID is 16 bytes, so the literal's closing NUL is left out.
  bson_append_binary(&nested,
                     "uuid",
                     -1,
                     BSON_SUBTYPE_UUID,
                     reinterpret_cast<const uint8_t*>("0123456789abcdef"),
                     16);
  bson_append_document_end(d, &nested);
  return doc;
}

// Has to list the top-level keys that WithForeignValues adds; a key missing from this list would
// go unchecked. "extra" stands for its nested values as well, since its bytes contain them.
const char* const kForeignKeys[] = {
    "blob", "price", "seen", "pattern", "script", "ref", "low", "high", "extra"};

TEST_F(HostileDataTest, ValuesOfTypesNoRecordKnowsAreKeptAndWrittenBackUnchanged) {
  ModuleMeasure m = Card("m1", "u");
  BsonDoc seeded;
  // The record's fields are written first and the foreign ones appended after them, so the
  // document is a valid card with additions.
  ASSERT_THAT(lib_util::record::ToBson(m, seeded.get()), IsOk());
  seeded = WithForeignValues(std::move(seeded));
  raw.Insert(db, "devices", seeded);
  std::vector<BsonDoc> stored = raw.Find(db, "devices");
  ASSERT_EQ(stored.size(), 1u) << "the seeded document was not stored";
  // Taken from the database and not from the seeded document, so the later comparison measures
  // what the save changed and nothing the server did on insertion.
  const BsonDoc before = std::move(stored[0]);

  CaptureSink sink;
  auto [all, err] = ctx->ListDevices();
  ASSERT_THAT(err, IsOk());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], IDevice(m));

  auto [found, find_err] = ctx->FindDeviceBy("id", "m1");
  ASSERT_THAT(find_err, IsOk());
  EXPECT_EQ(found, IDevice(m));
  // Foreign values reach the log readable: the object id as its hex digits, the decimal as
  // extended JSON.
  EXPECT_TRUE(sink.AnyContains("ref:65e1a0000000000000000002"));
  EXPECT_TRUE(sink.AnyContains("price:{\"$numberDecimal\":\"1.50\"}"));
  auto [by_unit, by_unit_err] = ctx->FindDevicesByFieldAndType("monitored_unit_id", "u", "measure");
  ASSERT_THAT(by_unit_err, IsOk());
  EXPECT_EQ(by_unit, std::vector<IDevice>{IDevice(m)});
  auto [typed, typed_err] = ctx->FindMeasureById("m1");
  EXPECT_THAT(typed_err, IsOk()) << "records ignore the keys they do not know";
  EXPECT_EQ(typed, m);

  // Read, changed and saved again: the foreign values keep their bytes.
  ModuleMeasure changed = *found.get_if<ModuleMeasure>();
  changed.Device.Name = "renamed";
  // A save that replaced the document with the record's own fields would lose the foreign values
  // here.
  ASSERT_THAT(ctx->SaveDevice(IDevice(changed)), IsOk());
  auto after = raw.Find(db, "devices");
  ASSERT_EQ(after.size(), 1u);
  for (const char* key : kForeignKeys) {
    EXPECT_EQ(ElementBytes(after[0], key), ElementBytes(before, key)) << key;
    // Two absent elements would compare equal as empty strings; this makes sure there was
    // something to keep.
    EXPECT_NE(ElementBytes(before, key), "") << key;
  }
  // Shows that the save did write: unchanged foreign bytes would prove little if nothing had been
  // stored.
  EXPECT_EQ(test_support::ValueJson(after[0], "name"), "\"renamed\"");
}

}  // namespace
}  // namespace data_save_test
