// ModuleMeasure: a measure card (strain gauge of the liquid receiver,
// pressure and temperature probes) with its calibration and corrections.
// The head's keys sit at the top level of the document and of the JSON form;
// the gauge offsets and the probe assignments are nested. BSON and JSON keys
// are equal; nothing is left out while empty.
//
// Note the external-temperature pair: the automatic correction comes first,
// unlike the four other temperature pairs.
//
// Plain values; thread-safety as for any value.
#pragma once

#include <string>

#include "entities/device.h"
#include "entities/gauge.h"
#include "lib_util/record/list.h"
#include "lib_util/record/record.h"

namespace entities {

// Which probe serves each temperature role of the card.
struct AssociatedTemp {
  std::string InputTemp;
  std::string OutputTemp;
  std::string SuctionTemp;
  std::string DischargeTemp;
  std::string ExternalTemp;

  friend bool operator==(const AssociatedTemp&, const AssociatedTemp&) = default;
};

CTL_RECORD(AssociatedTemp,
           CTL_FIELD(InputTemp, "input_temp", "input_temp"),
           CTL_FIELD(OutputTemp, "output_temp", "output_temp"),
           CTL_FIELD(SuctionTemp, "suction_temp", "suction_temp"),
           CTL_FIELD(DischargeTemp, "discharge_temp", "discharge_temp"),
           CTL_FIELD(ExternalTemp, "external_temp", "external_temp"));

struct ModuleMeasure {
  entities::Device Device;
  entities::GaugeOffset GaugeOffset;
  double DischargeTempCorrection = 0;
  double DischargeTempCorrectionAuto = 0;
  std::string StrainGaugeId;  // the strain gauge wired to the card
  double GaugeMvv = 0;        // gauge sensitivity, mV/V
  double GaugeType = 0;       // a number, not a text
  double HpCalibration = 0;
  double HpGasCalibration = 0;
  double HpGasMax = 0;
  double HpGasMin = 0;
  double HpMax = 0;
  double HpMin = 0;
  double InputTempCorrection = 0;
  double InputTempCorrectionAuto = 0;
  double LpCalibration = 0;
  double LpMax = 0;
  double LpMin = 0;
  double OutputTempCorrection = 0;
  double OutputTempCorrectionAuto = 0;
  double SuctionTempCorrection = 0;
  double SuctionTempCorrectionAuto = 0;
  double ExternalTempCorrectionAuto = 0;
  double ExternalTempCorrection = 0;
  entities::AssociatedTemp AssociatedTemp;
  lib_util::record::List<std::string> ProbeTempList;
  std::string MultipleCardType;

  friend bool operator==(const ModuleMeasure&, const ModuleMeasure&) = default;
};

CTL_RECORD(
    ModuleMeasure,
    CTL_FIELD(Device, "", "", kInline),
    CTL_FIELD(GaugeOffset, "gauge_offset", "gauge_offset"),
    CTL_FIELD(DischargeTempCorrection, "discharge_temp_correction", "discharge_temp_correction"),
    CTL_FIELD(DischargeTempCorrectionAuto,
              "discharge_temp_correction_auto",
              "discharge_temp_correction_auto"),
    CTL_FIELD(StrainGaugeId, "strain_gauge_id", "strain_gauge_id"),
    CTL_FIELD(GaugeMvv, "gauge_mvv", "gauge_mvv"),
    CTL_FIELD(GaugeType, "gauge_type", "gauge_type"),
    CTL_FIELD(HpCalibration, "hp_calibration", "hp_calibration"),
    CTL_FIELD(HpGasCalibration, "hp_gas_calibration", "hp_gas_calibration"),
    CTL_FIELD(HpGasMax, "hp_gas_max", "hp_gas_max"),
    CTL_FIELD(HpGasMin, "hp_gas_min", "hp_gas_min"),
    CTL_FIELD(HpMax, "hp_max", "hp_max"),
    CTL_FIELD(HpMin, "hp_min", "hp_min"),
    CTL_FIELD(InputTempCorrection, "input_temp_correction", "input_temp_correction"),
    CTL_FIELD(InputTempCorrectionAuto, "input_temp_correction_auto", "input_temp_correction_auto"),
    CTL_FIELD(LpCalibration, "lp_calibration", "lp_calibration"),
    CTL_FIELD(LpMax, "lp_max", "lp_max"),
    CTL_FIELD(LpMin, "lp_min", "lp_min"),
    CTL_FIELD(OutputTempCorrection, "output_temp_correction", "output_temp_correction"),
    CTL_FIELD(OutputTempCorrectionAuto,
              "output_temp_correction_auto",
              "output_temp_correction_auto"),
    CTL_FIELD(SuctionTempCorrection, "suction_temp_correction", "suction_temp_correction"),
    CTL_FIELD(SuctionTempCorrectionAuto,
              "suction_temp_correction_auto",
              "suction_temp_correction_auto"),
    CTL_FIELD(ExternalTempCorrectionAuto,
              "external_temp_correction_auto",
              "external_temp_correction_auto"),
    CTL_FIELD(ExternalTempCorrection, "external_temp_correction", "external_temp_correction"),
    CTL_FIELD(AssociatedTemp, "associated_temp", "associated_temp"),
    CTL_FIELD(ProbeTempList, "probe_temp_list", "probe_temp_list"),
    CTL_FIELD(MultipleCardType, "multiple_card_type", "multiple_card_type"));

}  // namespace entities
