// Update regions, WM_PAINT, BeginPaint/EndPaint and WM_ERASEBKGND.
#include <atomic>
#include <future>
#include <thread>

#include "window_fixture.h"

namespace vx::testing {
namespace {

using namespace std::chrono_literals;

std::vector<UINT> MessagesOf(const std::vector<MSG>& msgs) {
  std::vector<UINT> out;
  for (const MSG& m : msgs) out.push_back(m.message);
  return out;
}

TEST(WindowPaint, PaintOnlyWhenInvalidAndAfterOtherMessages) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder, WS_POPUP | WS_VISIBLE);
  // Shown: one WM_PAINT, validated by DefWindowProcA, then nothing.
  EXPECT_EQ(MessagesOf(Drain()), (std::vector<UINT>{WM_PAINT}));
  EXPECT_EQ(recorder.Count(WM_ERASEBKGND), 1u);
  EXPECT_TRUE(Drain().empty());

  ASSERT_TRUE(InvalidateRect(hwnd, nullptr, FALSE));
  PostMessageA(hwnd, WM_USER, 0, 0);
  EXPECT_EQ(MessagesOf(Drain()), (std::vector<UINT>{WM_USER, WM_PAINT}));
  EXPECT_EQ(recorder.Count(WM_ERASEBKGND), 1u);  // bErase was FALSE

  // Hidden windows get none; showing invalidates.
  ShowWindow(hwnd, SW_HIDE);
  InvalidateRect(hwnd, nullptr, TRUE);
  EXPECT_TRUE(Drain().empty());
  ShowWindow(hwnd, SW_SHOW);
  EXPECT_EQ(MessagesOf(Drain()), (std::vector<UINT>{WM_PAINT}));
  DestroyWindow(hwnd);
}

TEST(WindowPaint, BeginPaintReportsTheBoundingUpdateRectAndErases) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder, WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200});
  Drain();
  PAINTSTRUCT painted{};
  WPARAM eraseDc = 0;
  recorder.handler = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_ERASEBKGND) eraseDc = w;
    if (m != WM_PAINT) return std::nullopt;
    HDC dc = BeginPaint(h, &painted);
    EndPaint(h, &painted);
    painted.hdc = dc;
    return 0;
  };
  RECT a{10, 10, 20, 20}, b{50, 5, 60, 15};
  InvalidateRect(hwnd, &a, FALSE);
  InvalidateRect(hwnd, &b, TRUE);
  Drain();
  EXPECT_EQ(painted.rcPaint.left, 10);
  EXPECT_EQ(painted.rcPaint.top, 5);
  EXPECT_EQ(painted.rcPaint.right, 60);
  EXPECT_EQ(painted.rcPaint.bottom, 20);
  ASSERT_NE(painted.hdc, nullptr);
  EXPECT_EQ(eraseDc, reinterpret_cast<WPARAM>(painted.hdc));
  EXPECT_FALSE(painted.fErase);  // the class brush erased it
  // Out of the client area: nothing to paint.
  RECT outside{400, 400, 500, 500};
  InvalidateRect(hwnd, &outside, TRUE);
  EXPECT_TRUE(Drain().empty());
  DestroyWindow(hwnd);
}

TEST(WindowPaint, UpdateWindowPaintsAtOnce) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder, WS_POPUP | WS_VISIBLE);
  EXPECT_TRUE(UpdateWindow(hwnd));
  EXPECT_EQ(recorder.Count(WM_PAINT), 1u);
  EXPECT_TRUE(UpdateWindow(hwnd));  // valid now: no second paint
  EXPECT_EQ(recorder.Count(WM_PAINT), 1u);
  EXPECT_TRUE(Drain().empty());
  DestroyWindow(hwnd);
}

TEST(WindowPaint, InvalidateAllErasesAtOnceAndPaintsTheWindowsOfEveryThreadLater) {
  TestClass cls;
  Recorder mine, theirs;
  HWND local = cls.Create(&mine, WS_POPUP | WS_VISIBLE);
  Drain();
  std::promise<HWND> made;
  std::atomic<bool> invalidated{false};
  std::size_t theirPaints = 0;
  std::thread other([&] {
    // Beside the other window, so that neither uncovers the other.
    HWND hwnd = cls.Create(&theirs, WS_POPUP | WS_VISIBLE, RECT{300, 0, 500, 100});
    Drain();
    const std::size_t before = theirs.Count(WM_PAINT);
    made.set_value(hwnd);
    // Pumps while the main thread invalidates: the erase is sent to this thread.
    PumpUntil([&] { return invalidated.load(); }, 5000);
    Drain();
    theirPaints = theirs.Count(WM_PAINT) - before;
    DestroyWindow(hwnd);
  });
  HWND their = made.get_future().get();
  const std::size_t mineErased = mine.Count(WM_ERASEBKGND);
  const std::size_t theirsErased = theirs.Count(WM_ERASEBKGND);
  ASSERT_TRUE(InvalidateRect(nullptr, nullptr, TRUE));
  // This thread's window is erased before the call returns; when another
  // thread's window is erased (at once here, maybe later on Win32) is left open.
  EXPECT_EQ(mine.Count(WM_ERASEBKGND), mineErased + 1);
  invalidated = true;
  PostMessageA(their, WM_NULL, 0, 0);  // wakes its pump to see the flag
  other.join();
  EXPECT_EQ(MessagesOf(Drain()), (std::vector<UINT>{WM_PAINT}));
  EXPECT_EQ(mine.Count(WM_ERASEBKGND), mineErased + 1);  // BeginPaint did not erase again
  EXPECT_EQ(theirPaints, 1u);
  EXPECT_EQ(theirs.Count(WM_ERASEBKGND), theirsErased + 1);
  DestroyWindow(local);
}

}  // namespace
}  // namespace vx::testing
