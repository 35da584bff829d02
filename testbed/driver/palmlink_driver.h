// The simulated touch driver: a device of the platform's namespace registered as
// "Palmlink", answering every control code of the driver with its driver-side
// effect. Tests and tools install it, drive it (inject touches, push mouse
// data, assign ports), read back what it was sent and arm faults per code.
// The answers come from the driver's request core (core/palmlink_core.h),
// shared with the kernel-mode driver and the Linux daemon; this class adds the
// platform's side: pending waits, held ports, the request log.
//
// All requests complete at once except the two touch waits, which stay pending
// until the matching stop request, an injected touch, or cancellation. Every
// member is thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device.h"
#include "testbed/bounded_log.h"
#include "testbed/driver/core/palmlink_core.h"
#include "win32/types.h"

namespace vx::testbed {

// The driver's control codes: CTL_CODE(0x8000, function, METHOD_BUFFERED, FILE_ANY_ACCESS).
namespace palmlink {
constexpr DWORD Code(DWORD function) { return PALMLINK_CODE(function); }

constexpr DWORD kDisconnectCommPort = PALMLINK_DISCONNECT_COMM_PORT;
constexpr DWORD kReconnectCommPort = PALMLINK_RECONNECT_COMM_PORT;
constexpr DWORD kAssignCommPortName = PALMLINK_ASSIGN_COMM_PORT_NAME;
constexpr DWORD kSetDevicePanelParameter = PALMLINK_SET_DEVICE_PANEL_PARAMETER;
constexpr DWORD kGetDevicePanelParameter = PALMLINK_GET_DEVICE_PANEL_PARAMETER;
constexpr DWORD kCreateDeviceInstance = PALMLINK_CREATE_DEVICE_INSTANCE;
constexpr DWORD kDeleteDeviceInstance = PALMLINK_DELETE_DEVICE_INSTANCE;
constexpr DWORD kGetConnectedCommPort = PALMLINK_GET_CONNECTED_COMM_PORT;
constexpr DWORD kQueryInstanceCount = PALMLINK_QUERY_INSTANCE_COUNT;
constexpr DWORD kEnumerateInstanceList = PALMLINK_ENUMERATE_INSTANCE_LIST;
constexpr DWORD kGetConnectCommPortNameLength = PALMLINK_GET_CONNECT_COMM_PORT_NAME_LENGTH;
constexpr DWORD kAddPnPDeviceInstance = PALMLINK_ADD_PNP_DEVICE_INSTANCE;
constexpr DWORD kRemovePnPDeviceInstance = PALMLINK_REMOVE_PNP_DEVICE_INSTANCE;
constexpr DWORD kSwapAxis = PALMLINK_SWAP_AXIS;
constexpr DWORD kEnable25Cal = PALMLINK_ENABLE_25_CAL;
constexpr DWORD kStopBlockingWait = PALMLINK_STOP_BLOCKING_WAIT;
constexpr DWORD kBlockingWaitTouchEvent = PALMLINK_BLOCKING_WAIT_TOUCH_EVENT;
constexpr DWORD kSetTouchMouseMode = PALMLINK_SET_TOUCH_MOUSE_MODE;
constexpr DWORD kGetTouchMouseMode = PALMLINK_GET_TOUCH_MOUSE_MODE;
constexpr DWORD kSetTouchLanguageId = PALMLINK_SET_TOUCH_LANGUAGE_ID;
constexpr DWORD kGetTouchLanguageId = PALMLINK_GET_TOUCH_LANGUAGE_ID;
constexpr DWORD kBeep = PALMLINK_BEEP;
constexpr DWORD kGetTouchFilterCoeff = PALMLINK_GET_TOUCH_FILTER_COEFF;
constexpr DWORD kGetTouchRotation = PALMLINK_GET_TOUCH_ROTATION;
constexpr DWORD kSetTouchRotation = PALMLINK_SET_TOUCH_ROTATION;
constexpr DWORD kSetMultiMonitor = PALMLINK_SET_MULTI_MONITOR;
constexpr DWORD kGetMultiMonitor = PALMLINK_GET_MULTI_MONITOR;
constexpr DWORD kSetMonitorRect = PALMLINK_SET_MONITOR_RECT;
constexpr DWORD kSetVirtualDesktopRect = PALMLINK_SET_VIRTUAL_DESKTOP_RECT;
constexpr DWORD kBlockingWaitTouchPoint = PALMLINK_BLOCKING_WAIT_TOUCH_POINT;
constexpr DWORD kStopBlockingWaitPoint = PALMLINK_STOP_BLOCKING_WAIT_POINT;
constexpr DWORD kReadMouseData = PALMLINK_READ_MOUSE_DATA;
constexpr DWORD kSetSoundInfo = PALMLINK_SET_SOUND_INFO;
constexpr DWORD kGetSoundInfo = PALMLINK_GET_SOUND_INFO;
constexpr DWORD kGetTouchBoundCoeff = PALMLINK_GET_TOUCH_BOUND_COEFF;

constexpr char kDeviceName[] = "Palmlink";
constexpr DWORD kPanelRecordSize = PALMLINK_PANEL_RECORD_SIZE;
constexpr DWORD kMouseRecordSize = PALMLINK_MOUSE_RECORD_SIZE;
}  // namespace palmlink

// One request as the driver received it.
struct PalmlinkRequest {
  DWORD code = 0;
  std::vector<uint8_t> input;
  DWORD outputSize = 0;
  bool overlapped = false;
};

// What the driver does with the requests of one code instead of answering them.
struct PalmlinkFault {
  enum class Kind {
    kFail,           // complete with `error`, no effect, no bytes
    kShortReply,     // apply the effect, but write and report only `bytes` reply bytes
    kReportBytes,    // apply the effect and write the reply, but report `bytes`
    kCompleteAtOnce  // touch waits: complete at once (success) instead of pending
  };
  Kind kind = Kind::kFail;
  DWORD bytes = 0;
  DWORD error = ERROR_GEN_FAILURE;
};

class PalmlinkDriver : public platform::Device {
 public:
  using PanelRecord = std::array<uint8_t, palmlink::kPanelRecordSize>;
  using MouseRecord = std::array<uint8_t, palmlink::kMouseRecordSize>;

  PalmlinkDriver();
  ~PalmlinkDriver() override;

  // Registers a new driver as "Palmlink"; null when the name is taken.
  static std::shared_ptr<PalmlinkDriver> Install();
  // Unregisters "Palmlink" (handles already open keep working).
  static void Uninstall();

  // ---- platform::Device ----
  DWORD Open(const platform::OpenParameters& parameters) override;
  void Close() override;
  void Submit(const platform::IoRequestPtr& request) override;

  // ---- opens of the control device ----
  int openCount() const;        // successful opens so far
  int openHandles() const;      // opens not closed yet
  platform::OpenParameters lastOpen() const;

  // ---- request log and faults ----
  std::vector<PalmlinkRequest> Log() const;
  void ClearLog();
  void SetFault(DWORD code, PalmlinkFault fault);
  void ClearFault(DWORD code);
  void ClearFaults();

  // ---- settings ----
  DWORD rotation() const;
  void setRotation(DWORD value);
  std::array<uint32_t, 3> mouseMode() const;
  void setMouseMode(const std::array<uint32_t, 3>& value);
  DWORD languageId() const;
  void setLanguageId(DWORD value);
  std::array<int32_t, 2> soundInfo() const;
  void setSoundInfo(const std::array<int32_t, 2>& value);
  std::array<int32_t, 8> filterCoefficients() const;
  void setFilterCoefficients(const std::array<int32_t, 8>& value);
  std::array<int32_t, 6> boundCoefficients() const;
  void setBoundCoefficients(const std::array<int32_t, 6>& value);
  DWORD multiMonitor() const;
  void setMultiMonitor(DWORD value);
  std::array<uint32_t, 5> monitorRect() const;
  std::array<uint32_t, 5> virtualDesktopRect() const;
  std::array<int32_t, 2> swapAxis() const;     // last SwapAxis pair
  std::array<int32_t, 2> enable25Cal() const;  // last Enable25Cal pair
  int beeps() const;

  // ---- panel records, per device index ----
  // A device never set answers a record of zeros with its index in front. The
  // core's tables have fixed sizes (palmlink_core.h); a set beyond them is dropped.
  PanelRecord panelRecord(int32_t device) const;
  void setPanelRecord(int32_t device, const PanelRecord& record);

  // ---- device instances ----
  std::vector<int32_t> instances() const;  // in order of creation
  std::string instanceName(int32_t instance) const;  // "" for PnP instances and unknown ones
  std::vector<uint8_t> instanceRecord(int32_t instance) const;  // the PnP record it was added with
  // Replies for codes the driver does not know (instance queries with a
  // caller's code): the bytes given, truncated to the caller's buffer.
  void setCustomReply(DWORD code, const std::vector<uint8_t>& reply);

  // ---- ports ----
  // Gives DEVICE the port NAME, as AssignCommPortName does. With HOLD the driver
  // keeps "\\.\NAME" open without sharing while connected, like a driver that
  // owns its controller.
  void assignPort(int32_t device, const std::string& name, bool hold);
  void setPortHolding(int32_t device, bool hold);
  std::string portName(int32_t device) const;  // "" when none
  bool holdsPort(int32_t device) const;         // the driver has the port open now
  bool connected(int32_t device) const;         // not disconnected (or reconnected since)
  int disconnects(int32_t device) const;
  int reconnects(int32_t device) const;

  // ---- touch waits ----
  // Completes every pending wait of that kind (success); returns how many.
  int InjectTouchEvent();
  int InjectTouchPoint();
  int pendingTouchEventWaits() const;
  int pendingTouchPointWaits() const;

  // ---- mouse data ----
  // False when the queue is full (PALMLINK_MAX_MOUSE_RECORDS).
  bool PushMouseData(const MouseRecord& record);
  size_t queuedMouseData() const;

 private:
  void QueueWait(const platform::IoRequestPtr& request);
  int CompleteWaits(DWORD code, DWORD error);
  // Port hand-over: opens or closes the held port to match the port's record.
  // Called without mutex_ held; portMutex_ serialises the opens and closes.
  void SyncPort(int32_t device);
  void ReleaseAllPorts();
  const PalmlinkPort* FindPort(int32_t device) const;  // with mutex_ held

  mutable std::mutex mutex_;
  std::mutex portMutex_;

  int openCount_ = 0;
  int openHandles_ = 0;
  platform::OpenParameters lastOpen_;
  static constexpr size_t kLogCapacity = 4096;  // the most recent requests
  BoundedLog<PalmlinkRequest> log_{kLogCapacity};
  std::unique_ptr<PalmlinkCore> core_;

  std::vector<platform::IoRequestPtr> touchEventWaits_;
  std::vector<platform::IoRequestPtr> touchPointWaits_;
  std::vector<MouseRecord> mouseData_;
};

// Installs a driver for the life of the object.
class ScopedPalmlinkDriver {
 public:
  ScopedPalmlinkDriver() : driver_(PalmlinkDriver::Install()) {}
  ~ScopedPalmlinkDriver() {
    if (driver_) PalmlinkDriver::Uninstall();
  }
  ScopedPalmlinkDriver(const ScopedPalmlinkDriver&) = delete;
  ScopedPalmlinkDriver& operator=(const ScopedPalmlinkDriver&) = delete;

  bool installed() const { return driver_ != nullptr; }
  PalmlinkDriver& operator*() const { return *driver_; }
  PalmlinkDriver* operator->() const { return driver_.get(); }
  const std::shared_ptr<PalmlinkDriver>& get() const { return driver_; }

 private:
  std::shared_ptr<PalmlinkDriver> driver_;
};

}  // namespace vx::testbed
