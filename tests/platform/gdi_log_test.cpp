// The draw log, and drawing from several threads at once.
#include <thread>
#include <vector>

#include "gdi_fixture.h"

namespace vx::platform::testing {
namespace {

using DrawLogTest = ScreenDcTest;

// Checks the record that each drawing call leaves in the draw log, then has four threads draw on
// the shared screen through DCs of their own. Records keep the colours and text in use at the time
// of the call, so they stay readable after the brush is deleted. Line yields two records, MoveToEx
// and LineTo, and the latter's args begin with the start point; the setters yield none.
TEST_F(DrawLogTest, RecordsEachCallWithItsArgumentsColoursAndText) {
  UsePen(2, RGB(255, 255, 0));
  SetTextColor(dc_, RGB(1, 2, 3));
  SetTextAlign(dc_, TA_CENTER | TA_TOP);
  Line(10, 20, 30, 40);
  TextOutA(dc_, 512, 300, "hello", 5);
  HBRUSH brush = CreateSolidBrush(RGB(56, 191, 199));
  const RECT rc{1, 2, 3, 4};
  FillRect(dc_, &rc, brush);
  DeleteObject(brush);

  const std::vector<DrawRecord> log = GetDrawLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].call, "MoveToEx");
  EXPECT_EQ(log[1].call, "LineTo");
  EXPECT_EQ(log[1].args, (std::vector<int>{10, 20, 30, 40}));
  EXPECT_EQ(log[1].penColor, RGB(255, 255, 0));
  EXPECT_EQ(log[1].penWidth, 2);
  EXPECT_EQ(log[1].hdc, dc_);
  EXPECT_EQ(log[1].hwnd, nullptr);
  EXPECT_EQ(log[2].call, "TextOutA");
  EXPECT_EQ(log[2].text, "hello");
  EXPECT_EQ(log[2].textColor, RGB(1, 2, 3));
  EXPECT_EQ(log[2].textAlign, static_cast<UINT>(TA_CENTER | TA_TOP));
  EXPECT_EQ(log[3].call, "FillRect");
  EXPECT_EQ(log[3].brushColor, RGB(56, 191, 199));  // the brush passed, not the selected one
  EXPECT_EQ(log[3].args, (std::vector<int>{1, 2, 3, 4}));

  ClearDrawLog();
  EXPECT_TRUE(GetDrawLog().empty());
  EXPECT_FALSE(LineTo(nullptr, 1, 1));
  EXPECT_TRUE(GetDrawLog().empty());  // failed calls are not recorded
}

TEST(DrawThreadsTest, ThreadsDrawingAtOnceEachGetTheirOwnBand) {
  FillScreen(kBackground);
  // Taken before any thread starts, so that equal counts at the end prove each round gave back its
  // pen and DC.
  const size_t objects = CountGdiObjects();
  const size_t dcs = CountDeviceContexts();
  constexpr int kThreads = 4;
  constexpr int kBand = 100;
  const auto colourOf = [](int t) { return RGB(50 * (t + 1), 255 - 40 * t, 30 * t); };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while threads run; colourOf outlives them thanks to
    // the joins below.
    threads.emplace_back([t, &colourOf] {
      for (int round = 0; round < 20; ++round) {
        HDC dc = GetDC(nullptr);
        HPEN pen = CreatePen(PS_SOLID, 1, colourOf(t));
        HGDIOBJ old = SelectObject(dc, pen);
        for (int y = t * kBand; y < (t + 1) * kBand; ++y) {
          MoveToEx(dc, 0, y, nullptr);
          // The end point is excluded, so x = 1024 inks columns 0 to 1023.
          LineTo(dc, 1024, y);
        }
        // Deselecting first lets DeleteObject free the pen at once.
        SelectObject(dc, old);
        DeleteObject(pen);
        ReleaseDC(nullptr, dc);
      }
    });
  }
  // All drawing must be over before the screen and the counts are read.
  for (std::thread& th : threads) th.join();
  const ScreenImage image = CaptureScreen();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(image.Count(colourOf(t), 0, t * kBand, 1024, (t + 1) * kBand), 1024u * kBand) << t;
  }
  EXPECT_EQ(CountGdiObjects(), objects);
  EXPECT_EQ(CountDeviceContexts(), dcs);
}

}  // namespace
}  // namespace vx::platform::testing
