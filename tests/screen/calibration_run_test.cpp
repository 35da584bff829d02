// What the two calibration windows share: accepting a touch, cancelling, the
// time-out, the rings and time bar, the mouse-mode window, handing the port
// back. Run on the message loop with the virtual finger.
#include <gtest/gtest.h>

#include <cstring>

#include "calibration_kinds.h"
#include "platform/framebuffer.h"
#include "platform/input.h"

namespace vx::screen_test {
namespace {

// Runs the same scenarios against both calibration windows, through one fixture whose parameter
// supplies the class name, the start function and the target positions. A test starts the tool,
// feeds it touches, characters or timer ticks, and then reads the outcome from the screen, the
// notifications and the driver's record and log. Input takes effect on the message loop, so the
// end of a run has to be awaited before the record is compared. The driver outlives a single run,
// so its counts and log carry over to the next.
class CalibrationRunTest : public ToolTest, public ::testing::WithParamInterface<const CalibrationKind*> {
 protected:
  const CalibrationKind& kind() const { return *GetParam(); }
  HWND StartTool(HWND notify) {
    EXPECT_EQ(kind().start(instance(), port(), kDevice, pnp(), notify, kDoneMessage), 1);
    HWND window = Tool(kind().className);
    EXPECT_NE(window, nullptr);
    PumpQueued();  // attach, start, first paint
    return window;
  }
  HWND StartTool() { return StartTool(receiver()); }
  // The default of 55 reports lies above the fifty that a touch needs, so one call is one accepted
  // touch.
  void TouchTarget(int k, int reports = 55) { Touch(kind().Exact(k).x, kind().Exact(k).y, reports); }
  COLORREF CrossPixel(int k) const { return Pixel(kind().Cross(k).x, kind().Cross(k).y); }
  // Searches the whole log, so a write from an earlier run counts too; a test that repeats runs
  // clears the log first.
  bool SetRequested() const {
    for (const auto& r : driver->Log())
      if (r.code == vx::testbed::palmlink::kSetDevicePanelParameter) return true;
    return false;
  }
  // Waits for the notification first, since the other checks hold only once the run is over. It
  // expects exactly one notification and one reconnect, so it suits a test with a single run.
  void ExpectEndedWithoutStoring(const PanelRecord& before) {
    EXPECT_EQ(WaitForNotification(), 0);
    EXPECT_EQ(notifications().size(), 1u);
    EXPECT_EQ(Tool(kind().className), nullptr);
    EXPECT_FALSE(SetRequested());
    const PanelRecord after = DriverRecord();
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
    EXPECT_TRUE(driver->holdsPort(kDevice));
    EXPECT_EQ(driver->reconnects(kDevice), 1);
  }
};

TEST_P(CalibrationRunTest, FortyNineReportsAreNotEnoughFiftyAre) {
  StartTool();
  EXPECT_EQ(CrossPixel(0), RGB(255, 255, 0));
  EXPECT_EQ(CrossPixel(1), RGB(255, 0, 0));

  const vx::testbed::ScreenPoint first = kind().Exact(0);
  // One report short of the limit, then the release: the touch is discarded without a beep and the
  // same target stays current.
  Touch(first.x, first.y, 49);
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(CrossPixel(0), RGB(255, 255, 0));  // still the current target

  // The accepted touch lies a little off the target, so its measurement shows.
  Touch(first.x + 6, first.y - 4, 50);
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(CrossPixel(0), RGB(0, 255, 0));
  EXPECT_EQ(CrossPixel(1), RGB(255, 255, 0));
  if (kind().targets > 2) {
    EXPECT_EQ(CrossPixel(2), RGB(255, 0, 0));
  }

  for (int k = 1; k < kind().targets; ++k) TouchTarget(k);
  EXPECT_EQ(WaitForNotification(), 1);
  // The expected reading is that of the shifted point, so storing the ideal target position
  // instead would fail here.
  const vx::testbed::RawPoint raw = finger->RawAt(first.x + 6, first.y - 4);
  const PanelRecord r = DriverRecord();
  const PanelPoint measured = kind().targets == 4 ? r.fourPointCorners.corner[0] : r.gridCorners.corner[0];
  EXPECT_EQ(measured.x, raw.x);
  EXPECT_EQ(measured.y, raw.y);
  EXPECT_EQ(Beeps(), kind().targets);
}

struct Cancel {
  const char* name;
  int targetsDone;
  bool rightButton;
};

TEST_P(CalibrationRunTest, EscapeOrRightButtonEndsTheRunWithoutStoring) {
  const Cancel cases[] = {{"escape at once", 0, false}, {"escape midway", 2, false}, {"right button midway", 3, true}};
  for (const Cancel& c : cases) {
    SCOPED_TRACE(c.name);
    driver->setPanelRecord(kDevice, BytesOf(PatternedRecord(kDevice)));
    const PanelRecord before = DriverRecord();
    // The driver counts reconnects over all rounds, so each round compares with its own starting
    // value.
    const int reconnectsBefore = driver->reconnects(kDevice);
    HWND window = StartTool();
    for (int k = 0; k < c.targetsDone; ++k) TouchTarget(k);
    const int beeps = Beeps();
    if (c.rightButton) {
      vx::platform::InjectMouseButton(window, WM_RBUTTONDOWN, 300, 300);
    } else {
      vx::platform::InjectChar(window, 'q');  // other characters do nothing
      PumpQueued();
      ASSERT_TRUE(IsWindow(window));
      vx::platform::InjectChar(window, 27);
    }
    EXPECT_EQ(WaitForNotification(), 0);
    EXPECT_EQ(Tool(kind().className), nullptr);
    EXPECT_EQ(Beeps(), beeps + (c.rightButton ? 1 : 0));
    const PanelRecord after = DriverRecord();
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
    EXPECT_TRUE(driver->holdsPort(kDevice));
    EXPECT_EQ(driver->reconnects(kDevice), reconnectsBefore + 1);
    ClearNotifications();
  }
}

TEST_P(CalibrationRunTest, ACancelledRunStartsAgainAtTheFirstTarget) {
  HWND window = StartTool();
  // Two accepted touches move the current target on to the third, so progress that survived the
  // cancel would show as green crosses in the second run.
  for (int k = 0; k < 2; ++k) TouchTarget(k);
  vx::platform::InjectChar(window, 27);
  EXPECT_EQ(WaitForNotification(), 0);

  StartTool();
  EXPECT_EQ(CrossPixel(0), RGB(255, 255, 0));
  EXPECT_EQ(CrossPixel(1), RGB(255, 0, 0));
  for (int k = 0; k < kind().targets; ++k) TouchTarget(k);
  EXPECT_EQ(WaitForNotification(), 1);
  EXPECT_EQ(notifications().size(), 2u);
}

TEST_P(CalibrationRunTest, HundredTicksWithoutAReleaseEndTheRun) {
  driver->setPanelRecord(kDevice, BytesOf(PatternedRecord(kDevice)));
  const PanelRecord before = DriverRecord();
  HWND window = StartTool();
  Ticks(window, 1, 60);
  TouchTarget(0);  // an accepted touch: the count starts again
  // 60 and 99 would make 159 without the reset, so the open window shows that the accepted touch
  // cleared the count.
  Ticks(window, 1, 99);
  ASSERT_TRUE(IsWindow(window));
  const vx::testbed::ScreenPoint p = kind().Exact(1);
  Touch(p.x, p.y, 10);  // so does a discarded one
  Ticks(window, 1, 50);
  // The hold sends 60 reports but no release. The 50 ticks before it and the 49 after it add up to
  // 99, and the single one below is the hundredth, which ends the run.
  Hold(p.x, p.y, 60);  // putting the finger down does not
  Ticks(window, 1, 49);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_TRUE(notifications().empty());
  Ticks(window, 1, 1);
  ExpectEndedWithoutStoring(before);
}

TEST_P(CalibrationRunTest, OtherTimersDoNotCount) {
  HWND window = StartTool();
  // More than the hundred ticks that would end the run if this timer counted.
  Ticks(window, 2, 150);  // the frame timer
  Ticks(window, 7, 10);
  PumpQueued();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(notifications().empty());
}

TEST_P(CalibrationRunTest, RingsBlinkAroundTheTargetAndTheBarFills) {
  HWND window = StartTool();
  vx::platform::ClearDrawLog();
  PumpFor(1100);  // the real blink timer: about five ticks of 200 ms
  const PanelPoint t = kind().Target(0);
  const int cx = static_cast<int>(t.x * (kScreenWidth / 2048.0));
  // Target coordinates grow upwards and screen rows downwards, hence the subtraction. The scaled
  // value is cut to an integer before it is subtracted: 37.5 in a height of 768 gives 731, while
  // cutting the difference would give 730.
  const int cy = kScreenHeight - static_cast<int>(t.y * (kScreenHeight / 2048.0));
  std::vector<int> redRings;
  int arcs = 0;
  for (const vx::platform::DrawRecord& r : vx::platform::GetDrawLog()) {
    if (r.call != "Arc" || r.hwnd != window) continue;
    ++arcs;
    const int radius = (r.args[2] - r.args[0]) / 2;
    EXPECT_EQ((r.args[0] + r.args[2]) / 2, cx);
    EXPECT_EQ((r.args[1] + r.args[3]) / 2, cy);
    // Turns radii from 5 to 25 in steps of 5 into indices 0 to 4; a radius of 15 becomes 2.
    if (r.penColor == RGB(255, 0, 0)) redRings.push_back(radius / 5 - 1);
  }
  ASSERT_GE(arcs, 15);  // at least three ticks of five rings
  // One ring is red per tick, moving outwards from 0 to 4 and then starting again, so the sixth
  // red ring must be index 0.
  for (size_t i = 0; i < redRings.size(); ++i) EXPECT_EQ(redRings[i], static_cast<int>(i % 5));
  // The bar: yellow from the left for the ticks so far, blue to the right edge.
  EXPECT_EQ(Pixel(0, kScreenHeight - 2), RGB(255, 255, 0));
  EXPECT_EQ(Pixel(kScreenWidth - 1, kScreenHeight - 2), RGB(0, 0, 255));
  EXPECT_EQ(Pixel(kScreenWidth / 2, kScreenHeight - 2), RGB(0, 0, 255));

  // Fifty reports into a touch the rings stop, all green.
  Hold(kind().Exact(0).x, kind().Exact(0).y, 50);
  vx::platform::ClearDrawLog();
  PumpFor(500);  // the real blink timer again: its ticks after the touch
  int green = 0;
  for (const vx::platform::DrawRecord& r : vx::platform::GetDrawLog()) {
    if (r.call != "Arc" || r.hwnd != window) continue;
    EXPECT_EQ(r.penColor, RGB(0, 255, 0));
    ++green;
  }
  // Without this lower bound the colour check would pass when no ring was drawn at all.
  EXPECT_GE(green, 5);
}

TEST_P(CalibrationRunTest, MouseModeWindowIsHiddenWhileTheToolRuns) {
  // Both states are tried because the tool has to restore what it found, not simply show the
  // window.
  for (bool visibleBefore : {true, false}) {
    SCOPED_TRACE(visibleBefore ? "visible" : "hidden");
    MouseModeStandIn mouseMode(visibleBefore);
    HWND window = StartTool();
    EXPECT_FALSE(mouseMode.visible());
    vx::platform::InjectChar(window, 27);
    PumpUntil([&] { return !IsWindow(window); });
    EXPECT_EQ(mouseMode.visible(), visibleBefore);
  }
  // Without one nothing is shown at the end, and the tool still runs.
  HWND window = StartTool();
  vx::platform::InjectChar(window, 27);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
}

TEST_P(CalibrationRunTest, WithoutANotificationWindowTheToolStillEndsAndGivesThePortBack) {
  StartTool(nullptr);
  for (int k = 0; k < kind().targets; ++k) TouchTarget(k);
  EXPECT_TRUE(PumpUntil([&] { return Tool(kind().className) == nullptr; }));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(notifications().empty());
  EXPECT_TRUE(driver->holdsPort(kDevice));
  EXPECT_TRUE(SetRequested());
}

TEST_P(CalibrationRunTest, AFailedStoreIsReportedAsNotStored) {
  using vx::testbed::PalmlinkFault;
  namespace code = vx::testbed::palmlink;
  struct Case {
    const char* name;
    DWORD code;
    // A failed re-read stops the store before a write is requested; a failed write still shows in
    // the log as a request.
    bool setExpected;
  } cases[] = {{"re-read fails", code::kGetDevicePanelParameter, false},
               {"write fails", code::kSetDevicePanelParameter, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver->setPanelRecord(kDevice, BytesOf(PatternedRecord(kDevice)));
    const PanelRecord before = DriverRecord();
    driver->ClearLog();
    StartTool();
    // Set after the start, so the fault meets the store at the end of the run and not a request
    // made while the tool opens.
    driver->SetFault(c.code, PalmlinkFault{PalmlinkFault::Kind::kFail, 0, ERROR_GEN_FAILURE});
    for (int k = 0; k < kind().targets; ++k) TouchTarget(k);
    EXPECT_EQ(WaitForNotification(), 0);
    EXPECT_EQ(SetRequested(), c.setExpected);
    const PanelRecord after = DriverRecord();
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
    driver->ClearFaults();
    ClearNotifications();
  }
}

INSTANTIATE_TEST_SUITE_P(Calibration, CalibrationRunTest, ::testing::Values(&kFourPoint, &kGrid), KindName);

}  // namespace
}  // namespace vx::screen_test
