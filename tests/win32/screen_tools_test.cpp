// The full-screen tools on a real window system: calibration, draw test and
// pivot test run on this thread's message loop, driven by touches from the
// controller and by input posted to the tool window found by its class name;
// their outcome is read from the notification message and the export results.
// Without a driver the tools still run: nothing can be stored, so a calibration
// that measured its corners still reports wParam 0.
#include <algorithm>
#include <string>
#include <vector>

#include "controller_on_port.h"
#include "message_window.h"
#include "support/timing.h"

namespace {

constexpr UINT kDoneMessage = WM_APP + 7;

using ToolExport = VX_FN(Do4PtsCalibration);

class ScreenTools : public ::testing::Test {
 protected:
  VantrixDll dll;
  MessageWindow caller;
  // The controller's port when one is served; otherwise a port that does not
  // exist, on which the tools run without reports.
  const char* port = ControllerPortName() != nullptr ? ControllerPortName() : "COM199";
  HINSTANCE instance = GetModuleHandleA(nullptr);

  void SetUp() override {
    ASSERT_TRUE(dll.loaded());
    ASSERT_NE(caller.handle(), nullptr);
  }
  void TearDown() override {
    // No tool may outlive its test.
    for (const char* cls : {"Calibration4Points", "Calibration25Points", "ScreenDrawTestClass", "PivotTestClass"}) {
      HWND left = FindWindowA(cls, nullptr);
      EXPECT_EQ(left, nullptr) << cls << " still open";
      if (left != nullptr) SendMessageA(left, WM_CLOSE, 0, 0);
    }
  }
  int Start(const char* exportName, HWND notify) {
    return dll.Get<ToolExport>(exportName)(instance, port, 0, 0, notify, kDoneMessage);
  }
  bool WaitForDone(DWORD timeoutMs) {
    return PumpUntil([&] { return !caller.Only(kDoneMessage).empty(); }, timeoutMs);
  }
  // The port is free again: the tool closed it.
  void ExpectPortReturned() {
    if (ControllerPortName() == nullptr) return;
    EXPECT_EQ(dll.Get<VX_FN(IsControllerOnCommPort)>("_IsControllerOnCommPort@4")(port), 1);
  }
};

LPARAM ClientPoint(double fx, double fy) {
  const int x = static_cast<int>(GetSystemMetrics(SM_CXSCREEN) * fx);
  const int y = static_cast<int>(GetSystemMetrics(SM_CYSCREEN) * fy);
  return static_cast<LPARAM>((y << 16) | x);
}

// Escape and the right button end every tool that notifies, with wParam 0.
TEST_F(ScreenTools, EscapeAndRightButtonCancel) {
  struct Input {
    const char* what;
    UINT message;
    WPARAM wParam;
  };
  const Input inputs[] = {{"Escape", WM_CHAR, 27}, {"right button", WM_RBUTTONDOWN, 0}};
  const std::pair<const char*, const char*> tools[] = {{"_Do4PtsCalibration@24", "Calibration4Points"},
                                                       {"_Do25PtsCalibration@24", "Calibration25Points"},
                                                       {"_DoDrawTest@24", "ScreenDrawTestClass"}};
  for (const auto& tool : tools) {
    for (const Input& input : inputs) {
      SCOPED_TRACE(std::string(tool.first) + " " + input.what);
      caller.Clear();
      ASSERT_EQ(Start(tool.first, caller.handle()), 1);
      PumpFor(100);
      HWND window = FindWindowA(tool.second, nullptr);
      ASSERT_NE(window, nullptr);
      EXPECT_TRUE(IsWindowVisible(window));
      EXPECT_TRUE(PostMessageA(window, input.message, input.wParam, ClientPoint(0.5, 0.5)));
      ASSERT_TRUE(WaitForDone(3000));
      // Once its window is gone the tool posts nothing more: what it posted is
      // handled by the time a marker posted behind it is.
      ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 3000));
      ASSERT_TRUE(caller.Settle());
      const auto done = caller.Only(kDoneMessage);
      ASSERT_EQ(done.size(), 1u);
      EXPECT_EQ(done[0].wParam, 0u);
      EXPECT_EQ(done[0].lParam, 0);
      EXPECT_FALSE(IsWindow(window));
      ExpectPortReturned();
    }
  }
}

// With no window to tell, a cancelled tool still closes and gives the port back.
TEST_F(ScreenTools, NoNotifyWindowStillCloses) {
  ASSERT_EQ(Start("_Do4PtsCalibration@24", nullptr), 1);
  PumpFor(100);
  HWND window = FindWindowA("Calibration4Points", nullptr);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CHAR, 27, 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 3000));
  ASSERT_TRUE(caller.Settle());
  EXPECT_TRUE(caller.messages().empty());
  ExpectPortReturned();
}

// The draw test's buttons with the mouse: a press and a release both inside
// QUIT end it; a press inside and a release outside do not.
TEST_F(ScreenTools, DrawTestQuitButtonByMouse) {
  ASSERT_EQ(Start("_DoDrawTest@24", caller.handle()), 1);
  PumpFor(100);
  HWND window = FindWindowA("ScreenDrawTestClass", nullptr);
  ASSERT_NE(window, nullptr);
  const LPARAM insideQuit = ClientPoint(0.8125, 0.8125);
  const LPARAM outside = ClientPoint(0.5, 0.5);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, insideQuit);
  PostMessageA(window, WM_LBUTTONUP, 0, outside);
  PumpFor(300);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(caller.messages().empty());
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, insideQuit);
  PostMessageA(window, WM_LBUTTONUP, 0, insideQuit);
  ASSERT_TRUE(WaitForDone(3000));
  EXPECT_EQ(caller.Only(kDoneMessage)[0].wParam, 0u);
  EXPECT_FALSE(IsWindow(window));
  ExpectPortReturned();
}

// A press anywhere answers the pivot test; left alone it times out after 30
// ticks of 200 ms. It posts nothing either way.
TEST_F(ScreenTools, PivotTestEndsOnAPressOrItsTimeOut) {
  constexpr DWORD kPivotTimeoutMs = 30 * 200;
  auto pivot = dll.Get<VX_FN(DoPivotTest)>("_DoPivotTest@4");
  for (UINT press : {static_cast<UINT>(WM_LBUTTONDOWN), static_cast<UINT>(WM_RBUTTONDOWN)}) {
    ASSERT_EQ(pivot(instance), 1);
    HWND window = FindWindowA("PivotTestClass", nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    PostMessageA(window, press, 0, ClientPoint(0.75, 0.75));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 2000)) << press;
  }
  ASSERT_EQ(pivot(instance), 1);
  HWND window = FindWindowA("PivotTestClass", nullptr);
  ASSERT_NE(window, nullptr);
  const DWORD start = GetTickCount();
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 12000));
  EXPECT_GE(GetTickCount() - start, kPivotTimeoutMs - vx::testing::TickMs(vx::testing::kLongLate));
  EXPECT_TRUE(caller.messages().empty());
}

// The tool classes belong to the caller's instance but their procedures to the
// library: the unload takes the classes along, or a later load (which may land
// at another address) would make windows with a procedure that is gone.
TEST(ToolClasses, TheUnloadTakesThemAlong) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  const char* port = ControllerPortName() != nullptr ? ControllerPortName() : "COM199";
  const std::pair<const char*, const char*> tools[] = {{"_Do4PtsCalibration@24", "Calibration4Points"},
                                                       {"_Do25PtsCalibration@24", "Calibration25Points"},
                                                       {"_DoDrawTest@24", "ScreenDrawTestClass"},
                                                       {"_DoPivotTest@4", "PivotTestClass"}};
  {
    VantrixDll dll;
    ASSERT_TRUE(dll.loaded());
    for (const auto& tool : tools) {
      const int started = tool.second == std::string("PivotTestClass")
                              ? dll.Get<VX_FN(DoPivotTest)>(tool.first)(instance)
                              : dll.Get<ToolExport>(tool.first)(instance, port, 0, 0, nullptr, 0);
      ASSERT_EQ(started, 1) << tool.first;
      HWND window = FindWindowA(tool.second, nullptr);
      ASSERT_NE(window, nullptr) << tool.second;
      // The right button ends every tool; in the lower-right quarter the pivot
      // test leaves the rotation as it is.
      PostMessageA(window, WM_RBUTTONDOWN, 0, ClientPoint(0.75, 0.75));
      ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 3000)) << tool.second;
    }
  }
  // Nothing is left to unregister once the library is gone.
  for (const auto& tool : tools) EXPECT_FALSE(UnregisterClassA(tool.second, instance)) << tool.second;
}

// ---- driven by the controller's touches -----------------------------------------

class ScreenToolsWithTouches : public ScreenTools {
 protected:
  void SetUp() override {
    if (ControllerPortName() == nullptr) GTEST_SKIP() << "VANTRIX_TEST_COM is not set: no touches";
    ScreenTools::SetUp();
  }
  // Four touches, one per corner target, played once the tool has the port.
  bool PlayCorners(int reports) {
    return PlayTouches(dll, port, 800,
                       {{104, 104, reports}, {1944, 104, reports}, {1944, 1944, reports}, {104, 1944, reports}});
  }
};

// A calibration run's time-out: 100 ticks of 200 ms.
constexpr DWORD kCalibrationTimeoutMs = 20000;

// Four touches of 50 reports or more end the run by themselves, well before its
// 20 s time-out; with no driver the corners cannot be stored: wParam 0.
TEST_F(ScreenToolsWithTouches, FourPointRunEndsAfterFourAcceptedTouches) {
  const WPARAM stored = dll.Get<StdInt0>("_IsDriverOpen@0")() == 1 ? 1 : 0;
  ASSERT_TRUE(PlayCorners(60));
  const DWORD start = GetTickCount();
  ASSERT_EQ(Start("_Do4PtsCalibration@24", caller.handle()), 1);
  ASSERT_TRUE(WaitForDone(10000));
  EXPECT_LT(GetTickCount() - start, kCalibrationTimeoutMs / 2);
  const auto done = caller.Only(kDoneMessage);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].wParam, stored);  // measured; stored only when a driver is there
  EXPECT_EQ(done[0].lParam, 0);
  EXPECT_EQ(FindWindowA("Calibration4Points", nullptr), nullptr);
  ExpectPortReturned();
}

// The 25-point run the same way: 25 accepted touches, row by row from the bottom.
TEST_F(ScreenToolsWithTouches, GridRunEndsAfterTwentyFiveAcceptedTouches) {
  const WPARAM stored = dll.Get<StdInt0>("_IsDriverOpen@0")() == 1 ? 1 : 0;
  const int grid[5] = {104, 560, 1024, 1488, 1944};
  std::vector<PlayedTouch> touches;
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column) touches.push_back({grid[column], grid[row], 52});
  // Four touches a packet; the first waits until the tool has the port, the
  // others follow it in order.
  for (size_t i = 0; i < touches.size(); i += 4) {
    const std::vector<PlayedTouch> some(touches.begin() + i, touches.begin() + std::min(i + 4, touches.size()));
    ASSERT_TRUE(PlayTouches(dll, port, i == 0 ? 800 : 0, some));
  }
  const DWORD start = GetTickCount();
  ASSERT_EQ(Start("_Do25PtsCalibration@24", caller.handle()), 1);
  ASSERT_TRUE(WaitForDone(30000));
  // Ended by the touches, not by its time-out.
  EXPECT_LT(GetTickCount() - start, kCalibrationTimeoutMs - vx::testing::TickMs(vx::testing::kLate));
  const auto done = caller.Only(kDoneMessage);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].wParam, stored);
  EXPECT_EQ(FindWindowA("Calibration25Points", nullptr), nullptr);
  ExpectPortReturned();
}

// Touches one report short of 50 are discarded: the run goes on until cancelled.
TEST_F(ScreenToolsWithTouches, FourPointRunIgnoresShortTouches) {
  ASSERT_TRUE(PlayCorners(49));
  ASSERT_EQ(Start("_Do4PtsCalibration@24", caller.handle()), 1);
  PumpFor(800 + 4 * (49 * 5 + 250) + 500);
  HWND window = FindWindowA("Calibration4Points", nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(caller.messages().empty());
  PostMessageA(window, WM_CHAR, 27, 0);
  ASSERT_TRUE(WaitForDone(3000));
  EXPECT_EQ(caller.Only(kDoneMessage)[0].wParam, 0u);
  ExpectPortReturned();
}

// A stroke reaches the draw test's window: with no driver the calibration maps
// every point to the bottom-left corner, where the stroke's end cross is drawn
// in red on the screen.
TEST_F(ScreenToolsWithTouches, DrawTestDrawsTheStroke) {
  // Played well after the first look at the screen below, even on a slow machine.
  ASSERT_TRUE(PlayTouches(dll, port, 1500, {{1000, 1000, 20}}));
  ASSERT_EQ(Start("_DoDrawTest@24", caller.handle()), 1);
  HDC screen = GetDC(nullptr);
  const int bottom = GetSystemMetrics(SM_CYSCREEN) - 1;
  auto redNearCorner = [&] {
    for (int y = bottom - 4; y <= bottom; ++y)
      if (GetPixel(screen, 0, y) == RGB(255, 0, 0)) return true;
    return false;
  };
  PumpFor(300);
  EXPECT_FALSE(redNearCorner());
  EXPECT_TRUE(PumpUntil(redNearCorner, 5000));
  ReleaseDC(nullptr, screen);
  HWND window = FindWindowA("ScreenDrawTestClass", nullptr);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CHAR, 27, 0);
  ASSERT_TRUE(WaitForDone(3000));
  ExpectPortReturned();
}

}  // namespace
