/*
 * Implements three in-memory doubles that follow one pattern: a call is appended to a list under
 * the object's mutex and then answered from values the test set beforehand. The publisher and the
 * system service funnel their operations through a private Record method, while the modem records
 * inline and takes its errors from its status. Record takes the mutex itself and std::mutex is not
 * recursive, so no caller may hold the lock when calling it. Getters return copies, which later
 * calls do not change.
 */
#include "support/doubles.h"

#include <nlohmann/json.hpp>

#include "lib_util/record/record.h"

namespace test_support {
namespace {

// dump() without an argument writes no spaces or line breaks, so a test can compare a payload with
// an exact string such as {"unit_id":"U1"}.
template <class R>
interfaces::Bytes JsonBytes(const R& record) {
  return interfaces::BytesOf(lib_util::record::ToJson(record).dump());
}

}  // namespace

// ------------------------------------------------------------ RecordingPublisher

void RecordingPublisher::SetError(Error err) {
  std::lock_guard lock(mu_);
  err_ = std::move(err);
}

void RecordingPublisher::SetConnected(bool connected) {
  std::lock_guard lock(mu_);
  connected_ = connected;
}

std::vector<Publication> RecordingPublisher::Calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<Publication> RecordingPublisher::CallsOf(const std::string& operation) const {
  std::lock_guard lock(mu_);
  std::vector<Publication> out;
  for (const Publication& p : calls_) {
    if (p.operation == operation) out.push_back(p);
  }
  return out;
}

// Only the recorded calls go; the error and the connected flag set by the test stay in force.
void RecordingPublisher::Clear() {
  std::lock_guard lock(mu_);
  calls_.clear();
}

// The call is kept even when an error is answered, so Calls() lists attempts, not successes. The
// error stays until SetError replaces it, so it answers every later call too.
lib_util::Error RecordingPublisher::Record(Publication p) {
  std::lock_guard lock(mu_);
  calls_.push_back(std::move(p));
  return err_;
}

void RecordingPublisher::CloseClientConnection() {
  lib_util::IgnoreError(Record({"CloseClientConnection", "", {}}), "this call answers no error");
}

// Record has released the lock before it is taken again here; holding it across both steps would
// deadlock. The flag is read after the call is recorded, and an error set by SetError does not
// change it.
bool RecordingPublisher::GetIsConnected() {
  lib_util::IgnoreError(Record({"GetIsConnected", "", {}}), "this call answers no error");
  std::lock_guard lock(mu_);
  return connected_;
}

lib_util::Error RecordingPublisher::ProcessAck(const interfaces::Bytes& ack) {
  return Record({"ProcessAck", "", ack});
}
lib_util::Error RecordingPublisher::PublishAlarm(const entities::Alarm& alarm) {
  return Record({"PublishAlarm", "", JsonBytes(alarm)});
}
lib_util::Error RecordingPublisher::PublishAverageOutputData(
    const entities::AverageOutputDataUnit& data) {
  return Record({"PublishAverageOutputData", "", JsonBytes(data)});
}
lib_util::Error RecordingPublisher::PublishConnectionCurrentStatus(
    const entities::CurrentConnectionStatus& status) {
  return Record({"PublishConnectionCurrentStatus", "", JsonBytes(status)});
}
// The device is reached through its interface, so entities::ToJson makes the JSON here instead of
// the JsonBytes helper; the bytes are dumped in the same compact form.
lib_util::Error RecordingPublisher::PublishDevice(const entities::IDevice& device) {
  return Record({"PublishDevice", "", interfaces::BytesOf(entities::ToJson(device).dump())});
}
lib_util::Error RecordingPublisher::PublishEvent(const entities::Event& event) {
  return Record({"PublishEvent", "", JsonBytes(event)});
}
lib_util::Error RecordingPublisher::PublishFirmware(const std::string& topic,
                                                    const interfaces::Bytes& payload) {
  return Record({"PublishFirmware", topic, payload});
}
lib_util::Error RecordingPublisher::PublishGeneric(const std::string& topic,
                                                   const interfaces::Bytes& payload) {
  return Record({"PublishGeneric", topic, payload});
}
lib_util::Error RecordingPublisher::PublishGpioDataSent(const entities::ModuleGPIO& gpio) {
  return Record({"PublishGpioDataSent", "", JsonBytes(gpio)});
}
// The id takes the topic slot of the Publication, and the payload holds the offset alone.
lib_util::Error RecordingPublisher::PublishOffset(const std::string& id,
                                                  const entities::GaugeOffset& offset) {
  return Record({"PublishOffset", id, JsonBytes(offset)});
}
lib_util::Error RecordingPublisher::PublishOutputData(const entities::OutputDataUnit& data) {
  return Record({"PublishOutputData", "", JsonBytes(data)});
}
lib_util::Error RecordingPublisher::PublishProgression(
    const entities::RecalReappProgression& progression) {
  return Record({"PublishProgression", "", JsonBytes(progression)});
}
lib_util::Error RecordingPublisher::PublishUnit(const entities::Unit& unit) {
  return Record({"PublishUnit", "", JsonBytes(unit)});
}

// --------------------------------------------------------------- RecordingSystem

void RecordingSystem::SetMounted(bool mounted, std::string text) {
  std::lock_guard lock(mu_);
  mounted_ = mounted;
  mounted_text_ = std::move(text);
}

// Shares the "ExecuteMv" entry with SetError, so whichever of the two is called last wins.
void RecordingSystem::SetMvError(Error err) { SetError("ExecuteMv", std::move(err)); }

void RecordingSystem::OnExecuteMv(std::function<Error(const std::vector<std::string>&)> fn) {
  std::lock_guard lock(mu_);
  on_mv_ = std::move(fn);
}

void RecordingSystem::SetUsbDevices(std::map<std::string, std::string> devices) {
  std::lock_guard lock(mu_);
  devices_ = std::move(devices);
}

// The name is not checked: a misspelt one is stored but never matches a call. An empty Error puts
// the operation back to success.
void RecordingSystem::SetError(const std::string& operation, Error err) {
  std::lock_guard lock(mu_);
  errors_[operation] = std::move(err);
}

std::vector<SystemCall> RecordingSystem::Calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<SystemCall> RecordingSystem::CallsOf(const std::string& operation) const {
  std::lock_guard lock(mu_);
  std::vector<SystemCall> out;
  for (const SystemCall& c : calls_) {
    if (c.operation == operation) out.push_back(c);
  }
  return out;
}

// Forgets the calls but keeps the errors, the mount state, the devices and the move function.
void RecordingSystem::Clear() {
  std::lock_guard lock(mu_);
  calls_.clear();
}

lib_util::Error RecordingSystem::Record(SystemCall call) {
  std::lock_guard lock(mu_);
  // The lookup must come before the push, because the move below takes the operation's text out of
  // `call`. The iterator stays valid since the lock is held until the return.
  auto it = errors_.find(call.operation);
  calls_.push_back(std::move(call));
  return it == errors_.end() ? Error() : it->second;
}

lib_util::Error RecordingSystem::DisplayMessage(const std::string& message) {
  return Record({"DisplayMessage", {message}});
}

// The call is recorded first, so it is listed even if the test's function fails. That function is
// copied out and run without the lock, which lets it call back into this object, for example to
// read Calls().
lib_util::Error RecordingSystem::ExecuteMv(const std::vector<std::string>& names) {
  Error err = Record({"ExecuteMv", names});
  std::function<Error(const std::vector<std::string>&)> fn;
  {
    std::lock_guard lock(mu_);
    fn = on_mv_;
  }
  // A set function replaces the stored error entirely: with "mv: disk full" set and a function
  // answering Error(), the move succeeds.
  return fn ? fn(names) : err;
}

lib_util::Error RecordingSystem::ExecuteUmount() { return Record({"ExecuteUmount", {}}); }

// The map is answered along with the error, not emptied by it, so a test wanting a failure without
// devices must leave the map empty.
lib_util::Result<std::map<std::string, std::string>> RecordingSystem::GetUsbDevices() {
  Error err = Record({"GetUsbDevices", {}});
  std::lock_guard lock(mu_);
  return {devices_, err};
}

std::pair<std::string, bool> RecordingSystem::HasUsbAlreadyMounted() {
  lib_util::IgnoreError(Record({"HasUsbAlreadyMounted", {}}), "this call answers no error");
  std::lock_guard lock(mu_);
  return {mounted_text_, mounted_};
}

// The device is only recorded; the answer is the same mount flag whatever name is asked about.
bool RecordingSystem::IsUsbAlreadyMounted(const std::string& device) {
  lib_util::IgnoreError(Record({"IsUsbAlreadyMounted", {device}}), "this call answers no error");
  std::lock_guard lock(mu_);
  return mounted_;
}

lib_util::Error RecordingSystem::RebootDevice(const std::string& message) {
  return Record({"RebootDevice", {message}});
}

// --------------------------------------------------------------------- FakeModem

FakeModem::FakeModem(interface_4g::Interface4GStatus status) : status_(std::move(status)) {}

void FakeModem::SetSignalInfo(interface_4g::Interface4GStatus status) {
  std::lock_guard lock(mu_);
  status_ = std::move(status);
}

void FakeModem::SetUnreadMessages(std::vector<entities::Message> messages) {
  std::lock_guard lock(mu_);
  unread_ = std::move(messages);
}

int FakeModem::SignalInfoCalls() const {
  std::lock_guard lock(mu_);
  return signal_info_calls_;
}

std::vector<std::string> FakeModem::Calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<std::pair<std::string, std::string>> FakeModem::SentSMS() const {
  std::lock_guard lock(mu_);
  return sent_;
}

std::vector<int> FakeModem::DeletedMessages() const {
  std::lock_guard lock(mu_);
  return deleted_;
}

// The callback is copied under the lock and called after it is released. It receives this modem
// and may call SendSMS or DeleteMessage on it, which take the same mutex and would deadlock
// otherwise. Deliver itself is not recorded in Calls().
bool FakeModem::Deliver(const entities::Message& message) {
  interface_4g::SMSCallback cb;
  {
    std::lock_guard lock(mu_);
    cb = listener_;
  }
  if (!cb) return false;
  cb(message, *this);
  return true;
}

// The index is noted even when the status carries an error, and the unread list is left alone:
// after DeleteMessage(3), QueryUnreadMessages still answers every message the test set.
lib_util::Error FakeModem::DeleteMessage(int index) {
  std::lock_guard lock(mu_);
  calls_.push_back("DeleteMessage");
  deleted_.push_back(index);
  return status_.Err;
}

lib_util::Result<std::string> FakeModem::GetNetworkName() {
  std::lock_guard lock(mu_);
  calls_.push_back("GetNetworkName");
  return {status_.NetworkName, status_.Err};
}

// Only this operation raises the counter; GetSignalLevel and GetNetworkName read the same status
// without being counted.
interface_4g::Interface4GStatus FakeModem::GetSignalInfo() {
  std::lock_guard lock(mu_);
  calls_.push_back("GetSignalInfo");
  ++signal_info_calls_;
  return status_;
}

lib_util::Result<std::int8_t> FakeModem::GetSignalLevel() {
  std::lock_guard lock(mu_);
  calls_.push_back("GetSignalLevel");
  return {status_.Level, status_.Err};
}

lib_util::Result<std::vector<entities::Message>> FakeModem::QueryUnreadMessages() {
  std::lock_guard lock(mu_);
  calls_.push_back("QueryUnreadMessages");
  return {unread_, status_.Err};
}

lib_util::Error FakeModem::SendSMS(const std::string& phoneNumber, const std::string& text) {
  std::lock_guard lock(mu_);
  calls_.push_back("SendSMS");
  sent_.emplace_back(phoneNumber, text);
  return status_.Err;
}

// A second start replaces the first listener, and an empty callback makes Deliver answer false.
void FakeModem::StartSMSListener(interface_4g::SMSCallback callback) {
  std::lock_guard lock(mu_);
  calls_.push_back("StartSMSListener");
  listener_ = std::move(callback);
}

}  // namespace test_support
