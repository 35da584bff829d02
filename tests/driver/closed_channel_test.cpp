// With the driver installed but the channel closed: nothing reaches the driver,
// the exports give their closed-channel results, store their defaults where they
// have them and leave every other caller buffer as it was.
#include <functional>

#include "driver_test_support.h"

namespace {

using vx::driver_test::OpenDriver;
namespace code = vx::testbed::palmlink;

// Runs a table of exports, each against a zero-effect expectation, after the channel has been
// opened and closed again on an installed simulated driver. Each case gets a stack buffer filled
// with one pattern byte, returns its result, and has the start of that buffer compared with the
// pattern afterwards. One driver serves the whole table, so its log and beep count are read once,
// after the last case. GetSoundInfo has a test of its own because it does write to the caller's
// record.
constexpr uint8_t kFill = 0xA5;

struct ClosedCase {
  const char* name;
  // A case carves its arguments out of this one buffer. AddPnPDeviceInstance, for example, takes
  // its result variable from bytes 0 to 3 and its eight-byte record from bytes 8 to 15.
  std::function<int(uint8_t* buffer)> call;  // buffer: 300 bytes filled with kFill
  int result;
  // Covers everything the export was handed: ReadMouseData has 64, four for the count plus ten
  // records of six bytes. It is 0 where the call gets no buffer.
  size_t untouched;  // leading bytes of the buffer that must still hold kFill
};

const ClosedCase kCases[] = {
    {"GetTouchRotation", [](uint8_t* b) { return GetTouchRotation(reinterpret_cast<uint32_t*>(b)); }, 0, 4},
    {"SetTouchRotation", [](uint8_t*) { return SetTouchRotation(1); }, 0, 0},
    {"DisConnectCommPort", [](uint8_t*) { return DisConnectCommPort(0); }, 0, 0},
    {"ReConnectCommPort", [](uint8_t*) { return ReConnectCommPort(0); }, 0, 0},
    {"AssignCommPortName", [](uint8_t*) { return AssignCommPortName(0, "COM1"); }, 0, 0},
    {"GetConnectCommPortNameLength", [](uint8_t*) { return GetConnectCommPortNameLength(0); }, 0, 0},
    {"GetConnectedCommPort", [](uint8_t* b) { return GetConnectedCommPort(0, reinterpret_cast<char*>(b), 16); }, 0,
     16},
    {"CreateDeviceInstance", [](uint8_t*) { return CreateDeviceInstance("TOUCH"); }, 0, 0},
    {"DeleteDeviceInstance", [](uint8_t*) { return DeleteDeviceInstance(1); }, 0, 0},
    {"QueryNumbersOfInstances", [](uint8_t*) { return QueryNumbersOfInstances(code::kQueryInstanceCount); }, 0, 0},
    {"EnumerateInstances", [](uint8_t* b) { return EnumerateInstances(b, 16, code::kEnumerateInstanceList); }, 0, 16},
    {"AddPnPDeviceInstance",
     [](uint8_t* b) { return AddPnPDeviceInstance(b + 8, 8, reinterpret_cast<int32_t*>(b)); }, 0, 16},
    {"RemovePnPDeviceInstance", [](uint8_t*) { return RemovePnPDeviceInstance(5); }, 0, 0},
    {"GetDevicePanelParameter",
     [](uint8_t* b) { return GetDevicePanelParameter(reinterpret_cast<DevicePanelParameter*>(b)); }, 0, 300},
    {"SetDevicePanelParameter",
     [](uint8_t* b) { return SetDevicePanelParameter(reinterpret_cast<DevicePanelParameter*>(b)); }, 0, 300},
    {"SwapAxis", [](uint8_t*) { return SwapAxis(1, 2); }, 0, 0},
    {"Enable25Cal", [](uint8_t*) { return Enable25Cal(1, 2); }, 0, 0},
    {"SetTouchMouseMode", [](uint8_t* b) { return SetTouchMouseMode(reinterpret_cast<TouchMouseMode*>(b)); }, 0, 12},
    {"GetTouchMouseMode", [](uint8_t* b) { return GetTouchMouseMode(reinterpret_cast<TouchMouseMode*>(b)); }, 0, 12},
    {"GetTouchBoundCoeff", [](uint8_t* b) { return GetTouchBoundCoeff(reinterpret_cast<BoundCoefficients*>(b)); }, 0,
     24},
    {"GetTouchFilterCoeff",
     [](uint8_t* b) { return GetTouchFilterCoeff(reinterpret_cast<FilterCoefficients*>(b)); }, 0, 32},
    {"GetTouchLanguageID", [](uint8_t*) { return GetTouchLanguageID(); }, 0, 0},
    {"SetTouchLanguageID",
     [](uint8_t*) {
       SetTouchLanguageID(3);
       return 0;
     },
     0, 0},
    {"WIN9XBeep",
     [](uint8_t*) {
       WIN9XBeep();
       return 0;
     },
     0, 0},
    // These do not test the channel: the request fails on the null handle.
    {"GetMultiMonitor", [](uint8_t*) { return GetMultiMonitor(); }, 0, 0},
    {"SetMultiMonitor", [](uint8_t*) { return SetMultiMonitor(1); }, 0, 0},
    {"SetMonitorRect", [](uint8_t* b) { return SetMonitorRect(reinterpret_cast<MonitorRect*>(b)); }, 0, 20},
    {"SetVirtualDesktopRect",
     [](uint8_t* b) { return SetVirtualDesktopRect(reinterpret_cast<VirtualDesktopRect*>(b)); }, 0, 20},
    {"SetSoundInfo", [](uint8_t* b) { return SetSoundInfo(reinterpret_cast<SoundInfo*>(b)); }, 1, 8},
    {"StopBlockingWait", [](uint8_t*) { return StopBlockingWait(); }, 0, 0},
    {"StopBlockingWaitPoint", [](uint8_t*) { return StopBlockingWaitPoint(); }, 0, 0},
    {"ReadMouseData",
     [](uint8_t* b) { return ReadMouseData(reinterpret_cast<MouseData*>(b + 4), 10, reinterpret_cast<uint32_t*>(b)); },
     0, 64},
};

// The driver stays installed, so a request sent by mistake would show up in its log instead of
// failing unnoticed for want of a driver.
TEST(ClosedChannel, NothingIsSentAndCallerBuffersStayAsTheyWere) {
  OpenDriver driver;
  ASSERT_TRUE(driver.ready());
  // Must come after the fixture has opened the channel; its destructor closes once more, so
  // closing twice has to be harmless here.
  ASSERT_EQ(CloseTouchDriver(), 1);
  for (const ClosedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    uint8_t buffer[300];
    std::memset(buffer, kFill, sizeof buffer);
    EXPECT_EQ(c.call(buffer), c.result);
    // The assertion leaves the whole test at the first changed byte, so later cases do not run; a
    // wrong result alone lets the loop go on.
    for (size_t i = 0; i < c.untouched; ++i) ASSERT_EQ(buffer[i], kFill) << "byte " << i;
  }
  // The log is not cleared after opening, so opening and closing must not leave an entry in it
  // either.
  EXPECT_TRUE(driver->Log().empty());
  EXPECT_EQ(driver->beeps(), 0);
}

TEST(ClosedChannel, SoundInfoFallsBackToItsDefaults) {
  OpenDriver driver;
  ASSERT_EQ(CloseTouchDriver(), 1);
  // Starts from values that differ from both defaults, so 500 and 50 can only have been stored by
  // the call, although it returns 0.
  SoundInfo sound = {1, 2};
  EXPECT_EQ(GetSoundInfo(&sound), 0);
  EXPECT_EQ(sound.first, 500);
  EXPECT_EQ(sound.second, 50);
}

}  // namespace
