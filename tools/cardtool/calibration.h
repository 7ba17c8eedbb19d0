// The two-point calibration of a strain gauge (0 kg, then 2 kg) on a measure
// calibration card, and the calibration file "jauge_calibration.csv" in the
// working directory, to which each validated calibration appends one line.
// Single-threaded use only (it drives the console).
#pragma once

#include <string>
#include <utility>

#include "error.h"

namespace cardtool {

inline constexpr const char* kCalibrationFile = "jauge_calibration.csv";
inline constexpr const char* kCalibrationHeader = "gauge_serial;offset_0_kg;offset_2_kg";
inline constexpr const char* kCancelled = "operation annulée";

// Runs the operator dialogue with the card at `address`: serial number,
// confirmation, "#CAL0KG" unloaded, "#CAL2KG" with 2 kg, final validation.
// Success answers the record "serial;value0;value2" (carriage returns and
// line feeds of the card's replies dropped). Otherwise answers an error: the
// serial number's read error, a failed exchange's error, "operation annulée"
// for a refusal, or a card that gave no value; nothing is then to be saved.
Result<std::string> startCalibrationProcess(const std::string& address);

// False only when the status of `path` cannot be obtained because it does not
// exist; true otherwise (also when the status fails for another reason).
bool fileExists(const std::string& path);

// Appends `line` and a line feed to "jauge_calibration.csv": opened for this
// one line in append mode (created with mode 0644 less the umask), written,
// closed. Answers the failing step's error; a failed close also writes the
// error text on standard output.
Error appendToFile(const std::string& line);

// The rest of the menu action "C" after a successful dialogue: the header
// line for a new file ("file not exist"), then the record, and the outcome
// line on standard error.
void SaveCalibration(const std::string& record);

}  // namespace cardtool
