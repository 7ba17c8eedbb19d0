// Equipment: the extension slot is never stored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/unit.h"
#include "lib_util/log/capture_sink.h"
#include "support/record_shape.h"

namespace entities_test {
namespace {

using test_support::DocumentOf;
using test_support::Want;
using test_support::WantJson;
namespace rec = lib_util::record;

using entities::Equipment;
using lib_util::record::Any;
namespace log = lib_util::log;

TEST(EquipmentRecord, ExtensionSlotIsNeverStored) {
  // The slot holds real text here, so its absence from the stored document cannot be put down to
  // skipping an empty value.
  Equipment e{"n", "unit", "i", Any("anything")};
  EXPECT_EQ(DocumentOf(e), Want(R"({"name": "n", "type": "unit", "id": "i"})"));
  // The JSON check passes an empty slot, so it shows that an empty one leaves no key behind, not
  // even a null.
  EXPECT_EQ(rec::ToJson(Equipment{"n", "unit", "i", {}}).dump(),
            WantJson(R"({"name": "n", "type": "unit", "id": "i"})"));
}

}  // namespace
}  // namespace entities_test
