/*
 * Checks how GPIO cards, measure cards and energy meters share the "devices" collection: they are
 * saved by kind or as a generic device, found by field, by kind or by id, renamed, deleted and
 * listed. The document's "type" text decides which kind a read gives back. Builders make records
 * whose fields derive from their id; cases save them or insert raw documents, then compare
 * records, errors and log lines. The last case compares the lists with a slower generic reading
 * used as the reference.
 */
#include <functional>
#include <nlohmann/json.hpp>

#include "adapters/data_save/mongo/client.h"
#include "entities/idevice.h"
#include "lib_util/error.h"
#include "lib_util/record/any.h"
#include "lib_util/record/record.h"
#include "store_helpers.h"
#include "support/error_matchers.h"
#include "uses_cases/device_conversions.h"

using test_support::IsOk;

namespace data_save_test {
namespace {

using entities::Device;
using entities::IDevice;
using entities::ModuleEnergy;
using entities::ModuleGPIO;
using entities::ModuleMeasure;
using lib_util::ElementDoesNotExists;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::BsonDoc;
using test_support::Keys;
using test_support::ValueJson;

// Name, MAC address and serial number all derive from the id: "g1" gives "card g1", "mac-g1" and
// "SN-g1". Different ids therefore never share a MAC address unless a case sets one by hand, which
// matters because some saves use it as their key.
Device Head(const std::string& id, const std::string& type, const std::string& unit) {
  Device d;
  d.Name = "card " + id;
  d.Type = type;
  d.MonitoredUnitId = unit;
  d.Id = id;
  d.IpAddress = "192.168.100.20";
  d.MacAddress = "mac-" + id;
  d.SerialNumber = "SN-" + id;
  d.IsReady = true;
  d.LastMessageReceivedAt = kTestTime;
  return d;
}

ModuleGPIO Gpio(const std::string& id, const std::string& unit) {
  ModuleGPIO g;
  g.Device = Head(id, "gpio", unit);
  g.GpioInputData.InputDefrost = true;
  g.AssociatedInput.Defrost = "IN3";
  return g;
}

// The calibration values and probe list exist only on this kind, so they show whether a save of
// the common head fields alone left the rest of the document untouched.
ModuleMeasure Measure(const std::string& id, const std::string& unit) {
  ModuleMeasure m;
  m.Device = Head(id, "measure", unit);
  m.GaugeOffset = {0.5, 2.25};
  m.HpCalibration = 4.5;
  m.LpCalibration = 12.5;
  m.ProbeTempList = {"T1", "T2"};
  return m;
}

ModuleEnergy Energy(const std::string& id, const std::string& unit) {
  ModuleEnergy e;
  e.Device = Head(id, "energy", unit);
  e.EnginesMapping = {{"engine-1", {"T1", "T2", "T3"}, entities::TC30A}};
  e.Connectors = 3;
  return e;
}

// A nil device has no head, so it gets a visible marker and shows up in a failed comparison where
// following the pointer would crash the test.
std::string IdOf(const IDevice& d) {
  const Device* head = entities::HeadOf(d);
  return head ? head->Id : "<nil>";
}

// Compares ids as a set, because the order in which documents come back is not part of what these
// cases check.
auto DeviceIds = [](const std::vector<IDevice>& devices) { return SetOf(devices, IdOf); };

// A device document holding a value of a type no record knows (a regular
// expression): the generic reader keeps it, the device reads.
BsonDoc WithRegex(const std::string& id, const std::string& unit) {
  // Typed "gpio" so that searches for that kind must include it, and without a MAC address or
  // module fields, so the read also has to cope with absent keys.
  BsonDoc d;
  d.Text("type", "gpio").Text("id", id).Text("monitored_unit_id", unit);
  bson_append_regex(d.get(), "pattern", -1, "^a", "i");
  return d;
}

class DeviceStoreTest : public FixedClockStoreTest {};

TEST_F(DeviceStoreTest, FindByAnyFieldTypesTheDocumentByItsKind) {
  ModuleMeasure m = Measure("m1", "u");
  ASSERT_THAT(ctx->SaveMeasure(m), IsOk());
  // Inserted directly with a type that is none of the three module kinds; such a document must
  // come back as a plain Device and not as an error.
  raw.Insert(db,
             "devices",
             BsonDoc()
                 .Text("name", "box")
                 .Text("type", "controller")
                 .Text("id", "ctl")
                 .Text("customer_name", "shop"));

  CaptureSink sink;
  auto [found, err] = ctx->FindDeviceBy("mac_address", "mac-m1");
  ASSERT_THAT(err, IsOk());
  // Stops the case on a wrong kind, since the get_if on the next line would then give a null
  // pointer to dereference.
  ASSERT_EQ(found.kind(), IDevice::Kind::kModuleMeasure);
  EXPECT_EQ(*found.get_if<ModuleMeasure>(), m);
  ASSERT_FALSE(sink.Messages(Level::Debug).empty());
  EXPECT_EQ(sink.Messages(Level::Debug).front(), "FindDeviceBy mac_address : mac-m1");
  EXPECT_EQ(CountPrefix(sink, Level::Debug, "Res:map["), 1);

  auto [plain, err2] = ctx->FindDeviceBy("id", "ctl");
  ASSERT_THAT(err2, IsOk());
  ASSERT_EQ(plain.kind(), IDevice::Kind::kDevice);
  EXPECT_EQ(plain.get_if<Device>()->Name, "box");

  sink.Clear();
  auto [none, miss] = ctx->FindDeviceBy("serial_number", "nothing");
  EXPECT_TRUE(none.IsNil());
  // The caller gets the store's own "does not exist" error and a nil device; the driver's "no
  // documents" text goes only to the debug line.
  EXPECT_EQ(miss, ElementDoesNotExists());
  EXPECT_TRUE(sink.Has(Level::Debug, "Error: no documents in result"));

  raw.Insert(db, "devices", WithRegex("rx", "u"));
  auto [rx, rx_err] = ctx->FindDeviceBy("id", "rx");
  EXPECT_THAT(rx_err, IsOk());
  EXPECT_EQ(IdOf(rx), "rx");
  EXPECT_EQ(rx.kind(), IDevice::Kind::kModuleGPIO);
}

TEST_F(DeviceStoreTest, FieldNamesStartingWithDollarAreRefused) {
  // With a card stored, an empty answer below comes from the refusal and not from an empty
  // collection.
  ASSERT_THAT(ctx->SaveGpio(Gpio("g1", "u")), IsOk());
  for (const char* field : {"$comment", "$where"}) {
    auto [device, err] = ctx->FindDeviceBy(field, "x");
    EXPECT_TRUE(device.IsNil());
    // Comparing with CheckFieldName's own result pins that both finds pass its error on unchanged.
    EXPECT_EQ(err, data_save::CheckFieldName(field));
    auto [devices, err2] = ctx->FindDevicesByFieldAndType(field, "x", "gpio");
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(err2, data_save::CheckFieldName(field));
  }
}

// Both conditions must hold: g3 has the right type but another unit, while m1 and e1 have the
// right unit but another type, so only g1, g2 and rx are left.
TEST_F(DeviceStoreTest, FindByFieldAndTypeAnswersOnlyThatKind) {
  ASSERT_THAT(ctx->SaveGpio(Gpio("g1", "u")), IsOk());
  ASSERT_THAT(ctx->SaveGpio(Gpio("g2", "u")), IsOk());
  ASSERT_THAT(ctx->SaveGpio(Gpio("g3", "v")), IsOk());
  ASSERT_THAT(ctx->SaveMeasure(Measure("m1", "u")), IsOk());
  ASSERT_THAT(ctx->SaveEnergy(Energy("e1", "u")), IsOk());
  raw.Insert(db, "devices", WithRegex("rx", "u"));

  CaptureSink sink;
  auto [gpios, err] = ctx->FindDevicesByFieldAndType("monitored_unit_id", "u", "gpio");
  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(DeviceIds(gpios), (std::set<std::string>{"g1", "g2", "rx"}));
  for (const auto& d : gpios) EXPECT_EQ(d.kind(), IDevice::Kind::kModuleGPIO);
  ASSERT_FALSE(sink.Messages(Level::Debug).empty());
  EXPECT_EQ(sink.Messages(Level::Debug).front(),
            "FindDevicesByFieldAndType monitored_unit_id : u type:gpio");
  // The regular expression inside rx must not count as a decoding failure, otherwise that device
  // would be logged and could drop out of the answer.
  EXPECT_EQ(CountPrefix(sink, Level::Error, "Error decoding document:"), 0);
  EXPECT_EQ(CountPrefix(sink, Level::Info, "Found devices:["), 1);

  // When the searched field is "type" itself, the type argument wins over the value: "ignored"
  // matches no document, yet the meter is found.
  auto [meters, err2] = ctx->FindDevicesByFieldAndType("type", "ignored", "energy");
  EXPECT_THAT(err2, IsOk());
  EXPECT_EQ(DeviceIds(meters), (std::set<std::string>{"e1"}));

  sink.Clear();
  auto [none, err3] = ctx->FindDevicesByFieldAndType("monitored_unit_id", "w", "gpio");
  EXPECT_TRUE(none.empty());
  // No match is an error here, whereas ListDevices answers an empty collection with an empty list
  // and no error.
  EXPECT_EQ(err3, ElementDoesNotExists());
  EXPECT_TRUE(sink.Messages(Level::Info).empty());
}

// SaveDevice writes only the keys of the record it is given, into the document with the same id.
// Passing a bare head must therefore rename the card and leave values such as the 4.5 calibration
// in place; the typed saves replace the whole document instead.
TEST_F(DeviceStoreTest, SaveDeviceMergesIntoTheDocumentWithItsId) {
  ModuleMeasure m = Measure("m1", "u");
  ASSERT_THAT(ctx->SaveMeasure(m), IsOk());

  Device head = m.Device;
  head.Name = "renamed";
  // A false value has to be written as well: if the save skipped fields at their defaults, the
  // stored true would remain.
  head.IsReady = false;
  CaptureSink sink;
  ASSERT_THAT(ctx->SaveDevice(IDevice(head)), IsOk());
  EXPECT_EQ(CountPrefix(sink, Level::Info, "Save Device: "), 1);
  EXPECT_TRUE(sink.Has(Level::Info, "Res:" + entities::ToJson(IDevice(head)).dump()));

  auto [got, err] = ctx->FindMeasureById("m1");
  EXPECT_THAT(err, IsOk());
  ModuleMeasure want = m;
  want.Device = head;
  EXPECT_EQ(got, want) << "head keys set, calibration keys kept";

  // An identifier nobody has: inserted with the record's keys.
  ASSERT_THAT(ctx->SaveDevice(IDevice(Energy("e1", "u"))), IsOk());
  // With no document to merge into, the save inserts one holding the full record, module fields
  // included, so it reads back equal.
  EXPECT_EQ(ctx->FindEnergyById("e1").first, Energy("e1", "u"));
  EXPECT_EQ(raw.Count(db, "devices"), 2);
}

// The GPIO and measure saves look up their document by MAC address, the energy and generic saves
// by id. An empty key must be refused before any write, because it would match the document
// inserted here. A nil device counts as one with an empty id.
TEST_F(DeviceStoreTest, SavesWithoutTheirKeyAreRefusedAndWriteNothing) {
  // Devices holding the empty text in both keys: any of them would be replaced.
  raw.Insert(
      db, "devices", BsonDoc().Text("type", "energy").Text("id", "").Text("mac_address", ""));
  ModuleGPIO no_mac = Gpio("g1", "u");
  no_mac.Device.MacAddress.clear();
  ModuleMeasure no_mac_m = Measure("m1", "u");
  no_mac_m.Device.MacAddress.clear();
  ModuleEnergy no_id = Energy("", "u");
  struct Case {
    const char* name;
    std::function<lib_util::Error()> save;
    const char* error;
    const char* warning;
  };
  // clang-format off
  const Case cases[] = {
      {"SaveGpio", [&] { return ctx->SaveGpio(no_mac); }, "MAC address is empty",
       "Trying to save a device with an empty mac address"},
      {"SaveMeasure", [&] { return ctx->SaveMeasure(no_mac_m); }, "MAC address is empty",
       "Trying to save a device with an empty mac address"},
      {"SaveEnergy", [&] { return ctx->SaveEnergy(no_id); }, "ID is empty",
       "Trying to save a device with an empty id"},
      {"SaveDevice", [&] { return ctx->SaveDevice(IDevice(Head("", "gpio", "u"))); },
       "ID is empty", "Trying to save a device with an empty id"},
      {"SaveDevice nil", [&] { return ctx->SaveDevice(IDevice()); }, "ID is empty",
       "Trying to save a device with an empty id"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Opened anew for each case, so the exact comparison of warnings sees only the one from this
    // save.
    CaptureSink sink;
    EXPECT_EQ(c.save().message(), c.error) << c.name;
    EXPECT_EQ(sink.Messages(Level::Warn), std::vector<std::string>{c.warning}) << c.name;
  }
  auto docs = raw.Find(db, "devices");
  ASSERT_EQ(docs.size(), 1u);
  // The document still has just the keys it was inserted with; a replacement or a merge would have
  // added others, such as "name".
  EXPECT_EQ(Keys(docs[0]), (std::vector<std::string>{"_id", "type", "id", "mac_address"}));
}

TEST_F(DeviceStoreTest, TypedSavesReplaceWholeByTheirKey) {
  raw.Insert(db,
             "devices",
             BsonDoc()
                 .Text("type", "gpio")
                 .Text("id", "g1")
                 .Text("mac_address", "mac-g1")
                 .Int32("extra", 1));
  ModuleGPIO g = Gpio("g1", "u");
  // A deliberately wrong type: the stored one must follow the method called, or the card would
  // later be read as another kind.
  g.Device.Type = "measure";
  ASSERT_THAT(ctx->SaveGpio(g), IsOk());
  EXPECT_EQ(g.Device.Type, "measure") << "the caller's record is not changed";
  auto docs = raw.Find(db, "devices");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(ValueJson(docs[0], "extra"), "") << "replaced whole";
  EXPECT_EQ(ValueJson(docs[0], "type"), "\"gpio\"");

  // Same MAC address, new identifier: the card's document, identifier included.
  ModuleGPIO renamed = Gpio("g1", "u");
  renamed.Device.Id = "g1-new";
  ASSERT_THAT(ctx->SaveGpio(renamed), IsOk());
  EXPECT_EQ(raw.Count(db, "devices"), 1);
  EXPECT_EQ(ctx->FindGpioById("g1-new").first, renamed);

  // New MAC address, identifier of a stored card: the unique index refuses it.
  ModuleGPIO clash = Gpio("g2", "u");
  // The lookup by "mac-g2" finds nothing, so the save turns into an insert, and that insert
  // carries an id already in use. The count below shows the refused save left no second document.
  clash.Device.Id = "g1-new";
  auto err = ctx->SaveGpio(clash);
  EXPECT_TRUE(lib_util::IsDuplicateKey(err)) << err.message();
  EXPECT_EQ(raw.Count(db, "devices"), 1);

  // Energy meters are replaced by identifier, whatever their MAC address.
  ASSERT_THAT(ctx->SaveEnergy(Energy("e1", "u")), IsOk());
  ModuleEnergy e = Energy("e1", "v");
  // Only the id matches the stored meter. The count staying at 2, one card and one meter, shows
  // that the document was replaced; a lookup by MAC address would have tried to insert.
  e.Device.MacAddress = "other-mac";
  e.EnginesMapping = {};
  ASSERT_THAT(ctx->SaveEnergy(e), IsOk());
  EXPECT_EQ(raw.Count(db, "devices"), 2);
  EXPECT_EQ(ctx->FindEnergyById("e1").first, e);
}

// The typed finds search by id alone and check the kind afterwards. A document of another kind
// therefore gives both an error and a partly filled record, so callers must test the error before
// using the record.
TEST_F(DeviceStoreTest, TypedFindsAnswerTheirKindOrSayWhatWasFound) {
  ASSERT_THAT(ctx->SaveGpio(Gpio("g1", "u")), IsOk());
  ASSERT_THAT(ctx->SaveMeasure(Measure("m1", "u")), IsOk());
  ASSERT_THAT(ctx->SaveEnergy(Energy("e1", "u")), IsOk());
  const auto no_doc = lib_util::ErrNoDocuments();

  EXPECT_EQ(ctx->FindGpioById("g1"), std::make_pair(Gpio("g1", "u"), lib_util::Error()));
  EXPECT_EQ(ctx->FindMeasureById("m1"), std::make_pair(Measure("m1", "u"), lib_util::Error()));
  EXPECT_EQ(ctx->FindEnergyById("e1"), std::make_pair(Energy("e1", "u"), lib_util::Error()));

  CaptureSink sink;
  auto [gpio_miss, e1] = ctx->FindGpioById("nothing");
  EXPECT_EQ(gpio_miss, ModuleGPIO{});
  // The GPIO find reports a missing id with the same error as a wrong kind, and the real cause
  // shows only at debug level. The measure and energy finds below return the "no documents" error
  // itself.
  EXPECT_EQ(e1.message(), "The element was not of type GPIO");
  EXPECT_TRUE(sink.Has(Level::Debug, no_doc.message()));
  EXPECT_TRUE(sink.Has(Level::Debug, "Error was not of type GPIO"));

  sink.Clear();
  auto [measure_miss, e2] = ctx->FindMeasureById("nothing");
  EXPECT_EQ(measure_miss, ModuleMeasure{});
  EXPECT_EQ(e2, no_doc);
  EXPECT_EQ(sink.Messages(Level::Info),
            std::vector<std::string>{"Error while findinding:" + no_doc.message()});
  EXPECT_EQ(ctx->FindEnergyById("nothing").second, no_doc);

  // A meter read as a measure card: its document, and the kind error.
  sink.Clear();
  auto [meter, e3] = ctx->FindMeasureById("e1");
  EXPECT_EQ(e3.message(), "the element was not of type Measure");
  // The head fields are common to all kinds, so they are filled even though the record is refused.
  EXPECT_EQ(meter.Device, Energy("e1", "u").Device);
  EXPECT_TRUE(sink.Has(Level::Debug, "Error was not of type Measure"));

  sink.Clear();
  auto [card, e4] = ctx->FindEnergyById("m1");
  EXPECT_EQ(e4.message(), "the element was not of type Energy");
  EXPECT_EQ(card.Device, Measure("m1", "u").Device);
  // Compares the full debug list, so a line about the kind would fail here, although the measure
  // find does log one.
  EXPECT_EQ(sink.Messages(Level::Debug), std::vector<std::string>{"Find Energy by id:m1"})
      << "no line for the kind";

  auto [measure_as_gpio, e5] = ctx->FindGpioById("m1");
  EXPECT_EQ(e5.message(), "The element was not of type GPIO");
  EXPECT_EQ(measure_as_gpio.Device, Measure("m1", "u").Device);
}

TEST_F(DeviceStoreTest, RenameDeleteAndList) {
  auto [empty, err0] = ctx->ListDevices();
  EXPECT_TRUE(empty.empty());
  EXPECT_THAT(err0, IsOk());

  ASSERT_THAT(ctx->SaveGpio(Gpio("g1", "u")), IsOk());
  ASSERT_THAT(ctx->SaveMeasure(Measure("m1", "u")), IsOk());
  ASSERT_THAT(ctx->SaveEnergy(Energy("e1", "u")), IsOk());
  raw.Insert(db, "devices", BsonDoc().Text("type", "controller").Text("id", "ctl"));

  // Renaming changes only the id, so g9 is still read as a GPIO card in the list below.
  ASSERT_THAT(ctx->UpdateDeviceId("g1", "g9"), IsOk());
  EXPECT_THAT(ctx->UpdateDeviceId("nobody", "g10"), IsOk()) << "a miss is no error";
  CaptureSink sink;
  // The id "m1" belongs to the measure card, so the unique index refuses the change. Both g9 and
  // m1 must still be listed afterwards, showing that neither document was touched.
  auto taken = ctx->UpdateDeviceId("g9", "m1");
  EXPECT_TRUE(lib_util::IsDuplicateKey(taken)) << taken.message();
  EXPECT_EQ(sink.Messages(Level::Warn),
            std::vector<std::string>{"Error during update id : " + taken.message()});

  auto [all, err] = ctx->ListDevices();
  EXPECT_THAT(err, IsOk());
  // The id "g10" must not appear: renaming a device nobody has is not allowed to insert one.
  EXPECT_EQ(DeviceIds(all), (std::set<std::string>{"g9", "m1", "e1", "ctl"}));
  std::set<std::pair<std::string, IDevice::Kind>> kinds;
  for (const auto& d : all) kinds.insert({IdOf(d), d.kind()});
  EXPECT_EQ(kinds,
            (std::set<std::pair<std::string, IDevice::Kind>>{{"g9", IDevice::Kind::kModuleGPIO},
                                                             {"m1", IDevice::Kind::kModuleMeasure},
                                                             {"e1", IDevice::Kind::kModuleEnergy},
                                                             {"ctl", IDevice::Kind::kDevice}}));

  ASSERT_THAT(ctx->DeleteDevice("m1"), IsOk());
  EXPECT_THAT(ctx->DeleteDevice("m1"), IsOk()) << "a miss is no error";
  EXPECT_EQ(DeviceIds(ctx->ListDevices().first), (std::set<std::string>{"g9", "e1", "ctl"}));

  // A value of a type no record knows does not hide its device.
  raw.Insert(db, "devices", WithRegex("rx", "u"));
  auto [with_rx, rx_err] = ctx->ListDevices();
  EXPECT_THAT(rx_err, IsOk());
  EXPECT_EQ(DeviceIds(with_rx), (std::set<std::string>{"g9", "e1", "ctl", "rx"}));
}

// The lists read a device straight from its document when it reads cleanly as
// its kind, else through the generic map; either way a document gives the
// device the map's reading gives (the reference here), what could be read
// included.
TEST_F(DeviceStoreTest, ListedDevicesAreWhatTheGenericReadingGives) {
  // Turns a record of any kind into its document without passing through a save, so the type stays
  // exactly as given, even empty or unknown.
  auto with = [](const auto& rec) {
    BsonDoc d;
    EXPECT_THAT(lib_util::record::ToBson(rec, d.get()), IsOk());
    return d;
  };
  // `doc` with the value under `key` replaced by the text `value`, in place.
  auto replaced = [](const BsonDoc& doc, const char* key, const char* value) {
    // Copies key by key in the original order, so the document differs from a clean one in a
    // single value and a failure points at that value.
    BsonDoc out;
    bson_iter_t it;
    EXPECT_TRUE(bson_iter_init(&it, doc.view()));
    while (bson_iter_next(&it)) {
      if (std::string_view(bson_iter_key(&it)) == key) {
        out.Text(key, value);
      } else {
        out.Value(bson_iter_key(&it), &it);
      }
    }
    return out;
  };
  BsonDoc odd_type;
  odd_type.Text("id", "t1").Int32("type", 5);
  Device plain = Head("p1", "controller", "u");
  // An empty type gives the search by type nothing to use, hence by_type is false for it, as for
  // the document whose type is a number.
  Device untyped = Head("n1", "", "u");
  // clang-format off
  struct Case { const char* what; BsonDoc doc; bool by_type; } cases[] = {
    {"a clean GPIO card",              with(Gpio("g1", "u")),                                      true},
    {"a clean measure card",           with(Measure("m1", "u")),                                   true},
    {"a clean energy meter",           with(Energy("e1", "u")),                                    true},
    {"a device of another type",       with(plain),                                                true},
    {"a device without a type",        with(untyped),                                              false},
    {"a module field of a wrong type", replaced(with(Measure("m2", "u")), "hp_calibration", "hi"), true},
    {"a head field of a wrong type",   replaced(with(Gpio("g2", "u")), "is_ready", "yes"),         true},
    {"a type that is not text",        std::move(odd_type),                                        false},
  };
  // clang-format on
  for (auto& c : cases) {
    // One document at a time, so a mismatch belongs to the case named in the message.
    raw.Insert(db, "devices", c.doc);
    // The reference is built from the document as the server holds it, _id included, which is the
    // same input the list reads.
    std::vector<BsonDoc> stored = raw.Find(db, "devices");
    ASSERT_EQ(stored.size(), 1u) << c.what;
    lib_util::record::Any::Document map;
    ASSERT_THAT(lib_util::record::DocumentFromBson(stored[0].view(), map), IsOk()) << c.what;
    // The reference path: BSON to a generic map, the map to JSON, and the JSON to a device of the
    // kind its type names. A shortcut in the lists has to agree with this even where a field such
    // as hp_calibration holds text and cannot be read.
    const IDevice want =
        uses_cases::CreateFromMap(lib_util::record::AnyToJson(lib_util::record::Any(map)));
    // The search and the delete below take the id and type from this head, so a nil reference has
    // to stop the case here.
    ASSERT_NE(entities::HeadOf(want), nullptr) << c.what;

    auto [all, err] = ctx->ListDevices();
    ASSERT_THAT(err, IsOk()) << c.what;
    EXPECT_EQ(all, std::vector<IDevice>{want}) << c.what;
    if (c.by_type) {
      // The search by field and type must give the same device as the list, so it is held to the
      // same reference.
      auto [found, find_err] =
          ctx->FindDevicesByFieldAndType("id", IdOf(want), entities::HeadOf(want)->Type);
      ASSERT_THAT(find_err, IsOk()) << c.what;
      EXPECT_EQ(found, std::vector<IDevice>{want}) << c.what;
    }
    ASSERT_THAT(ctx->DeleteDevice(IdOf(want)), IsOk());
    // The next case expects exactly one stored document, so a delete that missed has to stop the
    // loop here and not show up as a confusing failure later.
    ASSERT_EQ(raw.Count(db, "devices"), 0) << c.what;
  }
}

}  // namespace
}  // namespace data_save_test
