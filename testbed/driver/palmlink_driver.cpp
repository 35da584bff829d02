#include "testbed/driver/palmlink_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/devices.h"
#include "win32/api.h"

namespace vx::testbed {

namespace {

using platform::IoRequest;
using platform::IoRequestPtr;

template <class T>
bool ReadValue(const std::vector<uint8_t>& input, size_t offset, T* value) {
  if (input.size() < offset + sizeof(T)) return false;
  std::memcpy(value, input.data() + offset, sizeof(T));
  return true;
}

// A fixed-size input of exactly sizeof(T) bytes.
template <class T>
bool ReadExact(const std::vector<uint8_t>& input, T* value) {
  return input.size() == sizeof(T) && ReadValue(input, 0, value);
}

template <class T>
std::vector<uint8_t> Bytes(const T& value) {
  std::vector<uint8_t> bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

bool IsWaitCode(DWORD code) {
  return code == palmlink::kBlockingWaitTouchEvent || code == palmlink::kBlockingWaitTouchPoint;
}

}  // namespace

PalmlinkDriver::PalmlinkDriver() = default;

PalmlinkDriver::~PalmlinkDriver() { ReleaseAllPorts(); }

std::shared_ptr<PalmlinkDriver> PalmlinkDriver::Install() {
  auto driver = std::make_shared<PalmlinkDriver>();
  if (!platform::RegisterDevice(palmlink::kDeviceName, driver)) return nullptr;
  return driver;
}

void PalmlinkDriver::Uninstall() {
  auto driver = std::dynamic_pointer_cast<PalmlinkDriver>(platform::FindDevice(palmlink::kDeviceName));
  platform::UnregisterDevice(palmlink::kDeviceName);
  // The ports go back to whoever wants them, as when a driver is stopped.
  if (driver) driver->ReleaseAllPorts();
}

DWORD PalmlinkDriver::Open(const platform::OpenParameters& parameters) {
  std::lock_guard<std::mutex> lock(mutex_);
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
  // Copied first: the output buffer may be the input buffer.
  const auto* in = static_cast<const uint8_t*>(request->input());
  std::vector<uint8_t> input(in, in + (in != nullptr ? request->inputSize() : 0));

  PalmlinkFault fault;
  bool faulted = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back({code, input, request->outputSize(), request->overlapped()});
    auto found = faults_.find(code);
    if (found != faults_.end()) {
      fault = found->second;
      faulted = true;
    }
  }
  if (faulted && fault.kind == PalmlinkFault::Kind::kFail) {
    request->Complete(fault.error, 0);
    return;
  }
  if (IsWaitCode(code)) {
    if (faulted && fault.kind == PalmlinkFault::Kind::kCompleteAtOnce)
      request->Complete(ERROR_SUCCESS, 0);
    else
      QueueWait(request);
    return;
  }

  Answer answer = Handle(code, input, request->outputSize());
  if (code == palmlink::kDisconnectCommPort || code == palmlink::kReconnectCommPort ||
      code == palmlink::kAssignCommPortName) {
    int32_t device = 0;
    if (answer.error == ERROR_SUCCESS && ReadValue(input, 0, &device)) SyncPort(device);
  }
  if (answer.error != ERROR_SUCCESS) {
    request->Complete(answer.error, 0);
    return;
  }
  // A stop ends the pending waits of its kind as aborted: no touch came.
  if (code == palmlink::kStopBlockingWait) CompleteWaits(palmlink::kBlockingWaitTouchEvent, ERROR_OPERATION_ABORTED);
  if (code == palmlink::kStopBlockingWaitPoint) CompleteWaits(palmlink::kBlockingWaitTouchPoint, ERROR_OPERATION_ABORTED);
  DWORD written = static_cast<DWORD>(std::min<size_t>(answer.reply.size(), request->outputSize()));
  DWORD reported = answer.reportedSet ? answer.reported : written;
  if (faulted && fault.kind == PalmlinkFault::Kind::kShortReply) {
    written = std::min(written, fault.bytes);
    reported = written;
  }
  if (faulted && fault.kind == PalmlinkFault::Kind::kReportBytes) reported = fault.bytes;
  if (written != 0) std::memcpy(request->output(), answer.reply.data(), written);
  request->Complete(ERROR_SUCCESS, reported);
}

PalmlinkDriver::Answer PalmlinkDriver::Handle(DWORD code, const std::vector<uint8_t>& input, DWORD outputSize) {
  Answer answer;
  auto fail = [&answer](DWORD error) {
    answer.error = error;
    return answer;
  };
  // A reply of fixed size: the caller's buffer must hold it.
  auto reply = [&answer, outputSize](std::vector<uint8_t> bytes) {
    if (outputSize < bytes.size()) {
      answer.error = ERROR_INSUFFICIENT_BUFFER;
    } else {
      answer.reply = std::move(bytes);
    }
    return answer;
  };
  auto done = [&answer]() { return answer; };

  std::lock_guard<std::mutex> lock(mutex_);
  auto custom = customReplies_.find(code);
  if (custom != customReplies_.end()) {
    answer.reply = custom->second;  // truncated to the caller's buffer
    return answer;
  }

  int32_t device = 0;
  switch (code) {
    // ---- port hand-over ----
    case palmlink::kDisconnectCommPort:
    case palmlink::kReconnectCommPort: {
      if (!ReadExact(input, &device)) return fail(ERROR_INVALID_PARAMETER);
      Port& port = ports_[device];
      port.connected = code == palmlink::kReconnectCommPort;
      ++(port.connected ? port.reconnects : port.disconnects);
      return done();
    }
    case palmlink::kAssignCommPortName: {
      // device, L (the name's length with its NUL), the name, its NUL, 4 spare bytes.
      uint32_t length = 0;
      if (!ReadValue(input, 0, &device) || !ReadValue(input, 4, &length) || length == 0 ||
          input.size() != static_cast<size_t>(length) + 12 || input[8 + length - 1] != 0)
        return fail(ERROR_INVALID_PARAMETER);
      ports_[device].name.assign(reinterpret_cast<const char*>(input.data() + 8), length - 1);
      return done();
    }
    case palmlink::kGetConnectCommPortNameLength:
    case palmlink::kGetConnectedCommPort: {
      if (!ReadExact(input, &device)) return fail(ERROR_INVALID_PARAMETER);
      auto port = ports_.find(device);
      if (port == ports_.end() || port->second.name.empty()) return fail(ERROR_FILE_NOT_FOUND);
      const std::string& name = port->second.name;
      if (code == palmlink::kGetConnectCommPortNameLength) return reply(Bytes(static_cast<uint32_t>(name.size())));
      // The name's characters without a NUL, as many as the buffer holds.
      answer.reply.assign(name.begin(), name.end());
      return answer;
    }

    // ---- panel records ----
    case palmlink::kGetDevicePanelParameter: {
      if (!ReadValue(input, 0, &device)) return fail(ERROR_INVALID_PARAMETER);
      PanelRecord record{};
      auto found = panels_.find(device);
      if (found != panels_.end()) {
        record = found->second;
      } else {
        std::memcpy(record.data(), &device, sizeof device);
      }
      return reply(std::vector<uint8_t>(record.begin(), record.end()));
    }
    case palmlink::kSetDevicePanelParameter: {
      if (input.size() != palmlink::kPanelRecordSize) return fail(ERROR_INVALID_PARAMETER);
      ReadValue(input, 0, &device);
      std::copy(input.begin(), input.end(), panels_[device].begin());
      answer.reported = palmlink::kPanelRecordSize;
      answer.reportedSet = true;
      return answer;
    }

    // ---- device instances ----
    case palmlink::kCreateDeviceInstance: {
      if (input.empty() || input.back() != 0) return fail(ERROR_INVALID_PARAMETER);
      // No instance is made whose number cannot be handed back.
      if (outputSize < sizeof(int32_t)) return fail(ERROR_INSUFFICIENT_BUFFER);
      const int32_t number = nextInstance_++;
      instances_.push_back({number, std::string(reinterpret_cast<const char*>(input.data())), {}});
      return reply(Bytes(number));
    }
    case palmlink::kAddPnPDeviceInstance: {
      if (input.empty()) return fail(ERROR_INVALID_PARAMETER);
      if (outputSize < sizeof(int32_t)) return fail(ERROR_INSUFFICIENT_BUFFER);
      const int32_t number = nextInstance_++;
      instances_.push_back({number, std::string(), input});
      return reply(Bytes(number));
    }
    case palmlink::kDeleteDeviceInstance:
    case palmlink::kRemovePnPDeviceInstance: {
      int32_t number = 0;
      if (!ReadExact(input, &number)) return fail(ERROR_INVALID_PARAMETER);
      auto found = std::find_if(instances_.begin(), instances_.end(),
                                [number](const Instance& instance) { return instance.number == number; });
      if (found == instances_.end()) return fail(ERROR_FILE_NOT_FOUND);
      instances_.erase(found);
      return done();
    }
    case palmlink::kQueryInstanceCount:
      return reply(Bytes(static_cast<int32_t>(instances_.size())));
    case palmlink::kEnumerateInstanceList:
      for (size_t i = 0; i < instances_.size() && (i + 1) * 4 <= outputSize; ++i) {
        std::vector<uint8_t> number = Bytes(instances_[i].number);
        answer.reply.insert(answer.reply.end(), number.begin(), number.end());
      }
      return answer;

    // ---- touch settings ----
    case palmlink::kSwapAxis:
      return ReadExact(input, &swapAxis_) ? done() : fail(ERROR_INVALID_PARAMETER);
    case palmlink::kEnable25Cal:
      return ReadExact(input, &enable25Cal_) ? done() : fail(ERROR_INVALID_PARAMETER);
    case palmlink::kSetTouchMouseMode:
      return ReadExact(input, &mouseMode_) ? done() : fail(ERROR_INVALID_PARAMETER);
    case palmlink::kGetTouchMouseMode:
      return reply(Bytes(mouseMode_));
    case palmlink::kSetTouchLanguageId:
      return ReadExact(input, &languageId_) ? done() : fail(ERROR_INVALID_PARAMETER);
    case palmlink::kGetTouchLanguageId:
      return reply(Bytes(languageId_));
    case palmlink::kBeep:
      ++beeps_;
      return done();
    case palmlink::kGetTouchFilterCoeff:
      return reply(Bytes(filter_));
    case palmlink::kGetTouchBoundCoeff:
      return reply(Bytes(bound_));
    case palmlink::kGetTouchRotation:
      return reply(Bytes(rotation_));
    case palmlink::kSetTouchRotation:
      return ReadExact(input, &rotation_) ? done() : fail(ERROR_INVALID_PARAMETER);

    // ---- monitors and sound ----
    case palmlink::kSetMultiMonitor:
      return ReadExact(input, &multiMonitor_) ? done() : fail(ERROR_INVALID_PARAMETER);
    case palmlink::kGetMultiMonitor:
      return reply(Bytes(multiMonitor_));
    case palmlink::kSetMonitorRect:
      return ReadExact(input, &monitorRect_) ? done() : fail(ERROR_INVALID_PARAMETER);
    case palmlink::kSetVirtualDesktopRect:
      return ReadExact(input, &virtualDesktopRect_) ? done() : fail(ERROR_INVALID_PARAMETER);
    case palmlink::kSetSoundInfo:
      return ReadExact(input, &soundInfo_) ? done() : fail(ERROR_INVALID_PARAMETER);
    case palmlink::kGetSoundInfo:
      return reply(Bytes(soundInfo_));

    // ---- stops and mouse data ----
    case palmlink::kStopBlockingWait:
    case palmlink::kStopBlockingWaitPoint: {
      uint32_t zero = 0;
      return ReadExact(input, &zero) ? done() : fail(ERROR_INVALID_PARAMETER);
    }
    case palmlink::kReadMouseData: {
      uint32_t count = 0;
      if (!ReadExact(input, &count)) return fail(ERROR_INVALID_PARAMETER);
      size_t n = std::min<size_t>({count, mouseData_.size(), outputSize / palmlink::kMouseRecordSize});
      for (size_t i = 0; i < n; ++i)
        answer.reply.insert(answer.reply.end(), mouseData_[i].begin(), mouseData_[i].end());
      mouseData_.erase(mouseData_.begin(), mouseData_.begin() + static_cast<std::ptrdiff_t>(n));
      return answer;
    }
    default:
      return fail(ERROR_INVALID_FUNCTION);
  }
}

// ---- touch waits -------------------------------------------------------------

void PalmlinkDriver::QueueWait(const IoRequestPtr& request) {
  const DWORD code = request->code();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    (code == palmlink::kBlockingWaitTouchEvent ? touchEventWaits_ : touchPointWaits_).push_back(request);
  }
  // Installed without mutex_ held: it runs at once when the request is already cancelled.
  std::weak_ptr<IoRequest> weak = request;
  request->SetCancelRoutine([this, weak, code] {
    IoRequestPtr cancelled = weak.lock();
    if (!cancelled) return;
    bool removed = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto& waits = code == palmlink::kBlockingWaitTouchEvent ? touchEventWaits_ : touchPointWaits_;
      auto found = std::find(waits.begin(), waits.end(), cancelled);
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
    waits.swap(code == palmlink::kBlockingWaitTouchEvent ? touchEventWaits_ : touchPointWaits_);
  }
  for (const IoRequestPtr& wait : waits) wait->Complete(error, 0);
  return static_cast<int>(waits.size());
}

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
  std::lock_guard<std::mutex> portLock(portMutex_);
  std::string name;
  bool wanted = false;
  HANDLE held = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Port& port = ports_[device];
    name = port.name;
    wanted = port.hold && port.connected && !name.empty();
    held = port.handle;
    port.handle = nullptr;
  }
  // A rename while held closes the old port before the new one opens.
  if (held != nullptr) CloseHandle(held);
  HANDLE handle = nullptr;
  if (wanted) {
    const std::string path = "\\\\.\\" + name;
    handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) handle = nullptr;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ports_[device].handle = handle;
}

void PalmlinkDriver::ReleaseAllPorts() {
  std::lock_guard<std::mutex> portLock(portMutex_);
  std::vector<HANDLE> held;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : ports_) {
      if (entry.second.handle != nullptr) held.push_back(entry.second.handle);
      entry.second.handle = nullptr;
    }
  }
  for (HANDLE handle : held) CloseHandle(handle);
}

void PalmlinkDriver::assignPort(int32_t device, const std::string& name, bool hold) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ports_[device].name = name;
    ports_[device].hold = hold;
  }
  SyncPort(device);
}

void PalmlinkDriver::setPortHolding(int32_t device, bool hold) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ports_[device].hold = hold;
  }
  SyncPort(device);
}

std::string PalmlinkDriver::portName(int32_t device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = ports_.find(device);
  return found == ports_.end() ? std::string() : found->second.name;
}

bool PalmlinkDriver::holdsPort(int32_t device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = ports_.find(device);
  return found != ports_.end() && found->second.handle != nullptr;
}

bool PalmlinkDriver::connected(int32_t device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = ports_.find(device);
  return found == ports_.end() || found->second.connected;
}

int PalmlinkDriver::disconnects(int32_t device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = ports_.find(device);
  return found == ports_.end() ? 0 : found->second.disconnects;
}

int PalmlinkDriver::reconnects(int32_t device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = ports_.find(device);
  return found == ports_.end() ? 0 : found->second.reconnects;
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
  return log_;
}

void PalmlinkDriver::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

void PalmlinkDriver::SetFault(DWORD code, PalmlinkFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[code] = fault;
}

void PalmlinkDriver::ClearFault(DWORD code) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.erase(code);
}

void PalmlinkDriver::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

// ---- settings ----------------------------------------------------------------

DWORD PalmlinkDriver::rotation() const { return Read(rotation_); }
void PalmlinkDriver::setRotation(DWORD value) { Write(rotation_, value); }
std::array<uint32_t, 3> PalmlinkDriver::mouseMode() const { return Read(mouseMode_); }
void PalmlinkDriver::setMouseMode(const std::array<uint32_t, 3>& value) { Write(mouseMode_, value); }
DWORD PalmlinkDriver::languageId() const { return Read(languageId_); }
void PalmlinkDriver::setLanguageId(DWORD value) { Write(languageId_, value); }
std::array<int32_t, 2> PalmlinkDriver::soundInfo() const { return Read(soundInfo_); }
void PalmlinkDriver::setSoundInfo(const std::array<int32_t, 2>& value) { Write(soundInfo_, value); }
std::array<int32_t, 8> PalmlinkDriver::filterCoefficients() const { return Read(filter_); }
void PalmlinkDriver::setFilterCoefficients(const std::array<int32_t, 8>& value) { Write(filter_, value); }
std::array<int32_t, 6> PalmlinkDriver::boundCoefficients() const { return Read(bound_); }
void PalmlinkDriver::setBoundCoefficients(const std::array<int32_t, 6>& value) { Write(bound_, value); }
DWORD PalmlinkDriver::multiMonitor() const { return Read(multiMonitor_); }
void PalmlinkDriver::setMultiMonitor(DWORD value) { Write(multiMonitor_, value); }
std::array<uint32_t, 5> PalmlinkDriver::monitorRect() const { return Read(monitorRect_); }
std::array<uint32_t, 5> PalmlinkDriver::virtualDesktopRect() const { return Read(virtualDesktopRect_); }
std::array<int32_t, 2> PalmlinkDriver::swapAxis() const { return Read(swapAxis_); }
std::array<int32_t, 2> PalmlinkDriver::enable25Cal() const { return Read(enable25Cal_); }
int PalmlinkDriver::beeps() const { return Read(beeps_); }

PalmlinkDriver::PanelRecord PalmlinkDriver::panelRecord(int32_t device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = panels_.find(device);
  if (found != panels_.end()) return found->second;
  PanelRecord record{};
  std::memcpy(record.data(), &device, sizeof device);
  return record;
}

void PalmlinkDriver::setPanelRecord(int32_t device, const PanelRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  panels_[device] = record;
}

std::vector<int32_t> PalmlinkDriver::instances() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int32_t> numbers;
  for (const Instance& instance : instances_) numbers.push_back(instance.number);
  return numbers;
}

std::string PalmlinkDriver::instanceName(int32_t number) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Instance& instance : instances_)
    if (instance.number == number) return instance.name;
  return std::string();
}

std::vector<uint8_t> PalmlinkDriver::instanceRecord(int32_t number) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Instance& instance : instances_)
    if (instance.number == number) return instance.pnpRecord;
  return {};
}

void PalmlinkDriver::setCustomReply(DWORD code, const std::vector<uint8_t>& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  customReplies_[code] = reply;
}

void PalmlinkDriver::PushMouseData(const MouseRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  mouseData_.push_back(record);
}

size_t PalmlinkDriver::queuedMouseData() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mouseData_.size();
}

}  // namespace vx::testbed
