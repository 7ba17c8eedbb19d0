// Fuzz driver of the strict record reader: the input is one BSON document
// (as the server hands one over), read into every stored record family.
// Check, for each family: whatever the reader kept (all of it, or the fields
// before a wrong one) is written, and that document reads back without error
// and is written again byte for byte the same. The log texts of each record
// are made too, for the sanitizers (not its JSON form: building it is ten
// times the cost of the rest, and it reads nothing from the document).
#include <bson/bson.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "adapters/data_save/mongo/bson_doc.h"
#include "check.h"
#include "entities/advice.h"
#include "entities/alarm.h"
#include "entities/controller.h"
#include "entities/device.h"
#include "entities/energy.h"
#include "entities/equipment.h"
#include "entities/events.h"
#include "entities/gauge.h"
#include "entities/gpio.h"
#include "entities/measure_module.h"
#include "entities/output_data.h"
#include "entities/pending_message.h"
#include "entities/service_records.h"
#include "entities/tokens.h"
#include "entities/unit.h"
#include "lib_util/hardware/local_storage.h"
#include "lib_util/record/record.h"

namespace {

namespace rec = lib_util::record;
using data_save::mongo::BsonDoc;
using fuzz::SameBytes;

template <class R>
void ReadAs(const bson_t* doc, const char* family) {
  R first;
  lib_util::IgnoreError(rec::FromBson(doc, first), "a partly read record is written all the same");
  (void)rec::ToText(first, false);
  (void)rec::ToText(first, true);

  BsonDoc written;
  if (rec::ToBson(first, written.get())) return;  // e.g. a document grown too large
  R second;
  lib_util::Error err = rec::FromBson(written.get(), second);
  FUZZ_CHECK(!err, family);
  BsonDoc rewritten;
  FUZZ_CHECK(!rec::ToBson(second, rewritten.get()), family);
  FUZZ_CHECK(SameBytes(written.get(), rewritten.get()), family);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bson_t doc;
  if (!bson_init_static(&doc, data, size)) return 0;  // the length prefix disagrees
  ReadAs<entities::Advice>(&doc, "Advice");
  ReadAs<entities::Alarm>(&doc, "Alarm");
  ReadAs<entities::AverageOutputDataUnit>(&doc, "AverageOutputDataUnit");
  ReadAs<entities::ControllerConfig>(&doc, "ControllerConfig");
  ReadAs<entities::Device>(&doc, "Device");
  ReadAs<entities::Equipment>(&doc, "Equipment");
  ReadAs<entities::Event>(&doc, "Event");
  ReadAs<entities::GaugeCalibre>(&doc, "GaugeCalibre");
  ReadAs<entities::GaugeOffset>(&doc, "GaugeOffset");
  ReadAs<entities::ListOfBlackListedTokens>(&doc, "ListOfBlackListedTokens");
  ReadAs<entities::ModuleEnergy>(&doc, "ModuleEnergy");
  ReadAs<entities::ModuleGPIO>(&doc, "ModuleGPIO");
  ReadAs<entities::ModuleMeasure>(&doc, "ModuleMeasure");
  ReadAs<entities::OutputDataUnit>(&doc, "OutputDataUnit");
  ReadAs<entities::PendingMessage>(&doc, "PendingMessage");
  ReadAs<entities::RecalReappProgression>(&doc, "RecalReappProgression");
  ReadAs<entities::Unit>(&doc, "Unit");
  ReadAs<lib_util::hardware::LocalStorage>(&doc, "LocalStorage");
  return 0;
}
