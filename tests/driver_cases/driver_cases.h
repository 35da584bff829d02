// Expected behaviour of the simulated touch driver, as one table of cases that
// runs against both simulated drivers: the in-process one on Linux and the
// kernel-mode one under Wine. Each case starts on a freshly reset driver and is
// a list of steps: requests with their input, reply capacity, expected outcome
// and reply bytes, and test controls (faults, injected touches, mouse data).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Win32Api.h"

namespace vx::driver_cases {

using Bytes = std::vector<uint8_t>;

// CTL_CODE shifts the device type left by 16 and the function by 2. The buffered method and
// any-access values are both 0 and add nothing, so Code(0x126) is 0x80000498. The failure traces
// print codes in that form.
constexpr uint32_t Code(uint32_t function) { return CTL_CODE(0x8000u, function, METHOD_BUFFERED, FILE_ANY_ACCESS); }

// Win32 errors as a request's caller sees them.
constexpr uint32_t kOk = 0;
constexpr uint32_t kInvalidFunction = 1;
constexpr uint32_t kFileNotFound = 2;
// Requests expect this while a kFail fault is armed for their code.
constexpr uint32_t kGenFailure = 31;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kInsufficientBuffer = 122;
// A wait ended by its stop request reports this, while one ended by a touch reports kOk. The wait
// cases tell the two endings apart by this value alone.
constexpr uint32_t kOperationAborted = 995;

// RunCase switches on this, and the op decides how the fields of a Step are read. `bytes` in
// particular is an expected value for some ops and a fault setting for others.
enum class Op {
  kRequest,         // synchronous request: code, input, outputSize -> error, bytes, reply
  kStartWait,       // overlapped wait request on `code`, expected to stay pending
  kWaitDone,        // the wait on `code` completes within 2 s with `error`
  kWaitPending,     // the wait on `code` is still pending
  kFail,            // fault: requests of `code` fail (generic failure)
  kShortReply,      // fault: at most `bytes` reply bytes
  kReportBytes,     // fault: report `bytes` as the byte count
  kCompleteAtOnce,  // fault: the wait on `code` completes at once
  kInjectEvent,     // injected touch event: `bytes` pending waits completed
  kInjectPoint,     // injected touch point: `bytes` pending waits completed
  kPushMouse,       // `input` queued as mouse data records
  kCustomReply,     // requests of `code` answer `input`
};

// One flat record serves every op, and the fields an op does not use keep their defaults. Req,
// Fails, Control and WaitDone fill it in, so the table need not spell out unused fields.
struct Step {
  Op op = Op::kRequest;
  uint32_t code = 0;
  // Request input for kRequest, queued records for kPushMouse, and the answer to give for
  // kCustomReply.
  Bytes input;
  // The capacity told to the driver. With 0 the request passes a null output pointer.
  uint32_t outputSize = 0;
  // For a request, any value but kOk means that the call must fail with exactly this error;
  // `bytes` and `reply` are then not compared.
  uint32_t error = kOk;
  uint32_t bytes = 0;  // byte count reported (requests), fault bytes, waits completed
  // It may not be longer than outputSize, which RunRequest asserts before comparing.
  Bytes reply;         // the reply's first bytes; empty: not compared
};

// The steps of a case share one driver's state, so their order matters: a later step may read back
// what an earlier one set. The name also becomes part of the gtest test name, so it has to be
// unique and made of letters, digits and underscores.
struct Case {
  const char* name;
  std::vector<Step> steps;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Case. With it
// a parameter is printed by name and not as a dump of its bytes.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// ---- building bytes ----

inline Bytes U32(std::initializer_list<uint32_t> values) {
  // Each value is laid out least significant byte first, whatever the host: 0x0409 becomes 09 04
  // 00 00.
  Bytes bytes;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return bytes;
}
// The terminating zero is optional so that cases can also send unterminated text. "COM5" with it
// is 5 bytes, the length that the accepted kAssign record carries in its second number.
inline Bytes Text(const std::string& text, bool nul) {
  Bytes bytes(text.begin(), text.end());
  if (nul) bytes.push_back(0);
  return bytes;
}
// Joins the parts in order with no padding, so the sizes add up: U32({4}) and Zeros(296) make a
// full 300-byte panel record.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
inline Bytes Zeros(size_t n) { return Bytes(n, 0); }
// A panel record of DEVICE with MARK in every byte after the index.
inline Bytes Panel(uint32_t device, uint8_t mark) {
  // Panel(3, 0x5A) is 03 00 00 00 on a little-endian host, then 296 bytes of 0x5A. Two marks for
  // one device show whether a second set replaces the first.
  Bytes record(300, mark);
  std::memcpy(record.data(), &device, 4);
  return record;
}

// ---- steps ----

inline Step Req(uint32_t code, Bytes input, uint32_t outputSize, uint32_t bytes, Bytes reply = {}) {
  // `op` and `error` keep their defaults, so this is a request expected to succeed. `bytes` is the
  // count the driver must report, which may be less than outputSize: kGetSound with room for 16
  // reports 8.
  Step s;
  s.code = code;
  s.input = std::move(input);
  s.outputSize = outputSize;
  s.bytes = bytes;
  s.reply = std::move(reply);
  return s;
}
// The zero passed as the byte count is only a filler, since RunRequest returns before looking at
// the count when an error is expected.
inline Step Fails(uint32_t code, Bytes input, uint32_t outputSize, uint32_t error) {
  Step s = Req(code, std::move(input), outputSize, 0);
  s.error = error;
  return s;
}
// The parameters are not in the order of Step's fields: `input` comes last, because few controls
// need it. Injections pass 0 as the code and the expected number of completed waits as `bytes`.
inline Step Control(Op op, uint32_t code, uint32_t bytes = 0, Bytes input = {}) {
  Step s;
  s.op = op;
  s.code = code;
  s.bytes = bytes;
  s.input = std::move(input);
  return s;
}
// `error` is the result of the wait itself, not of the request or touch that ended it.
inline Step WaitDone(uint32_t code, uint32_t error) {
  Step s = Control(Op::kWaitDone, code);
  s.error = error;
  return s;
}

// The driver's codes.
constexpr uint32_t kDisconnect = Code(0x100), kReconnect = Code(0x101), kAssign = Code(0x102);
constexpr uint32_t kSetPanel = Code(0x103), kGetPanel = Code(0x104);
constexpr uint32_t kCreateInstance = Code(0x107), kDeleteInstance = Code(0x108);
constexpr uint32_t kConnectedPort = Code(0x109), kInstanceCount = Code(0x10C), kInstanceList = Code(0x10D);
constexpr uint32_t kPortNameLength = Code(0x110), kAddPnP = Code(0x111), kRemovePnP = Code(0x112);
constexpr uint32_t kSwapAxis = Code(0x115), kEnable25Cal = Code(0x116), kStopWait = Code(0x117);
// Each wait has a stop request of its own: kStopWait ends kWaitEvent, and kStopWaitPoint ends
// kWaitPoint.
constexpr uint32_t kWaitEvent = Code(0x119), kSetMouseMode = Code(0x120), kGetMouseMode = Code(0x121);
constexpr uint32_t kSetLanguage = Code(0x122), kGetLanguage = Code(0x123), kBeep = Code(0x124);
constexpr uint32_t kGetFilter = Code(0x125), kGetRotation = Code(0x126), kSetRotation = Code(0x127);
constexpr uint32_t kSetMultiMonitor = Code(0x128), kGetMultiMonitor = Code(0x129);
constexpr uint32_t kSetMonitorRect = Code(0x130), kSetDesktopRect = Code(0x131);
constexpr uint32_t kWaitPoint = Code(0x133), kStopWaitPoint = Code(0x134), kReadMouse = Code(0x135);
constexpr uint32_t kSetSound = Code(0x136), kGetSound = Code(0x137), kGetBound = Code(0x139);

// The table is built once, on the first call, and the reference stays valid until the program
// exits. Expected values follow from the earlier steps of the same case. In DeviceInstances, for
// example, numbers 1, 2 and 3 are given out and 1 and 3 are removed, yet the next instance must be
// 4: a freed number is not used again.
inline const std::vector<Case>& Cases() {
  // Eight numbers make 32 bytes. A buffer of 31 is therefore one byte short and must be refused,
  // whereas the short-reply fault with 31 must let the request succeed with the last byte missing.
  static const Bytes kFilterDefaults = U32({4, 4, 4, 12, 36, 1, 256, 1});
  // Three records of 6 bytes, all different so that a misplaced one shows. Asking for 2 yields
  // bytes 1 to 12. A 5-byte buffer then gets nothing and must use nothing up, since the next read
  // still returns 13 to 18.
  static const Bytes kMouse = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  static const std::vector<Case> cases = {
      {"DefaultSettings",
       {Req(kGetRotation, {}, 4, 4, U32({0})), Req(kGetLanguage, {}, 4, 4, U32({0x0409})),
        Req(kGetMouseMode, {}, 12, 12, Zeros(12)), Req(kGetFilter, {}, 32, 32, kFilterDefaults),
        Req(kGetBound, {}, 24, 24, U32({100, 100, 100, 100, 0, 0})), Req(kGetSound, {}, 8, 8, U32({500, 50})),
        Req(kGetMultiMonitor, {}, 4, 4, U32({0}))}},
      {"SettingsAreReadBackAsSet",
       {Req(kSetRotation, U32({7}), 0, 0), Req(kGetRotation, {}, 4, 4, U32({7})),
        Req(kSetLanguage, U32({0x0411}), 0, 0), Req(kGetLanguage, {}, 4, 4, U32({0x0411})),
        Req(kSetMouseMode, U32({1, 2, 3}), 0, 0), Req(kGetMouseMode, {}, 12, 12, U32({1, 2, 3})),
        Req(kSetMultiMonitor, U32({2}), 0, 0), Req(kGetMultiMonitor, {}, 4, 4, U32({2})),
        Req(kSetSound, U32({300, 20}), 0, 0), Req(kGetSound, {}, 8, 8, U32({300, 20})),
        Req(kSwapAxis, U32({1, 0}), 0, 0), Req(kEnable25Cal, U32({0, 1}), 0, 0),
        Req(kSetMonitorRect, U32({1, 2, 3, 4, 5}), 0, 0), Req(kSetDesktopRect, U32({6, 7, 8, 9, 10}), 0, 0),
        Req(kBeep, {}, 0, 0)}},
      {"SetRequestsWantTheirExactSize",
       {Fails(kSetRotation, Zeros(3), 0, kInvalidParameter), Fails(kSwapAxis, Zeros(4), 0, kInvalidParameter),
        Fails(kSetMouseMode, Zeros(16), 0, kInvalidParameter),
        Fails(kSetMonitorRect, Zeros(16), 0, kInvalidParameter),
        Fails(kSetSound, Zeros(12), 0, kInvalidParameter), Fails(kStopWait, {}, 0, kInvalidParameter),
        Fails(kSetPanel, Zeros(299), 0, kInvalidParameter), Req(kGetRotation, {}, 4, 4, U32({0}))}},
      {"RepliesMustFitTheBuffer",
       {Fails(kGetRotation, {}, 2, kInsufficientBuffer), Fails(kGetFilter, {}, 31, kInsufficientBuffer),
        Fails(kGetPanel, U32({0}), 299, kInsufficientBuffer), Req(kGetSound, {}, 16, 8, U32({500, 50}))}},
      {"PanelRecordsPerDevice",
       {Req(kGetPanel, U32({3}), 300, 300, Cat({U32({3}), Zeros(296)})),
        Req(kSetPanel, Panel(3, 0x5A), 0, 300), Req(kGetPanel, U32({3}), 300, 300, Panel(3, 0x5A)),
        Req(kGetPanel, Cat({U32({4}), Zeros(296)}), 300, 300, Cat({U32({4}), Zeros(296)})),
        Req(kSetPanel, Panel(3, 0x11), 0, 300), Req(kGetPanel, U32({3}), 300, 300, Panel(3, 0x11))}},
      {"PortNames",
       {Fails(kPortNameLength, U32({0}), 4, kFileNotFound),
        Req(kAssign, Cat({U32({0, 5}), Text("COM5", true), Zeros(4)}), 0, 0),
        Req(kPortNameLength, U32({0}), 4, 4, U32({4})), Req(kConnectedPort, U32({0}), 16, 4, Text("COM5", false)),
        Req(kConnectedPort, U32({0}), 2, 2, Text("CO", false)), Fails(kConnectedPort, U32({1}), 16, kFileNotFound),
        Fails(kAssign, Cat({U32({0, 6}), Text("COM5", true), Zeros(4)}), 0, kInvalidParameter),
        Fails(kAssign, Cat({U32({0, 5}), Text("COM55", false), Zeros(4)}), 0, kInvalidParameter),
        Req(kDisconnect, U32({0}), 0, 0), Req(kReconnect, U32({0}), 0, 0),
        Fails(kDisconnect, Zeros(8), 0, kInvalidParameter), Req(kPortNameLength, U32({0}), 4, 4, U32({4}))}},
      {"DeviceInstances",
       {Req(kCreateInstance, Text("TOUCH", true), 4, 4, U32({1})),
        Req(kCreateInstance, Text("PEN", true), 4, 4, U32({2})),
        Req(kAddPnP, Bytes{9, 8, 7, 6, 5, 4, 3, 2}, 4, 4, U32({3})), Req(kInstanceCount, {}, 4, 4, U32({3})),
        Req(kInstanceList, {}, 16, 12, U32({1, 2, 3})), Req(kInstanceList, {}, 6, 4, U32({1})),
        Req(kDeleteInstance, U32({1}), 0, 0), Fails(kDeleteInstance, U32({1}), 0, kFileNotFound),
        Req(kRemovePnP, U32({3}), 0, 0), Req(kInstanceList, {}, 16, 4, U32({2})),
        Req(kCreateInstance, Text("ARM", true), 4, 4, U32({4})), Req(kInstanceCount, {}, 4, 4, U32({2})),
        Fails(kCreateInstance, Text("NONUL", false), 4, kInvalidParameter),
        Fails(kAddPnP, {}, 4, kInvalidParameter),
        // No instance is made whose number cannot be handed back.
        Fails(kCreateInstance, Text("TINY", true), 2, kInsufficientBuffer),
        Fails(kAddPnP, Bytes{1, 2}, 0, kInsufficientBuffer), Req(kInstanceCount, {}, 4, 4, U32({2}))}},
      {"UnknownCodesFail",
       {Fails(Code(0x105), {}, 4, kInvalidFunction), Fails(Code(0x138), U32({1}), 0, kInvalidFunction),
        Fails(Code(0x13A), {}, 0, kInvalidFunction)}},
      {"MouseDataInBatches",
       {Req(kReadMouse, U32({10}), 60, 0), Control(Op::kPushMouse, 0, 0, kMouse),
        Req(kReadMouse, U32({2}), 60, 12, Bytes(kMouse.begin(), kMouse.begin() + 12)),
        Req(kReadMouse, U32({10}), 5, 0), Req(kReadMouse, U32({10}), 60, 6, Bytes(kMouse.begin() + 12, kMouse.end())),
        Req(kReadMouse, U32({0}), 0, 0), Fails(kReadMouse, {}, 60, kInvalidParameter)}},
      {"FaultsShapeTheAnswer",
       {Control(Op::kFail, kGetRotation), Fails(kGetRotation, {}, 4, kGenFailure),
        Control(Op::kFail, kSetRotation), Fails(kSetRotation, U32({2}), 0, kGenFailure),
        Control(Op::kShortReply, kGetFilter, 31),
        Req(kGetFilter, {}, 32, 31, Bytes(kFilterDefaults.begin(), kFilterDefaults.begin() + 31)),
        Control(Op::kReportBytes, kSetPanel, 299), Req(kSetPanel, Panel(1, 0x22), 0, 299),
        Req(kGetPanel, U32({1}), 300, 300, Panel(1, 0x22)), Control(Op::kReportBytes, kCreateInstance, 3),
        Req(kCreateInstance, Text("TOUCH", true), 4, 3, Bytes{1, 0, 0}), Control(Op::kReportBytes, kSetMonitorRect, 20),
        Req(kSetMonitorRect, U32({1, 2, 3, 4, 5}), 0, 20)}},
      {"CustomReplies",
       {Fails(Code(0x10E), {}, 4, kInvalidFunction), Control(Op::kCustomReply, Code(0x10E), 0, U32({5})),
        Req(Code(0x10E), {}, 4, 4, U32({5})), Req(Code(0x10E), {}, 2, 2, Bytes{5, 0}),
        Control(Op::kCustomReply, kGetRotation, 0, Bytes{9}), Req(kGetRotation, {}, 4, 1, Bytes{9})}},
      {"WaitsEndedByStopsAndTouches",
       {Control(Op::kInjectEvent, 0, 0), Control(Op::kStartWait, kWaitEvent), Control(Op::kStartWait, kWaitPoint),
        Req(kStopWait, U32({0}), 0, 0), WaitDone(kWaitEvent, kOperationAborted),
        Control(Op::kWaitPending, kWaitPoint), Control(Op::kInjectPoint, 0, 1), WaitDone(kWaitPoint, kOk),
        Control(Op::kStartWait, kWaitEvent), Control(Op::kInjectEvent, 0, 1), WaitDone(kWaitEvent, kOk),
        Control(Op::kStartWait, kWaitPoint), Req(kStopWaitPoint, U32({0}), 0, 0),
        WaitDone(kWaitPoint, kOperationAborted), Control(Op::kInjectPoint, 0, 0)}},
      {"WaitFaults",
       {Control(Op::kCompleteAtOnce, kWaitEvent), Control(Op::kStartWait, kWaitEvent), WaitDone(kWaitEvent, kOk),
        Control(Op::kFail, kWaitPoint), Control(Op::kStartWait, kWaitPoint), WaitDone(kWaitPoint, kGenFailure)}},
  };
  return cases;
}

// ---- running ----

// What the runner needs of a driver besides its requests.
class DriverUnderTest {
 public:
  virtual ~DriverUnderTest() = default;
  // Must also end waits still in flight, because RunCase calls it after the steps as well as
  // before them. It may replace the handle, so callers fetch handle() afresh instead of keeping a
  // copy.
  virtual void Reset() = 0;
  // Arms FAULT (one of the fault ops) for CODE.
  virtual void SetFault(Op fault, uint32_t code, uint32_t bytes) = 0;
  // Completes the pending waits of a kind; returns how many.
  virtual int InjectTouchEvent() = 0;
  virtual int InjectTouchPoint() = 0;
  // The records lie back to back in one buffer, and the implementation splits them.
  virtual void PushMouseData(const Bytes& records) = 0;
  // The reply also applies to a code that the driver would otherwise refuse or answer itself. It
  // is cut to the caller's capacity: 4 bytes into a buffer of 2 succeed with a count of 2.
  virtual void SetCustomReply(uint32_t code, const Bytes& reply) = 0;
  // A handle on the driver's control device, opened for overlapped I/O.
  virtual HANDLE handle() = 0;
};

// One overlapped wait in flight.
struct Wait {
  // The driver keeps this address while the request is pending, so the record must neither move
  // nor go away before completion.
  OVERLAPPED overlapped{};
  DWORD bytes = 0;
  // Set by kStartWait and cleared by kWaitDone, so a second kWaitDone needs a new start before it.
  bool issued = false;
  bool pending = false;   // else completed at once with `error`
  // Holds ERROR_IO_PENDING for a pending wait, whose final result comes from GetOverlappedResult
  // instead.
  DWORD error = 0;
};

// The index counts from 0 within the case. For step 3 on kGetRotation the text is "step 3, code
// 0x80000498".
inline std::string Describe(size_t index, const Step& step) {
  char text[64];
  std::snprintf(text, sizeof text, "step %zu, code 0x%08X", index, static_cast<unsigned>(step.code));
  return text;
}

inline void RunRequest(HANDLE handle, const Step& step) {
  // A copy, because the step is const and DeviceIoControl takes a pointer to non-const input.
  Bytes input = step.input;
  Bytes output(step.outputSize + 16, 0xEE);  // room to see bytes written beyond the capacity
  // Starts at a value no case expects, so a successful call that leaves the count unset fails the
  // comparison.
  DWORD returned = 0xFFFF;
  // Synchronous, as the library issues every request but the waits: the driver
  // completes it at once.
  SetLastError(0);
  const BOOL ok = DeviceIoControl(handle, step.code, input.empty() ? nullptr : input.data(),
                                  static_cast<DWORD>(input.size()), step.outputSize != 0 ? output.data() : nullptr,
                                  step.outputSize, &returned, nullptr);
  // Read straight after the call, before another API call can overwrite it.
  const DWORD error = ok ? 0 : GetLastError();
  if (step.error != kOk) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, step.error);
    return;
  }
  // A failed ASSERT returns from this function only; RunCase notices it through HasFatalFailure.
  ASSERT_TRUE(ok) << "error " << error;
  EXPECT_EQ(returned, step.bytes);
  if (!step.reply.empty()) {
    // Keeps the comparison inside the capacity; beyond it lie the filler bytes.
    ASSERT_LE(step.reply.size(), step.outputSize);
    EXPECT_EQ(Bytes(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(step.reply.size())), step.reply);
  }
  // The driver was told outputSize only, so the 16 bytes after it must still hold 0xEE.
  for (size_t i = step.outputSize; i < output.size(); ++i) EXPECT_EQ(output[i], 0xEE) << "written past the buffer";
}

inline void RunCase(DriverUnderTest& driver, const Case& c) {
  driver.Reset();
  // Keyed by code, so a case has at most one wait in flight for each code. Map nodes do not move
  // when others are added, which the OVERLAPPED inside each Wait depends on.
  std::map<uint32_t, Wait> waits;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    SCOPED_TRACE(Describe(i, step));
    switch (step.op) {
      case Op::kRequest:
        RunRequest(driver.handle(), step);
        break;
      case Op::kStartWait: {
        Wait& wait = waits[step.code];
        // The event is made on the first start for a code and used again by later ones.
        // WaitsEndedByStopsAndTouches starts each wait twice.
        if (wait.overlapped.hEvent == nullptr) wait.overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // A manual-reset event stays signalled after a completion, so it is cleared to make a
        // later signal belong to this round.
        ResetEvent(wait.overlapped.hEvent);
        BOOL ok = DeviceIoControl(driver.handle(), step.code, nullptr, 0, nullptr, 0, &wait.bytes, &wait.overlapped);
        wait.error = ok ? 0 : GetLastError();
        // A FALSE return with ERROR_IO_PENDING is the normal start of a wait. Success gives 0 and
        // a kFail fault gives 31; neither is pending, and kWaitDone compares that error directly.
        wait.pending = wait.error == ERROR_IO_PENDING;
        wait.issued = true;
        break;
      }
      case Op::kWaitDone: {
        Wait& wait = waits[step.code];
        ASSERT_TRUE(wait.issued);
        wait.issued = false;
        if (!wait.pending) {
          EXPECT_EQ(wait.error, step.error) << "completed at once";
          break;
        }
        ASSERT_EQ(WaitForSingleObject(wait.overlapped.hEvent, 2000), WAIT_OBJECT_0) << "wait not completed";
        DWORD bytes = 0;
        // FALSE means do not wait: the event has already shown that the request is complete.
        BOOL ok = GetOverlappedResult(driver.handle(), &wait.overlapped, &bytes, FALSE);
        EXPECT_EQ(ok ? 0u : GetLastError(), step.error);
        break;
      }
      case Op::kWaitPending: {
        Wait& wait = waits[step.code];
        ASSERT_TRUE(wait.issued && wait.pending);
        // Running into the timeout is the expected result, so each such step takes about 50 ms.
        EXPECT_EQ(WaitForSingleObject(wait.overlapped.hEvent, 50), static_cast<DWORD>(WAIT_TIMEOUT));
        break;
      }
      case Op::kFail:
      case Op::kShortReply:
      case Op::kReportBytes:
      case Op::kCompleteAtOnce:
        driver.SetFault(step.op, step.code, step.bytes);
        break;
      case Op::kInjectEvent:
        // Zero is a valid expectation: an injection with no wait pending must complete nothing.
        EXPECT_EQ(driver.InjectTouchEvent(), static_cast<int>(step.bytes));
        break;
      case Op::kInjectPoint:
        EXPECT_EQ(driver.InjectTouchPoint(), static_cast<int>(step.bytes));
        break;
      case Op::kPushMouse:
        driver.PushMouseData(step.input);
        break;
      case Op::kCustomReply:
        driver.SetCustomReply(step.code, step.input);
        break;
    }
    // Later steps build on earlier ones, so the case stops here, but still goes through the reset
    // and the closing of the events below.
    if (::testing::Test::HasFatalFailure()) break;
  }
  // Waits still in flight end with the driver's reset, before their records go.
  driver.Reset();
  for (auto& entry : waits) {
    Wait& wait = entry.second;
    // A wait that completed at once, or was consumed by kWaitDone, has nothing left to cancel.
    if (wait.issued && wait.pending) {
      CancelIo(driver.handle());
      WaitForSingleObject(wait.overlapped.hEvent, 2000);
    }
    // Closed last, since the wait above still uses the event.
    if (wait.overlapped.hEvent != nullptr) CloseHandle(wait.overlapped.hEvent);
  }
}

}  // namespace vx::driver_cases
