// The simulated touch driver: a device of the platform's namespace registered as
// "Palmlink", answering every control code of the driver with its driver-side
// effect. Tests and tools install it, drive it (inject touches, push mouse
// data, assign ports), read back what it was sent and arm faults per code.
//
// All requests complete at once except the two touch waits, which stay pending
// until the matching stop request, an injected touch, or cancellation. Every
// member is thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device.h"
#include "win32/types.h"

namespace vx::testbed {

// The driver's control codes: CTL_CODE(0x8000, function, METHOD_BUFFERED, FILE_ANY_ACCESS).
namespace palmlink {
constexpr DWORD Code(DWORD function) { return 0x80000000u | (function << 2); }

constexpr DWORD kDisconnectCommPort = Code(0x100);
constexpr DWORD kReconnectCommPort = Code(0x101);
constexpr DWORD kAssignCommPortName = Code(0x102);
constexpr DWORD kSetDevicePanelParameter = Code(0x103);
constexpr DWORD kGetDevicePanelParameter = Code(0x104);
constexpr DWORD kCreateDeviceInstance = Code(0x107);
constexpr DWORD kDeleteDeviceInstance = Code(0x108);
constexpr DWORD kGetConnectedCommPort = Code(0x109);
constexpr DWORD kQueryInstanceCount = Code(0x10C);  // reply: number of device instances (4 bytes)
constexpr DWORD kEnumerateInstanceList = Code(0x10D);  // reply: the instance numbers, 4 bytes each
constexpr DWORD kGetConnectCommPortNameLength = Code(0x110);
constexpr DWORD kAddPnPDeviceInstance = Code(0x111);
constexpr DWORD kRemovePnPDeviceInstance = Code(0x112);
constexpr DWORD kSwapAxis = Code(0x115);
constexpr DWORD kEnable25Cal = Code(0x116);
constexpr DWORD kStopBlockingWait = Code(0x117);
constexpr DWORD kBlockingWaitTouchEvent = Code(0x119);
constexpr DWORD kSetTouchMouseMode = Code(0x120);
constexpr DWORD kGetTouchMouseMode = Code(0x121);
constexpr DWORD kSetTouchLanguageId = Code(0x122);
constexpr DWORD kGetTouchLanguageId = Code(0x123);
constexpr DWORD kBeep = Code(0x124);
constexpr DWORD kGetTouchFilterCoeff = Code(0x125);
constexpr DWORD kGetTouchRotation = Code(0x126);
constexpr DWORD kSetTouchRotation = Code(0x127);
constexpr DWORD kSetMultiMonitor = Code(0x128);
constexpr DWORD kGetMultiMonitor = Code(0x129);
constexpr DWORD kSetMonitorRect = Code(0x130);
constexpr DWORD kSetVirtualDesktopRect = Code(0x131);
constexpr DWORD kBlockingWaitTouchPoint = Code(0x133);
constexpr DWORD kStopBlockingWaitPoint = Code(0x134);
constexpr DWORD kReadMouseData = Code(0x135);
constexpr DWORD kSetSoundInfo = Code(0x136);
constexpr DWORD kGetSoundInfo = Code(0x137);
constexpr DWORD kGetTouchBoundCoeff = Code(0x139);

constexpr char kDeviceName[] = "Palmlink";
constexpr DWORD kPanelRecordSize = 300;
constexpr DWORD kMouseRecordSize = 6;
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
  // A device never set answers a record of zeros with its index in front.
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
  void PushMouseData(const MouseRecord& record);
  size_t queuedMouseData() const;

 private:
  struct Port {
    std::string name;
    bool hold = false;
    bool connected = true;
    HANDLE handle = nullptr;
    int disconnects = 0;
    int reconnects = 0;
  };
  struct Instance {
    int32_t number;
    std::string name;
    std::vector<uint8_t> pnpRecord;
  };
  // The driver's answer to one request, before faults shape it.
  struct Answer {
    DWORD error = ERROR_SUCCESS;
    std::vector<uint8_t> reply;  // bytes to write into the output buffer
    DWORD reported = 0;          // byte count to report (reply size unless set otherwise)
    bool reportedSet = false;
  };

  template <class T>
  T Read(const T& member) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return member;
  }
  template <class T>
  void Write(T& member, const T& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    member = value;
  }

  Answer Handle(DWORD code, const std::vector<uint8_t>& input, DWORD outputSize);
  void QueueWait(const platform::IoRequestPtr& request);
  int CompleteWaits(DWORD code, DWORD error);
  // Port hand-over: opens or closes the held port to match the port's state.
  // Called without mutex_ held; portMutex_ serialises the opens and closes.
  void SyncPort(int32_t device);
  void ReleaseAllPorts();

  mutable std::mutex mutex_;
  std::mutex portMutex_;

  int openCount_ = 0;
  int openHandles_ = 0;
  platform::OpenParameters lastOpen_;
  std::vector<PalmlinkRequest> log_;
  std::map<DWORD, PalmlinkFault> faults_;

  DWORD rotation_ = 0;
  std::array<uint32_t, 3> mouseMode_{};
  DWORD languageId_ = 0x0409;
  std::array<int32_t, 2> soundInfo_{{500, 50}};
  std::array<int32_t, 8> filter_{{4, 4, 4, 12, 36, 1, 256, 1}};
  std::array<int32_t, 6> bound_{{100, 100, 100, 100, 0, 0}};
  DWORD multiMonitor_ = 0;
  std::array<uint32_t, 5> monitorRect_{};
  std::array<uint32_t, 5> virtualDesktopRect_{};
  std::array<int32_t, 2> swapAxis_{};
  std::array<int32_t, 2> enable25Cal_{};
  int beeps_ = 0;

  std::map<int32_t, PanelRecord> panels_;
  std::vector<Instance> instances_;
  int32_t nextInstance_ = 1;
  std::map<DWORD, std::vector<uint8_t>> customReplies_;
  std::map<int32_t, Port> ports_;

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
