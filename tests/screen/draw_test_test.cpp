// The draw test on the message loop: strokes where the finger goes, smoothing,
// rotation, the two buttons with touch and mouse, the idle time-out, and what
// its paint puts on the screen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/framebuffer.h"
#include "platform/input.h"
#include "screen/draw_test_geometry.h"
#include "tool_fixture.h"

namespace vx::screen_test {
namespace {

using vx::platform::DrawRecord;
using vx::testbed::PalmlinkFault;
namespace code = vx::testbed::palmlink;

// Drives the draw test window with a virtual finger, the mouse, characters and timer ticks, and
// compares what it drew with where the input went. SetUp gives the driver a known record and turns
// smoothing off before the tool starts; StartTool opens the window and empties the draw log, so
// the first paint is not counted with a test's strokes. Strokes then go in as screen points or raw
// panel points, and Marks and Segments pick the start, end and joint lines out of the log by
// colour, width and shape. Pixel checks confirm the result on the screen itself.
constexpr const char* kClass = "ScreenDrawTestClass";
constexpr COLORREF kBackground = RGB(56, 191, 199);
constexpr COLORREF kButton = RGB(91, 130, 200);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
// Equal to the driver's defaults in the smoothing test except for the last value, 0 instead of 1,
// which switches the averaging off.
constexpr std::array<int32_t, 8> kFilterOff = {4, 4, 4, 12, 36, 1, 256, 0};

const RECT kClient = {0, 0, kScreenWidth, kScreenHeight};

// Centres of the start (green) or end (red) marks drawn on WINDOW.
std::vector<POINT> Marks(HWND window, COLORREF colour) {
  std::vector<POINT> marks;
  for (const DrawRecord& r : vx::platform::GetDrawLog()) {
    // A mark is found by its horizontal arm alone, 10 pixels long, so its vertical arm does not
    // count it twice. An arm from (295, 200) to (305, 200) gives the centre (300, 200).
    if (r.call == "LineTo" && r.hwnd == window && r.penColor == colour && r.penWidth == 1 && r.args[1] == r.args[3] &&
        r.args[2] - r.args[0] == 10) {
      marks.push_back({r.args[0] + 5, r.args[1]});
    }
  }
  return marks;
}

// The 2-pixel yellow segments of strokes: from, to.
std::vector<std::pair<POINT, POINT>> Segments(HWND window) {
  std::vector<std::pair<POINT, POINT>> segments;
  for (const DrawRecord& r : vx::platform::GetDrawLog()) {
    if (r.call == "LineTo" && r.hwnd == window && r.penColor == kYellow && r.penWidth == 2) {
      segments.push_back({{r.args[0], r.args[1]}, {r.args[2], r.args[3]}});
    }
  }
  return segments;
}

// For the Clear cell, 128 to 256 across and 576 to 672 down, this is (192, 624).
POINT Centre(DrawCell cell) {
  const RECT r = CellBounds(cell, kClient);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class DrawTestTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    PanelRecord record = PatternedRecord(kDevice);
    // With no flags set, the frame's corners and no smoothing, a point is drawn within 2 pixels of
    // the touch, which the stroke tests rely on.
    record.flags = 0;
    record.fourPointCorners = kFrameCorners;
    driver->setPanelRecord(kDevice, BytesOf(record));
    driver->setFilterCoefficients(kFilterOff);
    driver->setBoundCoefficients({100, 100, 100, 100, 0, 0});
  }
  HWND StartTool() {
    EXPECT_EQ(DoDrawTest(instance(), port(), kDevice, 0, receiver(), kDoneMessage), 1);
    HWND window = Tool(kClass);
    EXPECT_NE(window, nullptr);
    PumpQueued();
    vx::platform::ClearDrawLog();
    return window;
  }
  void Stroke(const std::vector<vx::testbed::ScreenPoint>& points) {
    // One report more than the points, for the release that the finger adds by itself. RawStroke
    // has no such extra, since its last point is the release.
    Deliver([&] { finger->StrokeThrough(points); }, points.size() + 1);
  }
  void RawStroke(const std::vector<vx::testbed::RawPoint>& points) {
    Deliver([&] { controller->firmware().Stroke(points); }, points.size());
  }
  bool Closed(HWND window) { return PumpUntil([&] { return !IsWindow(window); }, 500); }
};

TEST_F(DrawTestTest, AStrokeIsDrawnWhereTheFingerGoes) {
  HWND window = StartTool();
  const std::vector<vx::testbed::ScreenPoint> path = {{300, 200}, {340, 230}, {400, 260}, {460, 300}};
  Stroke(path);
  const std::vector<POINT> starts = Marks(window, kGreen), ends = Marks(window, kRed);
  ASSERT_EQ(starts.size(), 1u);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NEAR(starts[0].x, 300, 2);
  EXPECT_NEAR(starts[0].y, 200, 2);
  EXPECT_NEAR(ends[0].x, 460, 2);
  EXPECT_NEAR(ends[0].y, 300, 2);
  const auto segments = Segments(window);
  ASSERT_EQ(segments.size(), path.size());  // three joints, and the release point onto itself
  // Segment i ends at path point i + 1, and the next segment begins where it ended, so the stroke
  // has no gaps.
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    EXPECT_NEAR(segments[i].second.x, path[i + 1].x, 2) << i;
    EXPECT_NEAR(segments[i].second.y, path[i + 1].y, 2) << i;
    EXPECT_EQ(segments[i + 1].first.x, segments[i].second.x);
  }
  // On the screen: the segment's middle in yellow, the marks' arms in their colours.
  const POINT mid{(segments[1].first.x + segments[1].second.x) / 2, (segments[1].first.y + segments[1].second.y) / 2};
  // The second segment lies clear of both marks, which sit on the first and the third.
  EXPECT_EQ(Pixel(mid.x, mid.y), kYellow);
  // Four pixels out is still on the 5-pixel arm but away from the yellow line, which leaves the
  // start to the right and reaches the end from the left.
  EXPECT_EQ(Pixel(starts[0].x - 4, starts[0].y), kGreen);
  EXPECT_EQ(Pixel(ends[0].x + 4, ends[0].y), kRed);
  EXPECT_EQ(Pixel(ends[0].x, ends[0].y + 4), kRed);
}

TEST_F(DrawTestTest, PanelCornersLandOnTheScreenEdgesInEveryRotation) {
  struct Case {
    int rawX, rawY;
    DWORD rotation;
    // Unrotated, raw (0, 0) is the bottom left: raw Y grows upwards, so 0 gives kScreenHeight and
    // 2047 gives 1. Rotation 2 swaps the ends of both axes, so raw (0, 0) then lands where (2047,
    // 2047) does without rotation.
    POINT drawn;
  } cases[] = {
      {0, 0, 0, {0, kScreenHeight}},          {0, 0, 1, {0, 1}},
      {0, 0, 2, {kScreenWidth - 1, 1}},       {0, 0, 3, {kScreenWidth - 1, kScreenHeight}},
      {2047, 2047, 0, {kScreenWidth - 1, 1}}, {2047, 2047, 2, {0, kScreenHeight}},
      {0, 0, 7, {0, kScreenHeight}},  // any other value: not rotated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rawX << "," << c.rawY << " rotation " << c.rotation);
    driver->setRotation(c.rotation);
    HWND window = StartTool();
    RawStroke({{c.rawX, c.rawY, true}, {c.rawX, c.rawY, false}});
    const std::vector<POINT> starts = Marks(window, kGreen);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].x, c.drawn.x);
    EXPECT_EQ(starts[0].y, c.drawn.y);
    vx::platform::InjectChar(window, 27);
    ASSERT_TRUE(Closed(window));
  }
}

TEST_F(DrawTestTest, SmoothingFollowsTheDriversCoefficients) {
  // Raw X 1000 then 1200 (report units 32000, 38400), Y fixed: with the default
  // coefficients the second point is averaged to 35200, raw 1100.
  struct Case {
    const char* name;
    // With a short reply the driver's values are ignored: they say off here, yet 1100 is expected.
    bool defaultsByShortReply;
    std::array<int32_t, 8> coefficients;
    int expectedRawX;
  } cases[] = {
      {"switched off", false, kFilterOff, 1200},
      {"driver's defaults", false, {4, 4, 4, 12, 36, 1, 256, 1}, 1100},
      {"library's defaults on a short reply", true, kFilterOff, 1100},
      {"newest sample only", false, {0, 0, 0, 1, 1, 1, 256, 1}, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver->setFilterCoefficients(c.coefficients);
    // Eight 4-byte coefficients make 32 bytes, so a reply of 31 is one byte short.
    if (c.defaultsByShortReply) driver->SetFault(code::kGetTouchFilterCoeff, {PalmlinkFault::Kind::kShortReply, 31});
    HWND window = StartTool();
    RawStroke({{1000, 1000, true}, {1200, 1000, true}, {1200, 1000, false}});
    const auto segments = Segments(window);
    ASSERT_GE(segments.size(), 1u);
    // A report counts 32 units per raw step over a range of 65536. Raw 1100 is 35200, about 0.537
    // of the width, and raw 1200 is 38400, about 0.586.
    const int expectedX = static_cast<int>(kScreenWidth * (c.expectedRawX * 32 / 65536.0));
    EXPECT_NEAR(segments[0].second.x, expectedX, 1);
    driver->ClearFaults();
    vx::platform::InjectChar(window, 27);
    ASSERT_TRUE(Closed(window));
  }
}

TEST_F(DrawTestTest, QuitActsOnlyForAPressAndReleaseBothInside) {
  const POINT quit = Centre(DrawCell::Quit);
  const POINT outside{quit.x - 200, quit.y - 150};
  HWND window = StartTool();
  Stroke({{static_cast<double>(quit.x), static_cast<double>(quit.y)}, {double(outside.x), double(outside.y)}});
  Stroke({{double(outside.x), double(outside.y)}, {double(quit.x), double(quit.y)}});
  PumpQueued();
  EXPECT_TRUE(IsWindow(window));  // started inside, ended outside; then the reverse

  // A press with the mouse and a release with the finger act together.
  vx::platform::InjectMouseButton(window, WM_LBUTTONDOWN, quit.x, quit.y);
  PumpQueued();
  // The same stroke did nothing above. With the mouse press inside still remembered, its release
  // inside now ends the test, although the finger itself went down outside.
  Stroke({{double(outside.x), double(outside.y)}, {double(quit.x), double(quit.y)}});
  EXPECT_TRUE(Closed(window));
  EXPECT_EQ(WaitForNotification(), 0);
  EXPECT_EQ(notifications().size(), 1u);
  EXPECT_TRUE(driver->holdsPort(kDevice));

  window = StartTool();
  vx::platform::InjectMouseButton(window, WM_LBUTTONDOWN, quit.x, quit.y);
  vx::platform::InjectMouseButton(window, WM_LBUTTONUP, quit.x + 3, quit.y + 3);
  EXPECT_TRUE(Closed(window));

  window = StartTool();
  Stroke({{double(quit.x), double(quit.y)}, {double(quit.x + 5), double(quit.y + 2)}});
  EXPECT_TRUE(Closed(window));
}

TEST_F(DrawTestTest, ClearWipesTheDrawingOnlyForAStrokeStartedInside) {
  const POINT clear = Centre(DrawCell::Clear);
  HWND window = StartTool();
  Stroke({{600, 200}, {700, 200}});
  ASSERT_FALSE(Segments(window).empty());
  const POINT onStroke{650, Segments(window)[0].first.y};
  ASSERT_EQ(Pixel(onStroke.x, onStroke.y), kYellow);

  // A wipe is a repaint of the whole window: UpdateWindow makes any that is
  // pending at once.
  Stroke({{double(clear.x) + 150, double(clear.y)}, {double(clear.x), double(clear.y)}});
  ASSERT_TRUE(UpdateWindow(window));
  EXPECT_EQ(Pixel(onStroke.x, onStroke.y), kYellow);  // started outside: nothing wiped

  Stroke({{double(clear.x), double(clear.y)}, {double(clear.x) + 4, double(clear.y)}});
  ASSERT_TRUE(UpdateWindow(window));
  EXPECT_EQ(Pixel(onStroke.x, onStroke.y), kBackground);
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(DrawTestTest, IdleTimeOutCountsBothTimersAndOnlyTouchesResetIt) {
  HWND window = StartTool();
  // Both real timers stop, and a touch clears what they counted while the tool
  // started, so that on a slow run no real tick adds to the count.
  KillTimer(window, 0);
  KillTimer(window, 2);
  Stroke({{400, 300}, {405, 300}});
  Ticks(window, 0, 100);
  Ticks(window, 2, 100);
  vx::platform::InjectMouseButton(window, WM_LBUTTONDOWN, 10, 10);  // the mouse does not reset it
  vx::platform::InjectChar(window, 'x');
  PumpQueued();
  Ticks(window, 2, 1);
  ASSERT_TRUE(IsWindow(window));  // 201 counted
  Stroke({{500, 300}, {505, 300}});  // a touch does
  // Without the reset the count would reach 402 here. After a touch 201 ticks are still allowed,
  // and the next one, the 202nd, closes the window.
  Ticks(window, 0, 201);
  ASSERT_TRUE(IsWindow(window));
  Ticks(window, 0, 1);
  EXPECT_TRUE(Closed(window));
  EXPECT_EQ(WaitForNotification(), 0);
}

TEST_F(DrawTestTest, ItsOwnTimerAndTheFramesBothTick) {
  StartTool();
  ClearTimerMessages();
  PumpFor(1000);  // the real timers: their ticks over a second are counted
  // Every 100 ms and every 300 ms: never faster, and the first clearly more often.
  EXPECT_LE(TimerMessages(0), 11);
  // A second holds 10 periods of 100 ms and 3 of 300 ms; one more is allowed for a tick that falls
  // on the edge, hence 11 and 4. The lower bounds stay loose because a busy machine delivers timer
  // messages late or merges them.
  EXPECT_LE(TimerMessages(2), 4);
  EXPECT_GE(TimerMessages(2), 1);
  EXPECT_GT(TimerMessages(0), TimerMessages(2));
}

TEST_F(DrawTestTest, PaintShowsBackgroundButtonsAndGrid) {
  StartTool();
  const RECT clear = CellBounds(DrawCell::Clear, kClient);
  const RECT quit = CellBounds(DrawCell::Quit, kClient);
  EXPECT_EQ(Pixel(300, 300), kBackground);
  // Five pixels in from a corner is past the grid line on the cell's bound and clear of the label
  // in the middle.
  EXPECT_EQ(Pixel(clear.left + 5, clear.top + 5), kButton);
  EXPECT_EQ(Pixel(quit.right - 5, quit.bottom - 5), kButton);
  EXPECT_EQ(Pixel(128, 300), RGB(255, 255, 255));  // grid line 1
  EXPECT_EQ(Pixel(300, kScreenHeight - 96), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(0, 300), RGB(0, 0, 0));  // the outline in the default pen
  // The labels: white ink on the button colour, centred in each cell.
  const vx::platform::ScreenImage screen = vx::platform::CaptureScreen();
  for (const RECT& cell : {clear, quit}) {
    const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
    // Glyph shapes depend on the font, so only a minimum of white pixels is asked for, in a 40 by
    // 16 box around the centre.
    EXPECT_GT(screen.Count(RGB(255, 255, 255), cx - 20, cy - 8, cx + 20, cy + 8), 10u);
  }
}

TEST_F(DrawTestTest, ARightClickOrEscapeEndsTheTestAndGivesThePortBack) {
  for (UINT how : {static_cast<UINT>(WM_RBUTTONDOWN), static_cast<UINT>(WM_CHAR)}) {
    ClearNotifications();
    const int beeps = Beeps();
    MouseModeStandIn mouseMode(true);
    HWND window = StartTool();
    // While the tool runs it has the port, not the driver; the check after closing shows that it
    // was given back.
    EXPECT_FALSE(driver->holdsPort(kDevice));
    EXPECT_FALSE(mouseMode.visible());
    if (how == WM_CHAR) {
      vx::platform::InjectChar(window, 27);
    } else {
      vx::platform::InjectMouseButton(window, WM_RBUTTONDOWN, 50, 50);
    }
    EXPECT_TRUE(Closed(window));
    EXPECT_EQ(WaitForNotification(), 0);
    EXPECT_EQ(notifications().size(), 1u);
    EXPECT_EQ(Beeps(), beeps);
    EXPECT_TRUE(driver->holdsPort(kDevice));
    EXPECT_TRUE(mouseMode.visible());
  }
}

TEST_F(DrawTestTest, WithoutANotificationWindowNothingIsPosted) {
  ASSERT_EQ(DoDrawTest(instance(), port(), kDevice, 0, nullptr, kDoneMessage), 1);
  HWND window = Tool(kClass);
  ASSERT_NE(window, nullptr);
  PumpQueued();
  vx::platform::InjectChar(window, 27);
  EXPECT_TRUE(Closed(window));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(notifications().empty());
  EXPECT_TRUE(driver->holdsPort(kDevice));
}

TEST_F(DrawTestTest, AReleaseWithoutAStrokeDrawsOnlyTheEndMark) {
  HWND window = StartTool();
  // With no press before it, the release has no earlier point to join, so even the usual segment
  // onto itself is missing.
  RawStroke({{1024, 1024, false}});
  EXPECT_TRUE(Segments(window).empty());
  EXPECT_TRUE(Marks(window, kGreen).empty());
  ASSERT_EQ(Marks(window, kRed).size(), 1u);
}

TEST(DrawTestCells, PointsOnABoundAreOutside) {
  const RECT c = CellBounds(DrawCell::Clear, kClient);
  EXPECT_EQ(c.left, 128);
  EXPECT_EQ(c.right, 256);
  EXPECT_EQ(c.top, kScreenHeight - 192);
  EXPECT_EQ(c.bottom, kScreenHeight - 96);
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{129, 600, true}, {128, 600, false}, {256, 600, false}, {255, 600, true},
               {200, 576, false}, {200, 577, true},  {200, 672, false}, {200, 671, true}};
  for (const Case& k : cases) {
    // All four bounds are outside: 129 and 255 are in while 128 and 256 are not, and down the side
    // 577 and 671 are in while 576 and 672 are not.
    EXPECT_EQ(InsideCell(DrawCell::Clear, kClient, k.x, k.y), k.inside) << k.x << "," << k.y;
  }
  EXPECT_TRUE(InsideCell(DrawCell::Quit, kClient, 800, 600));
  EXPECT_FALSE(InsideCell(DrawCell::Quit, kClient, 768, 600));
}

}  // namespace
}  // namespace vx::screen_test
