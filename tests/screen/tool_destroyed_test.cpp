// A tool window destroyed without WM_CLOSE (DestroyWindow from the calling
// program) ends its tool as a cancelled run: nothing stored, the port closed
// and, 100 ms later, handed back to the driver, the caller told with wParam 0,
// the mouse-mode window shown again.
#include <gtest/gtest.h>

#include <chrono>

#include "calibration_kinds.h"

namespace vx::screen_test {
namespace {

namespace code = vx::testbed::palmlink;

struct DestroyedTool {
  const char* className;
  // The port tools' start; null for the pivot test, which has no port.
  int(VANTRIX_STDCALL* start)(void*, const char*, int32_t, int32_t, void*, uint32_t);
  // A touch long enough to measure a target first (calibrations).
  bool measuresFirst;
};

const DestroyedTool kDestroyedTools[] = {
    {"Calibration4Points", Do4PtsCalibration, true},
    {"Calibration25Points", Do25PtsCalibration, true},
    {"ScreenDrawTestClass", DoDrawTest, false},
    {"PivotTestClass", nullptr, false},
};

int Writes(const std::vector<vx::testbed::PalmlinkRequest>& log) {
  int n = 0;
  for (const auto& r : log) n += r.code == code::kSetDevicePanelParameter || r.code == code::kSetTouchRotation;
  return n;
}

class ToolDestroyedTest : public ToolTest {};

TEST_F(ToolDestroyedTest, EachToolDestroyedWithoutCloseEndsAsACancelledRun) {
  for (const DestroyedTool& c : kDestroyedTools) {
    SCOPED_TRACE(c.className);
    MouseModeStandIn mouseMode(true);
    ClearNotifications();
    const int reconnects = driver->reconnects(kDevice);
    if (c.start != nullptr) {
      ASSERT_EQ(c.start(instance(), port(), kDevice, 0, receiver(), kDoneMessage), 1);
    } else {
      ASSERT_EQ(DoPivotTest(instance()), 1);
    }
    HWND window = Tool(c.className);
    ASSERT_NE(window, nullptr);
    PumpQueued();  // the port attached, the run started
    EXPECT_FALSE(mouseMode.visible());
    if (c.measuresFirst) {
      const PanelPoint first = CornerTarget(0);
      Touch(first.x * kScreenWidth / 2048.0, kScreenHeight - first.y * kScreenHeight / 2048.0, 60);
    }
    driver->ClearLog();

    const auto destroying = std::chrono::steady_clock::now();
    ASSERT_TRUE(DestroyWindow(window));
    const auto destroyed = std::chrono::steady_clock::now();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(mouseMode.visible());
    EXPECT_EQ(Writes(driver->Log()), 0);
    if (c.start != nullptr) {
      EXPECT_GE(destroyed - destroying, std::chrono::milliseconds(100));
      EXPECT_EQ(driver->reconnects(kDevice), reconnects + 1);
      EXPECT_TRUE(driver->holdsPort(kDevice));  // the tool's handle is closed
      EXPECT_EQ(WaitForNotification(), 0);
    }
    ASSERT_TRUE(Settle());  // the window is gone: the tool posts nothing more
    EXPECT_EQ(notifications().size(), c.start != nullptr ? 1u : 0u);
  }
}

}  // namespace
}  // namespace vx::screen_test
