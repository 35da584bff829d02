// Arcs, ellipses, rectangles and FillRect.
#include "gdi_fixture.h"

namespace vx::platform::testing {
namespace {

// Draws arcs, rectangles and ellipses with a chosen pen and brush, then checks single pixels,
// colour counts and the bounding box of the ink. The edges follow two rules: Rectangle and
// FillRect leave out the right and bottom coordinates, while Arc and Ellipse ink them. Pens and
// brushes stay selected in the DC from one call to the next, so each shape is drawn with whatever
// was selected last.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

using ShapeTest = ScreenDcTest;

TEST_F(ShapeTest, ArcWithEqualStartAndEndDrawsTheWholeCircleAroundItsCentre) {
  const int x = 600, y = 400;
  for (int r = 5; r <= 25; r += 5) {  // the calibration rings
    SCOPED_TRACE(::testing::Message() << "radius " << r);
    FillScreen(kBackground);
    UsePen(1, kRed);
    // Both radials go through the same corner of the box, which asks for the full turn.
    ASSERT_TRUE(Arc(dc_, x - r, y - r, x + r, y + r, x + r, y - r, x + r, y - r));
    const ScreenImage image = CaptureScreen();
    EXPECT_EQ(image.At(x + r, y), kRed);
    EXPECT_EQ(image.At(x - r, y), kRed);
    EXPECT_EQ(image.At(x, y - r), kRed);
    EXPECT_EQ(image.At(x, y + r), kRed);
    EXPECT_EQ(image.At(x, y), kBackground);
    // About 0.7 r from the centre, so inside the ring: Arc draws a line and fills nothing.
    EXPECT_EQ(image.At(x + r / 2, y + r / 2), kBackground);
    const RECT box = InkBox(kRed);
    EXPECT_EQ(box.left, x - r);
    // InkBox is exclusive on the right, so r = 5 inks columns 595 to 605 and gives 606.
    EXPECT_EQ(box.right, x + r + 1);
    EXPECT_EQ(box.top, y - r);
    EXPECT_EQ(box.bottom, y + r + 1);
  }
}

TEST_F(ShapeTest, ArcRunsCounterClockwiseFromStartRadialToEndRadial) {
  const int x = 300, y = 300, r = 40;
  // The radial points are 100 away from the centre and the radius is 40: only their direction
  // counts. Screen y grows downwards, so y - 100 is the top.
  const struct {
    POINT start, end;
    bool right, top, left, bottom;
  } cases[] = {
      {{x + 100, y}, {x, y - 100}, true, true, false, false},   // right to top: one quarter
      {{x, y - 100}, {x + 100, y}, false, false, true, true},   // top to right: three quarters
      {{x - 100, y}, {x + 100, y}, false, false, true, true},   // left to right: lower half
  };
  for (const auto& c : cases) {
    FillScreen(kBackground);
    UsePen(1, kGreen);
    ASSERT_TRUE(Arc(dc_, x - r, y - r, x + r, y + r, c.start.x, c.start.y, c.end.x, c.end.y));
    const ScreenImage image = CaptureScreen();
    // Probes a little off the axes, so that the ends of the arc do not decide.
    const int d = 10;
    // The right and top probes both lie in the upper right quarter, the left and bottom ones in
    // the lower left. The quarter arc therefore meets the first two, and the other two arcs meet
    // only the last two.
    EXPECT_EQ(image.Count(kGreen, x + r - 3, y - d - 3, x + r + 3, y - d + 3) > 0, c.right);
    EXPECT_EQ(image.Count(kGreen, x + d - 3, y - r - 3, x + d + 3, y - r + 3) > 0, c.top);
    EXPECT_EQ(image.Count(kGreen, x - r - 3, y + d - 3, x - r + 3, y + d + 3) > 0, c.left);
    EXPECT_EQ(image.Count(kGreen, x - d - 3, y + r - 3, x - d + 3, y + r + 3) > 0, c.bottom);
  }
}

TEST_F(ShapeTest, RectangleOutlinesWithThePenFillsWithTheBrushAndExcludesRightAndBottom) {
  UsePen(1, kBlue);
  UseBrush(kGreen);
  ASSERT_TRUE(Rectangle(dc_, 100, 100, 110, 120));
  const ScreenImage image = CaptureScreen();
  for (const POINT p : {POINT{100, 100}, POINT{109, 100}, POINT{100, 119}, POINT{109, 119}, POINT{105, 100},
                        POINT{100, 110}, POINT{109, 110}, POINT{105, 119}}) {
    EXPECT_EQ(image.At(p.x, p.y), kBlue) << p.x << "," << p.y;
  }
  // The outline takes columns 100 and 109 and rows 100 and 119, which leaves 8 by 18 inside. The
  // same count for the whole screen and for the interior shows that no green got out.
  EXPECT_EQ(image.Count(kGreen, 0, 0, 1024, 768), 8u * 18u);
  EXPECT_EQ(image.Count(kGreen, 101, 101, 109, 119), 8u * 18u);
  EXPECT_EQ(image.At(110, 110), kBackground);
  EXPECT_EQ(image.At(105, 120), kBackground);
}

TEST_F(ShapeTest, RectangleWithNullPenOrHollowBrushDrawsOnlyTheOtherPart) {
  ASSERT_NE(SelectObject(dc_, GetStockObject(NULL_PEN)), nullptr);
  UseBrush(kGreen);
  ASSERT_TRUE(Rectangle(dc_, 10, 10, 20, 20));
  ASSERT_NE(SelectObject(dc_, GetStockObject(BLACK_PEN)), nullptr);
  ASSERT_NE(SelectObject(dc_, GetStockObject(NULL_BRUSH)), nullptr);
  ASSERT_TRUE(Rectangle(dc_, 50, 50, 60, 60));
  const ScreenImage image = CaptureScreen();
  // Without a pen the fill reaches the edge: 10 by 10. The hollow one has an outline of 100 - 64 =
  // 36 pixels and an untouched interior of 64.
  EXPECT_EQ(image.Count(kGreen, 10, 10, 20, 20), 100u);
  EXPECT_EQ(image.Count(RGB(0, 0, 0), 50, 50, 60, 60), 36u);
  EXPECT_EQ(image.Count(kBackground, 51, 51, 59, 59), 64u);
}

TEST_F(ShapeTest, FillRectUsesTheGivenBrushAndExcludesRightAndBottom) {
  HBRUSH brush = CreateSolidBrush(kRed);
  const RECT rc{200, 200, 210, 205};
  ASSERT_EQ(FillRect(dc_, &rc, brush), 1);
  // Zero width: the call succeeds but inks nothing, so the total below stays at 10 * 5 = 50.
  const RECT empty{300, 300, 300, 310};
  ASSERT_EQ(FillRect(dc_, &empty, brush), 1);
  ASSERT_TRUE(DeleteObject(brush));
  const ScreenImage image = CaptureScreen();
  EXPECT_EQ(image.Count(kRed, 0, 0, 1024, 768), 50u);
  EXPECT_EQ(image.At(209, 204), kRed);
  EXPECT_EQ(image.At(210, 204), kBackground);
  EXPECT_EQ(image.At(209, 205), kBackground);
  EXPECT_EQ(FillRect(dc_, &rc, brush), 0);  // deleted brush
  EXPECT_EQ(FillRect(dc_, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
}

TEST_F(ShapeTest, EllipseFillsWithTheBrushInsideThePenOutline) {
  UsePen(1, kBlue);
  UseBrush(kGreen);
  ASSERT_TRUE(Ellipse(dc_, 400, 300, 440, 320));
  const ScreenImage image = CaptureScreen();
  EXPECT_EQ(image.At(420, 310), kGreen);
  EXPECT_EQ(image.At(400, 310), kBlue);
  // The box's right coordinate is inked here, unlike with Rectangle.
  EXPECT_EQ(image.At(440, 310), kBlue);
  EXPECT_EQ(image.At(420, 300), kBlue);
  EXPECT_EQ(image.At(401, 301), kBackground);  // outside the curve, inside the box
}

TEST_F(ShapeTest, FarShapesAreClippedToTheScreen) {
  UseBrush(kRed);
  // The outline of the default black pen falls far off screen, so every visible pixel takes the
  // brush.
  ASSERT_TRUE(Rectangle(dc_, -2000000000, -2000000000, 2000000000, 2000000000));
  EXPECT_EQ(CaptureScreen().Count(kRed, 0, 0, 1024, 768), 1024u * 768u);
  UsePen(3, kBlue);
  ASSERT_TRUE(Arc(dc_, -2000000000, -2000000000, 2000000000, 2000000000, 0, 0, 0, 0));
  // The red brush is still selected, so the interior repaints the screen red. Any blue from either
  // curve would lower the count.
  ASSERT_TRUE(Ellipse(dc_, -2000000000, -2000000000, 2000000000, 2000000000));
  EXPECT_EQ(CaptureScreen().Count(kRed, 0, 0, 1024, 768), 1024u * 768u);
}

}  // namespace
}  // namespace vx::platform::testing
