/*
 * Runs the touch driver inside the process: a control request submitted to the registered device
 * is answered by the C core, and its outcome is then carried out here by completing the request,
 * queueing it as a wait, ending other waits or moving a held port. One lock, mutex_, guards the
 * core, the wait lists, the log and the open counts; requests are completed and ports opened or
 * closed only after it is released. A second lock, portMutex_, keeps whole port hand-overs apart
 * and is taken before mutex_, never after it. The remaining methods read and change the same state
 * directly and stand in for touches by ending waits.
 */
#include "testbed/driver/palmlink_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/devices.h"
#include "testbed/driver/core/palmlink_win32_error.h"
#include "win32/api.h"

namespace vx::testbed {

namespace {

using platform::IoRequest;
using platform::IoRequestPtr;

// Inside this namespace PalmlinkFault is the driver's own type, and the core's struct of the same
// name is written ::PalmlinkFault. A kind not listed here becomes a plain failure.
uint32_t FaultKind(PalmlinkFault::Kind kind) {
  switch (kind) {
    case PalmlinkFault::Kind::kShortReply: return PALMLINK_FAULT_SHORT_REPLY;
    case PalmlinkFault::Kind::kReportBytes: return PALMLINK_FAULT_REPORT_BYTES;
    case PalmlinkFault::Kind::kCompleteAtOnce: return PALMLINK_FAULT_COMPLETE_AT_ONCE;
    default: return PALMLINK_FAULT_FAIL;
  }
}

// Copies a C array, which a function cannot return, into one it can. The size is deduced from the
// argument.
template <size_t N, class T>
std::array<T, N> ArrayOf(const T (&values)[N]) {
  std::array<T, N> out{};
  std::copy(values, values + N, out.begin());
  return out;
}

// The size is deduced from both arguments, so arrays of different lengths do not compile.
template <size_t N, class T>
void Assign(T (&values)[N], const std::array<T, N>& in) {
  std::copy(in.begin(), in.end(), values);
}

// The core keeps a held port as a plain integer because it knows no platform types; this turns it
// back into a handle.
HANDLE HandleOf(uintptr_t held) { return reinterpret_cast<HANDLE>(held); }

// F applied to the core's settings under the driver's lock.
template <class F>
auto Settings(std::mutex& mutex, PalmlinkCore& core, F f) {
  // The result is built before the lock is released, and the plain auto return type makes it a
  // copy, so no reference into the settings gets out.
  std::lock_guard<std::mutex> lock(mutex);
  return f(core.settings);
}

}  // namespace

PalmlinkDriver::PalmlinkDriver() : core_(std::make_unique<PalmlinkCore>()) { PalmlinkCoreReset(core_.get()); }

// The core holds the handles as mere numbers and would not close them when it is freed.
PalmlinkDriver::~PalmlinkDriver() { ReleaseAllPorts(); }

std::shared_ptr<PalmlinkDriver> PalmlinkDriver::Install() {
  auto driver = std::make_shared<PalmlinkDriver>();
  // When the name cannot be registered, the new driver is dropped again and the caller gets null.
  if (!platform::RegisterDevice(palmlink::kDeviceName, driver)) return nullptr;
  return driver;
}

void PalmlinkDriver::Uninstall() {
  // Looked up before the name is unregistered, as it could not be found by that name afterwards.
  // The pointer also keeps the driver alive until its ports are released, and is null when the
  // name belongs to another kind of device.
  auto driver = std::dynamic_pointer_cast<PalmlinkDriver>(platform::FindDevice(palmlink::kDeviceName));
  platform::UnregisterDevice(palmlink::kDeviceName);
  // The ports go back to whoever wants them, as when a driver is stopped.
  if (driver) driver->ReleaseAllPorts();
}

DWORD PalmlinkDriver::Open(const platform::OpenParameters& parameters) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first counter grows with each open and is never lowered; the second follows the handles
  // open at the moment, and Close lowers it.
  ++openCount_;
  ++openHandles_;
  lastOpen_ = parameters;
  return ERROR_SUCCESS;
}

void PalmlinkDriver::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  --openHandles_;
}

void PalmlinkDriver::Submit(const IoRequestPtr& request) {
  if (request->kind() != IoRequest::Kind::Control) {
    request->Complete(ERROR_INVALID_FUNCTION, 0);
    return;
  }
  const DWORD code = request->code();
  const auto* in = static_cast<const uint8_t*>(request->input());
  // A null input counts as empty whatever size the request states, so neither the log's copy nor
  // the core reads through it.
  const DWORD inputSize = in != nullptr ? request->inputSize() : 0;
  // The outcome carries the reply bytes themselves, so everything after the locked block can work
  // without the lock.
  PalmlinkOutcome outcome;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Logged under the same lock as the answer, so the log has the order in which the core saw the
    // requests. It comes first and therefore includes requests that fail.
    log_.push_back({code, std::vector<uint8_t>(in, in + inputSize), request->outputSize(), request->overlapped()});
    PalmlinkCoreRequest(core_.get(), code, in, inputSize, request->outputSize(), &outcome);
  }
  const DWORD error = PalmlinkWin32Error(outcome);
  if (error != ERROR_SUCCESS) {
    request->Complete(error, 0);
    return;
  }
  if (outcome.pending) {
    QueueWait(request);
    return;
  }
  // The port and the stopped waits are dealt with before this request completes, so a caller that
  // hears back from a disconnect finds the held port already closed.
  if (outcome.syncPort) SyncPort(outcome.syncDevice);
  if (outcome.endWaits != 0) CompleteWaits(outcome.endWaits, ERROR_OPERATION_ABORTED);
  // Skipped for an empty reply, as such a request may have no output buffer. The count reported
  // below can differ from the bytes copied, for a panel set request or an armed fault.
  if (outcome.written != 0) std::memcpy(request->output(), outcome.reply, outcome.written);
  request->Complete(ERROR_SUCCESS, outcome.reported);
}

// ---- touch waits -------------------------------------------------------------

void PalmlinkDriver::QueueWait(const IoRequestPtr& request) {
  const DWORD code = request->code();
  {
    // The request is listed before its cancel routine is installed. The other way round, a routine
    // that ran at once would find nothing to remove, and the cancelled request would be queued
    // after it.
    std::lock_guard<std::mutex> lock(mutex_);
    (code == palmlink::kBlockingWaitTouchEvent ? touchEventWaits_ : touchPointWaits_).push_back(request);
  }
  // Installed without mutex_ held: it runs at once when the request is already cancelled.
  std::weak_ptr<IoRequest> weak = request;
  // The routine holds the request weakly, since the request holds the routine: a strong pointer
  // would keep both alive for good.
  request->SetCancelRoutine([this, weak, code] {
    IoRequestPtr cancelled = weak.lock();
    if (!cancelled) return;
    bool removed = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto& waits = code == palmlink::kBlockingWaitTouchEvent ? touchEventWaits_ : touchPointWaits_;
      auto found = std::find(waits.begin(), waits.end(), cancelled);
      // Whoever takes the request off the list completes it. If CompleteWaits emptied the list
      // first, nothing is found here and the request is not completed twice.
      if (found != waits.end()) {
        waits.erase(found);
        removed = true;
      }
    }
    if (removed) cancelled->Complete(ERROR_OPERATION_ABORTED, 0);
  });
}

int PalmlinkDriver::CompleteWaits(DWORD code, DWORD error) {
  std::vector<IoRequestPtr> waits;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping with an empty vector takes all the waits in one step. A wait queued from now on
    // belongs to the next call.
    waits.swap(code == palmlink::kBlockingWaitTouchEvent ? touchEventWaits_ : touchPointWaits_);
  }
  // Done without the lock, which is not recursive: a completion that led back into the driver, say
  // to submit the next wait, would otherwise deadlock.
  for (const IoRequestPtr& wait : waits) wait->Complete(error, 0);
  return static_cast<int>(waits.size());
}

// One touch ends every pending wait of its kind and returns how many there were. With none pending
// it returns 0 and the touch is not kept for a later wait.
int PalmlinkDriver::InjectTouchEvent() { return CompleteWaits(palmlink::kBlockingWaitTouchEvent, ERROR_SUCCESS); }
int PalmlinkDriver::InjectTouchPoint() { return CompleteWaits(palmlink::kBlockingWaitTouchPoint, ERROR_SUCCESS); }

int PalmlinkDriver::pendingTouchEventWaits() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(touchEventWaits_.size());
}

int PalmlinkDriver::pendingTouchPointWaits() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(touchPointWaits_.size());
}

// ---- ports -------------------------------------------------------------------

void PalmlinkDriver::SyncPort(int32_t device) {
  // Held from taking the old handle to putting the new one back, so two hand-overs cannot mix. The
  // slow open and close run without mutex_, and requests are still answered meanwhile. This method
  // locks mutex_ itself, so it must be called without it.
  std::lock_guard<std::mutex> portLock(portMutex_);
  char name[PALMLINK_NAME_SIZE];
  uintptr_t held = 0;
  bool wanted = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted = PalmlinkCoreTakePort(core_.get(), device, &held, name) != 0;
  }
  // A rename while held closes the old port before the new one opens.
  if (held != 0) CloseHandle(HandleOf(held));
  HANDLE handle = nullptr;
  if (wanted) {
    // The device prefix is what lets Win32 open ports above COM9: "COM10" alone is not taken as a
    // port name. The name is filled in only when the port is wanted.
    const std::string path = std::string("\\\\.\\") + name;
    // A share mode of 0 makes the hold exclusive: while this handle is open, nobody else can open
    // the port.
    handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
    // CreateFileA signals failure with INVALID_HANDLE_VALUE, but the record uses 0 for no handle.
    // A port that cannot be opened is thus simply not held.
    if (handle == INVALID_HANDLE_VALUE) handle = nullptr;
  }
  bool kept = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    kept = PalmlinkCorePutPort(core_.get(), device, reinterpret_cast<uintptr_t>(handle)) != 0;
  }
  if (!kept && handle != nullptr) CloseHandle(handle);  // no record to keep it in
}

void PalmlinkDriver::ReleaseAllPorts() {
  // Waits for a hand-over in progress, which could otherwise put a new handle into a record
  // already swept here.
  std::lock_guard<std::mutex> portLock(portMutex_);
  std::vector<HANDLE> held;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (PalmlinkPort& port : core_->ports) {
      if (port.held != 0) held.push_back(HandleOf(port.held));
      // Cleared under the lock before the handle is closed, so no later hand-over can take the
      // same handle and close it again.
      port.held = 0;
    }
  }
  for (HANDLE handle : held) CloseHandle(handle);
}

// Takes no lock: the caller must hold mutex_ and keep it for as long as it uses the pointer, which
// leads into the core's own table.
const PalmlinkPort* PalmlinkDriver::FindPort(int32_t device) const {
  return PalmlinkCoreFindPort(core_.get(), device, 0);
}

void PalmlinkDriver::assignPort(int32_t device, const std::string& name, bool hold) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    PalmlinkCoreAssignPort(core_.get(), device, name.c_str(), hold ? 1 : 0);
  }
  // Called after the block above has released mutex_, as SyncPort locks it again.
  SyncPort(device);
}

void PalmlinkDriver::setPortHolding(int32_t device, bool hold) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The record is made when missing, so the choice can be set before the port has a name; a
    // later request that assigns the name leaves it as it is.
    PalmlinkPort* port = PalmlinkCoreFindPort(core_.get(), device, 1);
    if (port != nullptr) port->hold = hold ? 1 : 0;
  }
  SyncPort(device);
}

std::string PalmlinkDriver::portName(int32_t device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PalmlinkPort* port = FindPort(device);
  // The name is empty both for a device without a record and for one whose port has no name yet.
  return port == nullptr ? std::string() : std::string(port->name);
}

bool PalmlinkDriver::holdsPort(int32_t device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PalmlinkPort* port = FindPort(device);
  return port != nullptr && port->held != 0;
}

bool PalmlinkDriver::connected(int32_t device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PalmlinkPort* port = FindPort(device);
  // A device without a record counts as connected, since no request has disconnected it.
  return port == nullptr || port->connected != 0;
}

int PalmlinkDriver::disconnects(int32_t device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PalmlinkPort* port = FindPort(device);
  return port == nullptr ? 0 : port->disconnects;
}

int PalmlinkDriver::reconnects(int32_t device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PalmlinkPort* port = FindPort(device);
  return port == nullptr ? 0 : port->reconnects;
}

// ---- opens, log, faults --------------------------------------------------------

int PalmlinkDriver::openCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return openCount_;
}

int PalmlinkDriver::openHandles() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return openHandles_;
}

platform::OpenParameters PalmlinkDriver::lastOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastOpen_;
}

std::vector<PalmlinkRequest> PalmlinkDriver::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_.Kept();
}

void PalmlinkDriver::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

void PalmlinkDriver::SetFault(DWORD code, PalmlinkFault fault) {
  // Filled by position in the order code, kind, bytes, status. An error of 0 reaches the caller of
  // a failed request as ERROR_GEN_FAILURE.
  const ::PalmlinkFault armed = {code, FaultKind(fault.kind), fault.bytes, fault.error};
  std::lock_guard<std::mutex> lock(mutex_);
  PalmlinkCoreSetFault(core_.get(), &armed);
}

void PalmlinkDriver::ClearFault(DWORD code) {
  std::lock_guard<std::mutex> lock(mutex_);
  PalmlinkCoreClearFault(core_.get(), code);
}

void PalmlinkDriver::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  PalmlinkCoreClearFaults(core_.get());
}

// ---- settings ----------------------------------------------------------------

DWORD PalmlinkDriver::rotation() const {
  return Settings(mutex_, *core_, [](PalmlinkSettings& s) { return s.rotation; });
}
void PalmlinkDriver::setRotation(DWORD value) {
  // Writes the same field as the control code that sets the rotation, so the next request to read
  // it answers this value, without an entry in the log.
  Settings(mutex_, *core_, [&](PalmlinkSettings& s) { s.rotation = value; });
}
std::array<uint32_t, 3> PalmlinkDriver::mouseMode() const {
  return Settings(mutex_, *core_, [](PalmlinkSettings& s) { return ArrayOf(s.mouseMode); });
}
void PalmlinkDriver::setMouseMode(const std::array<uint32_t, 3>& value) {
  Settings(mutex_, *core_, [&](PalmlinkSettings& s) { Assign(s.mouseMode, value); });
}
DWORD PalmlinkDriver::languageId() const {
  return Settings(mutex_, *core_, [](PalmlinkSettings& s) { return s.languageId; });
}
void PalmlinkDriver::setLanguageId(DWORD value) {
  Settings(mutex_, *core_, [&](PalmlinkSettings& s) { s.languageId = value; });
}
std::array<int32_t, 2> PalmlinkDriver::soundInfo() const {
  return Settings(mutex_, *core_, [](PalmlinkSettings& s) { return ArrayOf(s.soundInfo); });
}
void PalmlinkDriver::setSoundInfo(const std::array<int32_t, 2>& value) {
  Settings(mutex_, *core_, [&](PalmlinkSettings& s) { Assign(s.soundInfo, value); });
}
std::array<int32_t, 8> PalmlinkDriver::filterCoefficients() const {
  return Settings(mutex_, *core_, [](PalmlinkSettings& s) { return ArrayOf(s.filter); });
}
// No control code sets the filter or the bound coefficients, so this setter and the one for the
// bounds decide what requests read.
void PalmlinkDriver::setFilterCoefficients(const std::array<int32_t, 8>& value) {
  Settings(mutex_, *core_, [&](PalmlinkSettings& s) { Assign(s.filter, value); });
}
std::array<int32_t, 6> PalmlinkDriver::boundCoefficients() const {
  return Settings(mutex_, *core_, [](PalmlinkSettings& s) { return ArrayOf(s.bound); });
}
void PalmlinkDriver::setBoundCoefficients(const std::array<int32_t, 6>& value) {
  Settings(mutex_, *core_, [&](PalmlinkSettings& s) { Assign(s.bound, value); });
}
DWORD PalmlinkDriver::multiMonitor() const {
  return Settings(mutex_, *core_, [](PalmlinkSettings& s) { return s.multiMonitor; });
}
void PalmlinkDriver::setMultiMonitor(DWORD value) {
  Settings(mutex_, *core_, [&](PalmlinkSettings& s) { s.multiMonitor = value; });
}
// The control codes can set this rectangle but not read it back, as with the virtual desktop, the
// axis swap and the 25-point pair below; these getters show what a request stored.
std::array<uint32_t, 5> PalmlinkDriver::monitorRect() const {
  return Settings(mutex_, *core_, [](PalmlinkSettings& s) { return ArrayOf(s.monitorRect); });
}
std::array<uint32_t, 5> PalmlinkDriver::virtualDesktopRect() const {
  return Settings(mutex_, *core_, [](PalmlinkSettings& s) { return ArrayOf(s.virtualDesktopRect); });
}
std::array<int32_t, 2> PalmlinkDriver::swapAxis() const {
  return Settings(mutex_, *core_, [](PalmlinkSettings& s) { return ArrayOf(s.swapAxis); });
}
std::array<int32_t, 2> PalmlinkDriver::enable25Cal() const {
  return Settings(mutex_, *core_, [](PalmlinkSettings& s) { return ArrayOf(s.enable25Cal); });
}
// Counts the beep requests that took effect; one that an armed failure or a custom reply answered
// is not among them.
int PalmlinkDriver::beeps() const {
  return Settings(mutex_, *core_, [](PalmlinkSettings& s) { return s.beeps; });
}

// ---- panel records, instances, custom replies, mouse data -----------------------

PalmlinkDriver::PanelRecord PalmlinkDriver::panelRecord(int32_t device) const {
  PanelRecord record;
  std::lock_guard<std::mutex> lock(mutex_);
  PalmlinkCorePanelRecord(core_.get(), device, record.data());
  return record;
}

void PalmlinkDriver::setPanelRecord(int32_t device, const PanelRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  PalmlinkCoreSetPanelRecord(core_.get(), device, record.data());
}

std::vector<int32_t> PalmlinkDriver::instances() const {
  // Sized for the full table before the lock is taken, then cut down to the number of instances
  // found.
  std::vector<int32_t> numbers(PALMLINK_MAX_INSTANCES);
  std::lock_guard<std::mutex> lock(mutex_);
  numbers.resize(PalmlinkCoreInstances(core_.get(), numbers.data(), PALMLINK_MAX_INSTANCES));
  return numbers;
}

std::string PalmlinkDriver::instanceName(int32_t number) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PalmlinkInstance* instance = PalmlinkCoreFindInstance(core_.get(), number);
  // The string is copied before the lock is released, as the instance's slot may be changed by the
  // next request.
  return instance == nullptr ? std::string() : std::string(instance->name);
}

std::vector<uint8_t> PalmlinkDriver::instanceRecord(int32_t number) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const PalmlinkInstance* instance = PalmlinkCoreFindInstance(core_.get(), number);
  if (instance == nullptr) return {};
  return std::vector<uint8_t>(instance->pnpRecord, instance->pnpRecord + instance->pnpRecordSize);
}

void PalmlinkDriver::setCustomReply(DWORD code, const std::vector<uint8_t>& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // From then on the code's requests also lose their effect on the state, not just their usual
  // reply. The touch waits are the exception, as the core settles them before it looks for custom
  // replies.
  PalmlinkCoreSetCustomReply(core_.get(), code, reply.data(), static_cast<uint32_t>(reply.size()));
}

bool PalmlinkDriver::PushMouseData(const MouseRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The last argument forbids dropping old records, so a full queue keeps what it has and the new
  // record is refused with false.
  return PalmlinkCoreQueueMouseData(core_.get(), record.data(), 1, 0) != 0;
}

size_t PalmlinkDriver::queuedMouseData() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return core_->mouseCount;
}

}  // namespace vx::testbed
