#include "calibration.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "card_client.h"
#include "console.h"

namespace cardtool {
namespace {

// A card's reply as a field of the record: the record must stay one line of
// three fields, so carriage returns and line feeds are dropped.
std::string RecordField(const std::string& reply) {
  std::string field;
  for (char c : reply) {
    if (c != '\r' && c != '\n') field += c;
  }
  return field;
}

// One calibration point: sends `command` and answers the reply as a field.
// An exchange that yields no value fails: saving an empty value would record
// a calibration that never happened.
Result<std::string> Measure(const std::string& address, const std::string& command) {
  auto [reply, err] = sendToCard(address, command);
  if (err) return {"", err};
  std::string field = RecordField(reply);
  if (field.empty()) {
    Error no_value("the card gave no value to " + command);
    Err("Calibration failed: " + no_value.text() + "\n");
    return {"", no_value};
  }
  return {field, Error()};
}

Error Errno(const std::string& op) {
  return Error(op + " " + kCalibrationFile + ": " + ::strerror(errno));
}

}  // namespace

Result<std::string> startCalibrationProcess(const std::string& address) {
  const Error cancelled(kCancelled);

  Out("Veuillez saisir le numéro de série de la Jaunge/Peson\n");
  auto [serial, read_err] = readMenuInput();
  if (read_err) {
    Out("keyboard input error");
    return {"", read_err};
  }
  Out("Jauge/Peson Numéro de série: " + serial + "\n");
  Out("Confirmer vous cette saisie (O ou N) ?\n");
  // From here on a read error is not reported: the text read is compared, and
  // at the end of input it is empty, which cancels.
  if (readMenuInput().first != "O") return {"", cancelled};

  Out("Lance la calibration OKg...\n");
  Out("Veuillez vous assurer qu'il n'y a aucune contrainte/poids sur la jauge et validez par OK "
      "pour "
      "continuer\n");
  if (readMenuInput().first != "OK") return {"", cancelled};
  auto [zero_kg, zero_err] = Measure(address, "#CAL0KG");
  if (zero_err) return {"", zero_err};

  Out("Lance la calibration 2Kg...\n");
  Out("Veuillez vous assurer qu'il a un poids étalon de 2Kg sur la jauge et validez par OK pour "
      "continuer\n");
  if (readMenuInput().first != "OK") return {"", cancelled};
  auto [two_kg, two_err] = Measure(address, "#CAL2KG");
  if (two_err) return {"", two_err};

  std::string record = serial + ";" + zero_kg + ";" + two_kg;
  Out("Valeurs saisie/mesurées (Numéro de Série ; calibrage OKg ; calibrage 2Kg): \n");
  Out("** Si les valeurs mesurées sont a -999.0, veuillez vérifier votre câblage de la jauge\n");
  Err(record + "\n");
  Out("Validez vous ces mesures et numéro de série ? validez par OK pour enregistre\n");
  if (readMenuInput().first != "OK") {
    Out("Opératon Annulée, aucun enregistrement.\n");
    return {"", cancelled};
  }
  return {record, Error()};
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

Error appendToFile(const std::string& line) {
  int fd = ::open(kCalibrationFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return Errno("open");
  // Line and line feed in one write, so a concurrent appender cannot split it.
  std::string data = line + "\n";
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error err = Errno("write");
      ::close(fd);
      return err;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    Error err = Errno("close");
    Out(err.text() + "\n");
    return err;
  }
  return Error();
}

void SaveCalibration(const std::string& record) {
  if (!fileExists(kCalibrationFile)) {
    Out("file not exist\n");
    if (Error err = appendToFile(kCalibrationHeader)) {
      Err("appendToFile failed: " + err.text() + "\n");
    }
  }
  if (Error err = appendToFile(record)) {
    Err("appendToFile failed: " + err.text() + "\n");
  } else {
    Err("Ajout Fichier OK:  " + record + "\n");
  }
}

}  // namespace cardtool
