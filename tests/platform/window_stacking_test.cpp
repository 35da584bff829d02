// The screen size a host sets, and the z-order and surface the compositor sees.
#include <algorithm>

#include "platform/screen.h"
#include "platform/window_internal.h"
#include "window_fixture.h"

namespace vx::testing {
namespace {

TEST(WindowStacking, MaximisedTopmostCoversTheSetScreenAndStaysAboveLaterWindows) {
  ASSERT_TRUE(platform::SetScreenSize(800, 600));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  Recorder recorder;
  TestClass cls;
  HWND hwnd = cls.Create(&recorder);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW));
  ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  RECT rect;
  ASSERT_TRUE(GetWindowRect(hwnd, &rect));
  EXPECT_EQ(rect.right, 800);
  EXPECT_EQ(rect.bottom, 600);

  // A later non-topmost window stays below the topmost one.
  Recorder other;
  HWND below = cls.Create(&other, WS_POPUP | WS_VISIBLE);
  auto order = platform::VisibleWindowsBottomToTop();
  auto at = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
  EXPECT_LT(at(below), at(hwnd));
  platform::WindowSurfaceInfo info{};
  ASSERT_TRUE(platform::QueryWindowSurface(hwnd, &info));
  EXPECT_TRUE(info.visible);
  EXPECT_EQ(info.client.right, 800);
  EXPECT_EQ(info.background, GetStockObject(WHITE_BRUSH));
  DestroyWindow(below);
  DestroyWindow(hwnd);
  platform::SetScreenSize(1024, 768);
}

}  // namespace
}  // namespace vx::testing
