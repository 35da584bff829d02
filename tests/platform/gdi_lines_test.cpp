// Lines: end point excluded, pen widths, pen styles, crosses, far coordinates.
#include <chrono>
#include <cstdlib>

#include "gdi_fixture.h"
#include "support/timing.h"

namespace vx::platform::testing {
namespace {

// Draws lines on the fixture's screen DC, then inspects a captured image, mostly by counting the
// pixels of one colour inside a rectangle whose right and bottom edges are excluded. Capture has
// to follow drawing, since the image shows the screen as it was at that moment. Loops refill the
// screen for each case, or ink left by the case before would be counted again.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);

using LineTest = ScreenDcTest;

TEST_F(LineTest, ThinLineCoversStartAndEveryStepButNotTheEndPoint) {
  // Both signs and both major axes are covered. (-7, 3) steps along x and inks 7 pixels, x 300
  // down to 294; (3, -9) steps along y and inks 9; (1, 0) inks just the start.
  const struct {
    int dx, dy;
  } cases[] = {{10, 0}, {-10, 0}, {0, 10}, {0, -10}, {10, 10}, {-7, 3}, {3, -9}, {-12, -12}, {1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "direction " << c.dx << "," << c.dy);
    FillScreen(kBackground);
    UsePen(1, kRed);
    const int x0 = 300, y0 = 300;
    Line(x0, y0, x0 + c.dx, y0 + c.dy);
    const ScreenImage image = CaptureScreen();
    EXPECT_EQ(image.At(x0, y0), kRed);
    EXPECT_NE(image.At(x0 + c.dx, y0 + c.dy), kRed);
    // One pixel per step along the major axis: no gaps, no doubles, no end point.
    EXPECT_EQ(image.Count(kRed, 0, 0, image.width, image.height),
              static_cast<size_t>(std::max(std::abs(c.dx), std::abs(c.dy))));
  }
}

TEST_F(LineTest, LineToMovesTheCurrentPositionAndMoveToExReturnsThePrevious) {
  Line(10, 20, 30, 40);
  POINT previous{-1, -1};
  ASSERT_TRUE(MoveToEx(dc_, 5, 6, &previous));
  // LineTo leaves the position at its end point even though that pixel is not drawn.
  EXPECT_EQ(previous.x, 30);
  EXPECT_EQ(previous.y, 40);
}

TEST_F(LineTest, PenOfWidthWDrawsWPixelsThickAcrossHorizontalAndVerticalLines) {
  for (int width : {1, 2, 3, 4, 15}) {
    SCOPED_TRACE(::testing::Message() << "width " << width);
    FillScreen(kBackground);
    UsePen(width, kYellow);
    Line(100, 200, 300, 200);
    Line(500, 100, 500, 300);
    const ScreenImage image = CaptureScreen();
    // Column 200 crosses the middle of the horizontal line, far from its ends, so end caps cannot
    // add to the count.
    EXPECT_EQ(image.Count(kYellow, 200, 0, 201, 400), static_cast<size_t>(width));  // a column across
    // Subtracting the part left of x = 400 leaves columns 400 to 1023 of row 150, where only the
    // vertical line at x = 500 passes.
    EXPECT_EQ(image.Count(kYellow, 0, 150, 1024, 151) - image.Count(kYellow, 0, 150, 400, 151),
              static_cast<size_t>(width));  // a row across the vertical line
  }
}

TEST_F(LineTest, WidthZeroIsOnePixelAndNullPenDrawsNothing) {
  UsePen(0, kRed);
  Line(100, 100, 200, 100);
  EXPECT_EQ(CaptureScreen().Count(kRed, 0, 0, 1024, 768), 100u);

  FillScreen(kBackground);
  // A created PS_NULL pen, even with width 5, and the stock NULL_PEN must behave alike: all 786432
  // pixels keep the background.
  UsePen(5, kRed, PS_NULL);
  Line(100, 100, 200, 100);
  ASSERT_TRUE(SelectObject(dc_, GetStockObject(NULL_PEN)) != nullptr);
  Line(100, 120, 200, 120);
  EXPECT_EQ(CaptureScreen().Count(kBackground, 0, 0, 1024, 768), 1024u * 768u);
}

TEST_F(LineTest, DashedAndDottedPensLeaveGaps) {
  for (int style : {PS_DASH, PS_DOT}) {
    SCOPED_TRACE(::testing::Message() << "style " << style);
    FillScreen(kBackground);
    UsePen(1, kRed, style);
    Line(100, 100, 300, 100);
    // The window holds 200 pixels. A solid line would ink them all, so the upper bound proves
    // gaps, and the lower one proves that something was drawn.
    const size_t inked = CaptureScreen().Count(kRed, 100, 100, 300, 101);
    EXPECT_GT(inked, 50u);
    EXPECT_LT(inked, 190u);
  }
}

TEST_F(LineTest, CrossOfTwoWideLinesHasItsColourAtTheCentreAndAlongBothArms) {
  // The calibration cross: a 2-pixel pen, two diagonals through (x, y).
  const int x = 400, y = 250;
  UsePen(2, kYellow);
  Line(x - 10, y - 10, x + 10, y + 10);
  Line(x + 10, y - 10, x - 10, y + 10);
  const ScreenImage image = CaptureScreen();
  for (const POINT p : {POINT{x, y}, POINT{x - 6, y - 6}, POINT{x + 6, y + 6}, POINT{x + 6, y - 6},
                        POINT{x - 6, y + 6}}) {
    EXPECT_EQ(image.At(p.x, p.y), kYellow) << p.x << "," << p.y;
  }
  // These points lie between the arms, about 4 pixels (6 / sqrt 2) from either diagonal, out of
  // reach of a 2-pixel pen.
  for (const POINT p : {POINT{x, y - 6}, POINT{x - 6, y}, POINT{x + 6, y}, POINT{x, y + 6}}) {
    EXPECT_EQ(image.At(p.x, p.y), kBackground) << p.x << "," << p.y;
  }
  const RECT box = InkBox(kYellow);
  // One pixel beyond the end points at +-10 is allowed for the pen's thickness. Right and bottom
  // are exclusive, hence 12 and not 11.
  EXPECT_GE(box.left, x - 11);
  EXPECT_LE(box.right, x + 12);
  EXPECT_GE(box.top, y - 11);
  EXPECT_LE(box.bottom, y + 12);
}

TEST_F(LineTest, FarEndPointsAreClippedNotWalked) {
  UsePen(15, kRed);
  const auto start = std::chrono::steady_clock::now();
  // The span is 4000000000, more than a 32-bit int holds, so the differences need a wider type.
  // The diagonal still passes through (500, 500).
  Line(-2000000000, -2000000000, 2000000000, 2000000000);
  Line(-2000000000, 700, 2000000000, 700);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, vx::testing::kLongLate);
  const ScreenImage image = CaptureScreen();
  EXPECT_EQ(image.At(500, 500), kRed);
  EXPECT_EQ(image.At(0, 700), kRed);
  EXPECT_EQ(image.At(1023, 700), kRed);
  EXPECT_EQ(image.At(500, 600), kBackground);
}

}  // namespace
}  // namespace vx::platform::testing
