// Injected keyboard and mouse input.
#include "platform/input.h"
#include "window_fixture.h"

namespace vx::testing {
namespace {

// Injects keyboard and mouse input into one window, drains the queue and compares it, in order,
// with a table. Seven accepted calls give eight messages, since InjectKey yields a key down and a
// key up. Drain also dispatches, so the recorder sees the same input.
TEST(WindowInput, InjectedInputArrivesWithItsCoordinatesAndButtons) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder, WS_POPUP | WS_VISIBLE, RECT{100, 50, 500, 350});
  // Clears what creating and showing the window queued, so the comparison starts at the first
  // injected message.
  Drain();
  ASSERT_TRUE(platform::InjectChar(hwnd, 27));
  ASSERT_TRUE(platform::InjectKey(hwnd, VK_RETURN));
  ASSERT_TRUE(platform::InjectMouseButton(hwnd, WM_LBUTTONDOWN, 12, 340));
  ASSERT_TRUE(platform::InjectMouseMove(hwnd, 13, 341));
  ASSERT_TRUE(platform::InjectMouseButton(hwnd, WM_LBUTTONUP, 14, 342));
  ASSERT_TRUE(platform::InjectMouseButton(hwnd, WM_RBUTTONDOWN, 399, 0));
  ASSERT_TRUE(platform::InjectMouseButton(hwnd, WM_RBUTTONUP, 399, 0));
  // A message that is no mouse button is refused and must leave nothing in the queue, or the size
  // check below fails.
  EXPECT_FALSE(platform::InjectMouseButton(hwnd, WM_USER, 0, 0));
  std::vector<MSG> got = Drain();

  struct Expected {
    UINT message;
    WPARAM wParam;
    int x, y;  // client coordinates, for mouse messages
  };
  // The move carries MK_LBUTTON because it falls between button down and button up; a button-up no
  // longer counts its own button.
  const Expected expected[] = {
      {WM_CHAR, 27, -1, -1},
      {WM_KEYDOWN, VK_RETURN, -1, -1},
      {WM_KEYUP, VK_RETURN, -1, -1},
      {WM_LBUTTONDOWN, MK_LBUTTON, 12, 340},
      {WM_MOUSEMOVE, MK_LBUTTON, 13, 341},
      {WM_LBUTTONUP, 0, 14, 342},
      {WM_RBUTTONDOWN, MK_RBUTTON, 399, 0},
      {WM_RBUTTONUP, 0, 399, 0},
  };
  ASSERT_EQ(got.size(), std::size(expected));
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(got[i].hwnd, hwnd) << i;
    EXPECT_EQ(got[i].message, e.message) << i;
    EXPECT_EQ(got[i].wParam, e.wParam) << i;
    if (e.x >= 0) {
      EXPECT_EQ(LOWORD(got[i].lParam), e.x) << i;
      EXPECT_EQ(HIWORD(got[i].lParam), e.y) << i;
    }
  }
  // The window procedure saw the same messages through DispatchMessageA.
  EXPECT_EQ(recorder.Of(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(recorder.Of(WM_CHAR).at(0).wParam, 27u);
  // The screen position of the last pointer event travels in MSG.pt.
  EXPECT_EQ(got.back().pt.x, 100 + 399);
  EXPECT_EQ(got.back().pt.y, 50 + 0);

  DestroyWindow(hwnd);
  EXPECT_FALSE(platform::InjectChar(hwnd, 'a'));
}

}  // namespace
}  // namespace vx::testing
