// Drawing on windows: client and window DCs, translation and clipping to the
// window, hidden and destroyed windows, the screen's size.
#include <atomic>
#include <chrono>
#include <thread>

#include "gdi_fixture.h"
#include "platform/screen.h"

namespace vx::platform::testing {
namespace {

// Draws through window and screen DCs, then reads the screen back by pixel, by bounding box or by
// counting a colour, to check translation, clipping, erasing and resizing. The fixture paints the
// screen in a background colour and creates one hidden popup per test, so a test has to show the
// window before its drawing can land. Most tests flood far beyond the window in red: what turns
// red shows where the DC points, and what stays background shows the clip. Two tests also compare
// the number of device contexts before and after, which catches a DC that was not released.
constexpr COLORREF kRed = RGB(255, 0, 0);
// Right and bottom are exclusive: the window is 200 by 100 pixels, client (0, 0) is screen (100,
// 50) and the last column inside is x = 299.
constexpr RECT kWindowRect{100, 50, 300, 150};

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class WindowDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillScreen(kBackground);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    // The painting test depends on this brush: its erased area has to come out white.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "GdiWindowDrawTest";
    RegisterClassExA(&wc);  // may exist from an earlier test
    // WS_POPUP gives no caption or border, so the client area equals the window rectangle and
    // client coordinates map to the screen by adding left and top.
    hwnd_ = CreateWindowExA(0, "GdiWindowDrawTest", "", WS_POPUP, kWindowRect.left, kWindowRect.top,
                            kWindowRect.right - kWindowRect.left, kWindowRect.bottom - kWindowRect.top, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    // Null when a test has already destroyed the window itself.
    if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  }

  // Fills a rectangle far larger than the window, in DC coordinates.
  static void FillEverything(HDC dc) {
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT huge{-5000, -5000, 5000, 5000};
    // Success means the call was accepted, not that pixels changed: the hidden-window test gets 1
    // here as well.
    EXPECT_EQ(FillRect(dc, &huge, red), 1);
    DeleteObject(red);
  }

  HWND hwnd_ = nullptr;
};

TEST_F(WindowDrawTest, ClientDcIsTranslatedToTheWindowAndClippedToIt) {
  ShowWindow(hwnd_, SW_SHOW);
  HDC dc = GetDC(hwnd_);
  ASSERT_NE(dc, nullptr);
  FillEverything(dc);
  EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
  EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);  // outside the window's clip
  EXPECT_EQ(GetDrawLog().back().hwnd, hwnd_);
  EXPECT_EQ(ReleaseDC(hwnd_, dc), 1);
  const RECT box = InkBox(kRed);
  EXPECT_EQ(box.left, kWindowRect.left);
  EXPECT_EQ(box.top, kWindowRect.top);
  EXPECT_EQ(box.right, kWindowRect.right);
  EXPECT_EQ(box.bottom, kWindowRect.bottom);
}

TEST_F(WindowDrawTest, LinesUseClientCoordinates) {
  ShowWindow(hwnd_, SW_SHOW);
  // For this frameless popup the window DC has the same origin as the client DC.
  HDC dc = GetWindowDC(hwnd_);
  ASSERT_NE(dc, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, 10, 20, nullptr);
  // LineTo leaves out its end point, so pixels 10 to 29 are drawn and the exclusive right edge of
  // the ink is 30, screen x 130.
  LineTo(dc, 30, 20);
  // A pen must not be deleted while it is selected into a DC.
  SelectObject(dc, old);
  DeleteObject(pen);
  ReleaseDC(hwnd_, dc);
  const RECT box = InkBox(kRed);
  EXPECT_EQ(box.left, kWindowRect.left + 10);
  EXPECT_EQ(box.right, kWindowRect.left + 30);
  EXPECT_EQ(box.top, kWindowRect.top + 20);
}

TEST_F(WindowDrawTest, HiddenWindowDrawsNothingAndAGoneWindowFails) {
  HDC dc = GetDC(hwnd_);  // created without WS_VISIBLE
  ASSERT_NE(dc, nullptr);
  FillEverything(dc);
  EXPECT_EQ(CaptureScreen().Count(kRed, 0, 0, 1024, 768), 0u);
  // The DC is deliberately still held, to see what drawing does once its window is gone.
  ASSERT_TRUE(DestroyWindow(hwnd_));
  const RECT rc{0, 0, 10, 10};
  EXPECT_EQ(FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  EXPECT_EQ(ReleaseDC(hwnd_, dc), 1);  // the DC itself is still released
  EXPECT_EQ(GetDC(hwnd_), nullptr);
  EXPECT_EQ(GetWindowDC(hwnd_), nullptr);
  // Keeps TearDown from destroying the window a second time.
  hwnd_ = nullptr;
}

TEST_F(WindowDrawTest, WindowsAboveAreCutOutOfTheDcButNotOutOfTheScreenDc) {
  ShowWindow(hwnd_, SW_SHOW);
  // Covers screen (200, 100) to (400, 200), so it overlaps only the lower right quarter of the
  // first window, 100 by 50 pixels.
  HWND above = CreateWindowExA(0, "GdiWindowDrawTest", "", WS_POPUP | WS_VISIBLE, 200, 100, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(above, nullptr);
  // Starts the counts from plain background, whatever showing the two windows has painted.
  FillScreen(kBackground);
  HDC dc = GetDC(hwnd_);
  FillEverything(dc);
  EXPECT_EQ(GetPixel(dc, 150, 75), CLR_INVALID);  // screen (250, 125), under the upper window
  ReleaseDC(hwnd_, dc);
  ScreenImage image = CaptureScreen();
  // 20000 pixels of window less 5000 under the upper one leaves 15000.
  EXPECT_EQ(image.Count(kRed, 0, 0, 1024, 768), 200u * 100u - 100u * 50u);
  EXPECT_EQ(image.At(250, 125), kBackground);
  EXPECT_EQ(image.At(150, 125), kRed);

  // A null window gives the DC of the whole screen, which no window clips.
  HDC screen = GetDC(nullptr);
  FillEverything(screen);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(GetScreenPixel(250, 125), kRed);
  DestroyWindow(above);
}

TEST_F(WindowDrawTest, DrawingWhileAnotherThreadMovesAndShowsTheWindow) {
  const size_t dcs = CountDeviceContexts();
  std::atomic<bool> stop{false};
  std::atomic<int> fills{0};
  std::thread painter([&] {
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT rc{0, 0, 50, 50};
    while (!stop) {
      HDC dc = GetDC(hwnd_);
      if (dc == nullptr) break;
      // FillRect returns 1 on success, so the sum counts the successful fills.
      fills += FillRect(dc, &rc, red);
      ReleaseDC(hwnd_, dc);
    }
    DeleteObject(red);
  });
  // Keeps moving until the painter has drawn a good number of times (or 5 s pass).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Both goals must be met before the deadline: 300 moves and 100 fills.
  for (int i = 0; (i < 300 || fills < 100) && std::chrono::steady_clock::now() < deadline; ++i) {
    ShowWindow(hwnd_, i % 2 ? SW_HIDE : SW_SHOW);
    SetWindowPos(hwnd_, nullptr, 100 + i % 7, 50, 200, 100, SWP_NOZORDER);
  }
  stop = true;
  // The painter uses hwnd_, so it has to end before TearDown destroys the window.
  painter.join();
  EXPECT_GE(fills.load(), 100);
  EXPECT_EQ(CountDeviceContexts(), dcs);
}

LRESULT CALLBACK PaintingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  // BeginPaint has the background erased before the text is drawn, so the red lands on the class
  // brush's white.
  HDC dc = BeginPaint(hwnd, &ps);
  SetTextColor(dc, kRed);
  TextOutA(dc, 0, 0, "paint", 5);
  EndPaint(hwnd, &ps);
  return 0;
}

TEST_F(WindowDrawTest, PaintingErasesWithTheClassBrushAndDrawsInClientCoordinates) {
  // Swapped in before the window is shown, so the first paint already reaches PaintingProc.
  SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintingProc));
  const size_t dcs = CountDeviceContexts();
  ShowWindow(hwnd_, SW_SHOW);
  // UpdateWindow sends WM_PAINT directly, so the painting is finished when it returns.
  ASSERT_TRUE(UpdateWindow(hwnd_));
  const ScreenImage image = CaptureScreen();
  const RECT& w = kWindowRect;
  const size_t area = static_cast<size_t>(w.right - w.left) * (w.bottom - w.top);
  const size_t white = image.Count(RGB(255, 255, 255), w.left, w.top, w.right, w.bottom);
  const size_t red = image.Count(kRed, w.left, w.top, w.left + 5 * kFontCellWidth, w.top + kFontCellHeight);
  EXPECT_GT(red, 10u);
  // Red is counted only in the five character cells at the top left; any stray colour or red
  // elsewhere in the window breaks this sum.
  EXPECT_EQ(white + red, area);
  EXPECT_EQ(image.Count(kBackground, 0, 0, 1024, 768), 1024u * 768u - area);
  EXPECT_EQ(CountDeviceContexts(), dcs);  // EndPaint released the DC
}

TEST(ScreenSizeDrawTest, FramebufferFollowsTheScreenSize) {
  const SIZE original = GetScreenSize();
  ASSERT_TRUE(SetScreenSize(640, 480));
  HDC dc = GetDC(nullptr);
  HBRUSH red = CreateSolidBrush(kRed);
  const RECT huge{-10, -10, 5000, 5000};
  FillRect(dc, &huge, red);
  DeleteObject(red);
  ReleaseDC(nullptr, dc);
  const ScreenImage image = CaptureScreen();
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  EXPECT_EQ(image.Count(kRed, 0, 0, 640, 480), 640u * 480u);
  EXPECT_EQ(GetScreenPixel(640, 0), CLR_INVALID);
  // Other tests count over 1024 by 768, so the size must be put back. The checks above are
  // EXPECTs, which let a mismatch still reach this line.
  ASSERT_TRUE(SetScreenSize(original.cx, original.cy));
  EXPECT_EQ(CaptureScreen().width, original.cx);
}

}  // namespace
}  // namespace vx::platform::testing
