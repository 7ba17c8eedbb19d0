// Data a box can hold that the stores must survive: field names no BSON key
// can carry.
#include <bson/bson.h>

#include <string>
#include <vector>

#include "entities/alarm.h"
#include "entities/events.h"
#include "entities/idevice.h"
#include "entities/measure_module.h"
#include "fixtures.h"
#include "uses_cases/interfaces/element_does_not_exists.h"

namespace stores_a_test {
namespace {

using entities::IDevice;
using entities::ModuleMeasure;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::BsonDoc;

ModuleMeasure Card(const std::string& id, const std::string& unit) {
  ModuleMeasure m;
  m.Device.Name = "card " + id;
  m.Device.Type = "measure";
  m.Device.MonitoredUnitId = unit;
  m.Device.Id = id;
  m.Device.MacAddress = "mac-" + id;
  m.Device.LastMessageReceivedAt = kNow;
  m.HpCalibration = 4.5;
  m.ProbeTempList = {"T1"};
  return m;
}

class HostileDataTest : public FixedClockStoreTest {};

// Each save must succeed before the lookups start. With empty collections an empty answer would
// prove nothing, so ASSERT_FALSE stops the test on a failed save.
TEST_F(HostileDataTest, FieldNamesNoKeyCanCarryAreRefusedBeforeAnyRequest) {
  // One document in each collection, so a filter that lost its condition
  // would answer it.
  ASSERT_FALSE(ctx->SaveMeasure(Card("m1", "u")));
  entities::Event event;
  event.Id = "e1";
  event.TargetId = "u";
  ASSERT_FALSE(ctx->SaveEvent(event));
  entities::Alarm alarm;
  alarm.Code = 1;
  alarm.TargetId = "u";
  alarm.EvtSourceId = "a1";
  ASSERT_FALSE(ctx->SaveAlarm(alarm));

  struct Case {
    std::string field;
    std::string error;
  };
  // The length arguments keep the NUL bytes: built from a plain literal, the second field would
  // stop at the NUL and become the ordinary name "id", and the third would be the empty name
  // already covered by the first case.
  const std::vector<Case> cases = {
      {"", "invalid field name \"\": a field name must not be empty"},
      {std::string("id\0x", 4),
       "invalid field name \"id\\x00x\": a field name must not hold a NUL byte"},
      {std::string("\0", 1), "invalid field name \"\\x00\": a field name must not hold a NUL byte"},
      {"$comment", "invalid field name \"$comment\": a field name must not start with \"$\""},
  };
  // One bad name goes through all four lookups, and each must give both an empty answer and the
  // exact message, with the NUL spelled \x00. The trace names the failing case, since the loop
  // shares its lines between cases.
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

}  // namespace
}  // namespace stores_a_test
