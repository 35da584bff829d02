// How each export turns a request the driver fails, a short reply or another
// byte count into its result.
#include <functional>

#include "driver_test_support.h"

namespace {

using vx::driver_test::OpenDriver;
using vx::testbed::PalmlinkDriver;
using vx::testbed::PalmlinkFault;
namespace code = vx::testbed::palmlink;

using Kind = PalmlinkFault::Kind;

// Installs one fault per case in the simulated driver, calls the matching export and compares its
// result and the caller's buffer with what that export makes of the fault. Three small builders
// describe the faults: a failed request, a reply cut to a number of bytes, and a byte count other
// than the real one. The table test gives each case a new driver with known settings, and expects
// exactly one request in its log. Port names have a separate test, since there the question is
// where the text ends.
PalmlinkFault Fail() { return {Kind::kFail, 0, ERROR_GEN_FAILURE}; }
// The number is how many bytes of the reply arrive. Short(4) on the twelve-byte mouse mode
// delivers the first value and leaves out the other two.
PalmlinkFault Short(DWORD bytes) { return {Kind::kShortReply, bytes, 0}; }
// Changes the count the export is told. CreateDeviceInstance gives -1 when told 2, and
// SetMultiMonitor hands the count 4 straight back as its result.
PalmlinkFault Report(DWORD bytes) { return {Kind::kReportBytes, bytes, 0}; }

// Not zero on purpose: cases that expect 0 in the buffer would otherwise pass without the export
// having written it.
constexpr uint8_t kFill = 0xA5;

struct FaultCase {
  const char* name;
  // Must be the code the export in this case really sends, because the fault is set for that code.
  DWORD code;
  PalmlinkFault fault;
  std::function<int(uint8_t* buffer)> call;  // buffer: 300 bytes filled with kFill
  int result;
  // Looks at the buffer after the call. Left empty where the result is the only thing the case
  // pins down.
  std::function<void(const uint8_t* buffer)> check;  // may be empty
};

// Shared by the short and the failed filter request: a reply of 31 of the 32 bytes is dropped as a
// whole, and the defaults take its place.
void ExpectFilterDefaults(const uint8_t* b) {
  FilterCoefficients f;
  std::memcpy(&f, b, sizeof f);
  // The order is that of the eight four-byte fields in the record; the last 1 is the field at
  // offset 28.
  const int32_t expected[8] = {4, 4, 4, 12, 36, 1, 256, 1};
  EXPECT_EQ(0, std::memcmp(&f, expected, sizeof expected));
}

// Reads the four-byte value at an index counted in values, not bytes: index 2 starts at byte 8.
// The copy avoids reading the byte buffer through an int pointer.
int32_t Int(const uint8_t* b, size_t index) {
  int32_t value;
  std::memcpy(&value, b + 4 * index, 4);
  return value;
}

// Results differ widely between exports for the same kind of fault: a failed request gives -1 from
// CreateDeviceInstance, 0 from GetMultiMonitor and 1 from SwapAxis. A 1 therefore does not always
// mean that the driver did the work, and callers may depend on each of these values.
const FaultCase kCases[] = {
    {"CreateDeviceInstance fails", code::kCreateDeviceInstance, Fail(),
     [](uint8_t*) { return CreateDeviceInstance("X"); }, -1, {}},
    {"CreateDeviceInstance reports 2", code::kCreateDeviceInstance, Report(2),
     [](uint8_t*) { return CreateDeviceInstance("X"); }, -1, {}},
    {"GetConnectCommPortNameLength fails", code::kGetConnectCommPortNameLength, Fail(),
     [](uint8_t*) { return GetConnectCommPortNameLength(2); }, -1, {}},
    {"QueryNumbersOfInstances short", code::kQueryInstanceCount, Short(2),
     [](uint8_t*) { return QueryNumbersOfInstances(code::kQueryInstanceCount); }, 0, {}},
    {"QueryNumbersOfInstances fails", code::kQueryInstanceCount, Fail(),
     [](uint8_t*) { return QueryNumbersOfInstances(code::kQueryInstanceCount); }, 0, {}},
    {"EnumerateInstances fails", code::kEnumerateInstanceList, Fail(),
     [](uint8_t* b) { return EnumerateInstances(b, 16, code::kEnumerateInstanceList); }, 0, {}},
    {"GetDevicePanelParameter short", code::kGetDevicePanelParameter, Short(299),
     [](uint8_t* b) { return GetDevicePanelParameter(reinterpret_cast<DevicePanelParameter*>(b)); }, 0, {}},
    {"SetDevicePanelParameter reports 0", code::kSetDevicePanelParameter, Report(0),
     [](uint8_t* b) { return SetDevicePanelParameter(reinterpret_cast<DevicePanelParameter*>(b)); }, 0, {}},
    {"SetDevicePanelParameter reports 299", code::kSetDevicePanelParameter, Report(299),
     [](uint8_t* b) { return SetDevicePanelParameter(reinterpret_cast<DevicePanelParameter*>(b)); }, 0, {}},
    // The caller's variable is not cleared first: a failed request leaves its old value.
    {"AddPnPDeviceInstance fails, variable 9", code::kAddPnPDeviceInstance, Fail(),
     [](uint8_t* b) {
       // The result follows the variable and not the request: 9 is still there after the failure,
       // it is not 0, so the export returns 1.
       int32_t nine = 9;
       std::memcpy(b, &nine, 4);
       return AddPnPDeviceInstance(b + 8, 8, reinterpret_cast<int32_t*>(b));
     },
     1, [](const uint8_t* b) { EXPECT_EQ(Int(b, 0), 9); }},
    {"AddPnPDeviceInstance fails, variable 0", code::kAddPnPDeviceInstance, Fail(),
     [](uint8_t* b) {
       // Same failure with the variable at 0, and the result turns to 0. Callers that want to
       // notice a failure have to clear the variable before the call.
       std::memset(b, 0, 4);
       return AddPnPDeviceInstance(b + 8, 8, reinterpret_cast<int32_t*>(b));
     },
     0, {}},
    {"RemovePnPDeviceInstance fails", code::kRemovePnPDeviceInstance, Fail(),
     [](uint8_t*) { return RemovePnPDeviceInstance(5); }, 1, {}},
    {"GetTouchFilterCoeff short", code::kGetTouchFilterCoeff, Short(31),
     [](uint8_t* b) { return GetTouchFilterCoeff(reinterpret_cast<FilterCoefficients*>(b)); }, 1,
     ExpectFilterDefaults},
    {"GetTouchFilterCoeff fails", code::kGetTouchFilterCoeff, Fail(),
     [](uint8_t* b) { return GetTouchFilterCoeff(reinterpret_cast<FilterCoefficients*>(b)); }, 1,
     ExpectFilterDefaults},
    {"GetSoundInfo short", code::kGetSoundInfo, Short(4),
     [](uint8_t* b) { return GetSoundInfo(reinterpret_cast<SoundInfo*>(b)); }, 0,
     [](const uint8_t* b) {
       // Four of eight bytes are not enough for the sound record, so both values are the defaults
       // and the part that did arrive is not kept.
       EXPECT_EQ(Int(b, 0), 500);
       EXPECT_EQ(Int(b, 1), 50);
     }},
    // Bytes the driver did not send arrive as 0, never as leftover memory.
    {"GetTouchMouseMode short", code::kGetTouchMouseMode, Short(4),
     [](uint8_t* b) { return GetTouchMouseMode(reinterpret_cast<TouchMouseMode*>(b)); }, 1,
     [](const uint8_t* b) {
       // The 5 is the first value set in the driver by the test; the 6 and 7 after it are cut off
       // and read as 0 while the result stays 1.
       EXPECT_EQ(Int(b, 0), 5);
       EXPECT_EQ(Int(b, 1), 0);
       EXPECT_EQ(Int(b, 2), 0);
     }},
    {"GetTouchMouseMode fails", code::kGetTouchMouseMode, Fail(),
     [](uint8_t* b) { return GetTouchMouseMode(reinterpret_cast<TouchMouseMode*>(b)); }, 1,
     [](const uint8_t* b) {
       // With no reply at all the record is still written, all three values 0, replacing the fill
       // pattern.
       for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Int(b, i), 0);
     }},
    {"GetTouchBoundCoeff short", code::kGetTouchBoundCoeff, Short(8),
     [](uint8_t* b) { return GetTouchBoundCoeff(reinterpret_cast<BoundCoefficients*>(b)); }, 1,
     [](const uint8_t* b) {
       // Eight bytes carry the values 10 and 20; index 1 is the last one that arrives, and the
       // four behind it must be 0.
       EXPECT_EQ(Int(b, 1), 20);
       for (size_t i = 2; i < 6; ++i) EXPECT_EQ(Int(b, i), 0);
     }},
    {"GetTouchBoundCoeff fails", code::kGetTouchBoundCoeff, Fail(),
     [](uint8_t* b) { return GetTouchBoundCoeff(reinterpret_cast<BoundCoefficients*>(b)); }, 1,
     [](const uint8_t* b) {
       for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Int(b, i), 0);
     }},
    {"GetTouchRotation short", code::kGetTouchRotation, Short(1),
     [](uint8_t* b) { return GetTouchRotation(reinterpret_cast<uint32_t*>(b)); }, 1,
     [](const uint8_t* b) { EXPECT_EQ(Int(b, 0), 3); }},
    {"GetTouchLanguageID fails", code::kGetTouchLanguageId, Fail(), [](uint8_t*) { return GetTouchLanguageID(); }, 0,
     {}},
    {"GetMultiMonitor fails", code::kGetMultiMonitor, Fail(), [](uint8_t*) { return GetMultiMonitor(); }, 0, {}},
    {"SetMultiMonitor reports 4", code::kSetMultiMonitor, Report(4), [](uint8_t*) { return SetMultiMonitor(1); }, 4,
     {}},
    {"SetMonitorRect reports 20", code::kSetMonitorRect, Report(20),
     [](uint8_t* b) { return SetMonitorRect(reinterpret_cast<MonitorRect*>(b)); }, 20, {}},
    {"SetVirtualDesktopRect fails", code::kSetVirtualDesktopRect, Fail(),
     [](uint8_t* b) { return SetVirtualDesktopRect(reinterpret_cast<VirtualDesktopRect*>(b)); }, 0, {}},
    {"SetSoundInfo fails", code::kSetSoundInfo, Fail(),
     [](uint8_t* b) { return SetSoundInfo(reinterpret_cast<SoundInfo*>(b)); }, 1, {}},
    {"SwapAxis fails", code::kSwapAxis, Fail(), [](uint8_t*) { return SwapAxis(1, 2); }, 1, {}},
    {"DisConnectCommPort fails", code::kDisconnectCommPort, Fail(), [](uint8_t*) { return DisConnectCommPort(2); },
     1, {}},
    {"SetTouchRotation fails", code::kSetTouchRotation, Fail(), [](uint8_t*) { return SetTouchRotation(2); }, 1, {}},
    {"StopBlockingWait fails", code::kStopBlockingWait, Fail(), [](uint8_t*) { return StopBlockingWait(); }, 0, {}},
    // The count describes the caller's buffer: never more than it holds.
    {"ReadMouseData of no records reports 6", code::kReadMouseData, Report(6),
     [](uint8_t* b) { return ReadMouseData(reinterpret_cast<MouseData*>(b + 4), 0, reinterpret_cast<uint32_t*>(b)); },
     1, [](const uint8_t* b) { EXPECT_EQ(Int(b, 0), 0); }},
    {"ReadMouseData of one record reports 4096", code::kReadMouseData, Report(4096),
     [](uint8_t* b) { return ReadMouseData(reinterpret_cast<MouseData*>(b + 4), 1, reinterpret_cast<uint32_t*>(b)); },
     1, [](const uint8_t* b) { EXPECT_EQ(Int(b, 0), 6); }},
    {"ReadMouseData fails", code::kReadMouseData, Fail(),
     [](uint8_t* b) { return ReadMouseData(reinterpret_cast<MouseData*>(b + 4), 2, reinterpret_cast<uint32_t*>(b)); },
     0,
     [](const uint8_t* b) {
       // Sixteen bytes are the four-byte count and two records of six. A failed read writes
       // neither, so the caller's count keeps its old value.
       for (size_t i = 0; i < 16; ++i) EXPECT_EQ(b[i], kFill);
     }},
};

// Every case goes through the same steps: new driver, known settings, fault, filled buffer, call,
// checks.
TEST(DriverFaults, EachExportTurnsTheFaultIntoItsResult) {
  for (const FaultCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Built inside the loop so that a fault, a queued mouse record or a changed setting cannot
    // reach the next case.
    OpenDriver driver;
    ASSERT_TRUE(driver.ready());
    // A value that fits in one byte, for the case with a one-byte reply: it reads as 3 only if the
    // other three bytes were set to 0. With the fill left in them it would be 0xA5A5A503.
    driver->setRotation(3);
    driver->setMouseMode({{5, 6, 7}});
    driver->setBoundCoefficients({{10, 20, 30, 40, 50, 60}});
    driver->assignPort(2, "COM7", false);
    // One record of six bytes is waiting. The case that reports 4096 bytes has room for just that
    // record, so its count must come out as 6.
    driver->PushMouseData({{1, 2, 3, 4, 5, 6}});
    // Set last, directly before the call, so that the settings above are in place when the faulted
    // request arrives.
    driver->SetFault(c.code, c.fault);
    uint8_t buffer[300];
    std::memset(buffer, kFill, sizeof buffer);
    EXPECT_EQ(c.call(buffer), c.result);
    if (c.check) c.check(buffer);
    // One entry and no more: a failed or short request is not sent a second time.
    EXPECT_EQ(driver->Log().size(), 1u);
  }
}

// The port name arrives as text: terminated when there is room, left as the
// driver wrote it when the reply fills the buffer, empty when the request fails.
TEST(DriverFaults, ConnectedPortNameIsTerminatedOnlyWhenThereIsRoom) {
  struct Case {
    const char* name;
    std::string port;
    PalmlinkFault fault;
    // Says whether the fault is installed at all; the sixteen-byte case runs with a normal reply
    // and its empty fault is never used.
    bool faulted;
    std::string expected;  // the first 16 bytes as text, up to the first NUL
    bool terminated;       // a NUL within the 16 bytes
  };
  // In the first case five bytes arrive and a NUL follows them at index 5, giving "COM7L". In the
  // second the sixteen characters take up the whole buffer and leave no place for a NUL. In the
  // third the result is still 1, and only the empty text shows that the request failed.
  const Case cases[] = {
      {"five of sixteen bytes", "COM7LONGERNAME", Short(5), true, "COM7L", true},
      {"exactly sixteen bytes", "ABCDEFGHIJKLMNOP", {}, false, "ABCDEFGHIJKLMNOP", false},
      {"request fails", "COM7", Fail(), true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenDriver driver;
    ASSERT_TRUE(driver.ready());
    driver->assignPort(2, c.port, false);
    if (c.faulted) driver->SetFault(code::kGetConnectedCommPort, c.fault);
    // One byte longer than the size passed to the export, so that a terminator written past the
    // end would land on the last byte and be noticed.
    char buffer[17];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetConnectedCommPort(2, buffer, 16), 1);
    EXPECT_EQ(buffer[16], 'x');  // nothing beyond the buffer's size
    // Searches the sixteen bytes only, because a string function would run past the end in the
    // case without a NUL.
    const void* nul = std::memchr(buffer, 0, 16);
    EXPECT_EQ(nul != nullptr, c.terminated);
    // Takes the length from the NUL when there is one, and from the buffer size otherwise.
    EXPECT_EQ(std::string(buffer, nul ? static_cast<const char*>(nul) - buffer : 16), c.expected);
  }
}

}  // namespace
