// The display backend itself: a window of another client over the tool is
// repainted from the frame when it goes (expose), the virtual screen follows
// the primary monitor of a RandR layout, and closing the backend takes every
// window off the display.
#include <gtest/gtest.h>

#include "Vantrix.h"
#include "x_tool_fixture.h"

namespace vx::x11_test {
namespace {

constexpr COLORREF kYellow = RGB(255, 255, 0);

HWND StartPivot() {
  EXPECT_EQ(DoPivotTest(GetModuleHandleA(nullptr)), 1);
  return FindWindowA("PivotTestClass", nullptr);
}

TEST_F(XToolTest, UncoveredPartsAreRepaintedFromTheFrame) {
  HWND window = StartPivot();
  ASSERT_NE(window, nullptr);
  ExpectShownEqualsFrame();
  // Another client's window over the mark, then gone: the server asks for the
  // part it uncovers, and the frame fills it again.
  const RECT cover{monitor.left + width() / 2, monitor.top + height() / 2, monitor.right, monitor.bottom};
  const xcb_window_t other = x.MapCover(cover);
  EXPECT_NE(Shown().At(width() * 1647 / 2048, height() - height() * 400 / 2048), kYellow);
  x.Destroy(other);
  ExpectShownEqualsFrame();
  SendMessageA(window, WM_CLOSE, 0, 0);
  ExpectNothingLeftOnScreen();
}

TEST_F(XToolTest, ClosingTheBackendTakesItsWindowsOff) {
  HWND window = StartPivot();
  ASSERT_NE(window, nullptr);
  Settle();
  EXPECT_EQ(x.MappedWindows().size(), 1u);
  display.reset();
  x.Sync();
  EXPECT_TRUE(x.MappedWindows().empty());
  EXPECT_EQ(DifferingPixels(x.Capture(x.ScreenRect()), before), 0u);
  SendMessageA(window, WM_CLOSE, 0, 0);
}

// The mouse-mode window of the package's other program is a small visible
// window of its own; the tools hide it while they run and show it again, and a
// topmost tool stays above a window shown after it.
TEST_F(XToolTest, HiddenAndTopmostWindowsAreStackedAsThePlatformSays) {
  vx::screen_test::MouseModeStandIn mouseMode(true);
  Settle();
  ASSERT_EQ(x.MappedWindows().size(), 1u);
  EXPECT_EQ(x.MappedWindows()[0].right - x.MappedWindows()[0].left, 10);

  HWND pivot = StartPivot();  // topmost, and hides the mouse-mode window
  ASSERT_NE(pivot, nullptr);
  Settle();
  ASSERT_EQ(x.MappedWindows().size(), 1u);
  EXPECT_EQ(x.MappedWindows()[0].right - x.MappedWindows()[0].left, width());

  ShowWindow(mouseMode.window(), SW_SHOW);  // not topmost: below the pivot test
  Settle();
  std::vector<RECT> mapped = x.MappedWindows();
  ASSERT_EQ(mapped.size(), 2u);
  EXPECT_EQ(mapped[0].right - mapped[0].left, 10);
  EXPECT_EQ(mapped[1].right - mapped[1].left, width());
  ExpectShownEqualsFrame();

  // Hidden again, it is shown once more when the tool that hid it ends.
  ShowWindow(mouseMode.window(), SW_HIDE);
  Settle();
  EXPECT_EQ(x.MappedWindows().size(), 1u);
  SendMessageA(pivot, WM_CLOSE, 0, 0);
  Settle();
  mapped = x.MappedWindows();
  ASSERT_EQ(mapped.size(), 1u);
  EXPECT_EQ(mapped[0].right - mapped[0].left, 10);
}

// A primary monitor on the right half of the screen, beside the screen's own:
// the tools' screen is that monitor, as the primary screen is on Windows.
class XTwoMonitors : public XToolTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.ok());
    const RECT screen = x.ScreenRect();
    ASSERT_TRUE(x.AddPrimaryMonitor(RECT{screen.right / 2, 0, screen.right / 2 * 2, screen.bottom}))
        << "the X server cannot define monitors (RandR 1.5)";
    XToolTest::SetUp();
  }
  void TearDown() override {
    XToolTest::TearDown();
    x.ResetMonitors();
  }
};

TEST_F(XTwoMonitors, TheToolsCoverThePrimaryMonitor) {
  const RECT screen = x.ScreenRect();
  EXPECT_EQ(monitor.left, screen.right / 2);
  EXPECT_EQ(monitor.right, screen.right / 2 * 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen.right / 2);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), screen.bottom);
  driver->setRotation(2);
  HWND window = StartPivot();
  ASSERT_NE(window, nullptr);
  Settle();
  const std::vector<RECT> mapped = x.MappedWindows();
  ASSERT_EQ(mapped.size(), 1u);
  EXPECT_EQ(mapped[0].left, monitor.left);
  EXPECT_EQ(mapped[0].right, monitor.right);
  ExpectShownEqualsFrame();
  // The left monitor shows nothing of the tool.
  const RECT left{0, 0, screen.right / 2, screen.bottom};
  EXPECT_EQ(DifferingPixels(x.Capture(left), Crop(before, left)), 0u);
  // Upper left of the primary monitor: two quarters off.
  Click(POINT{width() / 4, height() / 4}, 1);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
  EXPECT_EQ(driver->rotation(), 0u);
  ExpectNothingLeftOnScreen();
}

}  // namespace
}  // namespace vx::x11_test
