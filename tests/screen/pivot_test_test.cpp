// The pivot test: the quarter of a press corrects the driver's rotation; the
// 30-tick time-out; rings and bar; the prompt; the mouse-mode window.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/framebuffer.h"
#include "platform/input.h"
#include "screen/tool_window_messages.h"
#include "support/timing.h"
#include "tool_fixture.h"

namespace vx::screen_test {
namespace {

using vx::platform::DrawRecord;
namespace code = vx::testbed::palmlink;

// The window class by which the tests find the pivot test's window.
constexpr const char* kClass = "PivotTestClass";
// The mark's centre on 1024 x 768: (1647, 400) of a 2048-square, y upward.
constexpr POINT kMark = {823, kScreenHeight - 150};

// DoPivotTest takes no port, device or receiver, so these tests can't wait for a notification.
// They watch for the window to vanish and look at the rotation, requests and beeps the simulated
// driver has recorded.
class PivotTest : public ToolTest {
 protected:
  HWND StartTool() {
    EXPECT_EQ(DoPivotTest(instance()), 1);
    HWND window = Tool(kClass);
    EXPECT_NE(window, nullptr);
    PumpQueued();
    return window;
  }
  // Counts over the whole driver log, which keeps growing within a test. A test that runs the tool
  // more than once therefore compares with a count taken before the start.
  int RotationWrites() const {
    int n = 0;
    for (const auto& r : driver->Log()) n += r.code == code::kSetTouchRotation ? 1 : 0;
    return n;
  }
  // The window can only close while this thread dispatches its messages, so the check pumps
  // instead of sleeping. False means it was still open after ms milliseconds.
  bool Closed(HWND window, int ms = 1000) { return PumpUntil([&] { return !IsWindow(window); }, ms); }
  // Red rings drawn on WINDOW, by index (0 innermost).
  static std::vector<int> RedRings(HWND window) {
    std::vector<int> rings;
    for (const DrawRecord& r : vx::platform::GetDrawLog()) {
      // Arc is logged with its bounding box, left, top, right and bottom. The midpoint of the box
      // must be the mark.
      if (r.call == "Arc" && r.hwnd == window && r.penColor == RGB(255, 0, 0)) {
        EXPECT_EQ((r.args[0] + r.args[2]) / 2, kMark.x);
        EXPECT_EQ((r.args[1] + r.args[3]) / 2, kMark.y);
        // The rings' diameters grow in steps of 10 pixels: a box 10 wide is ring 0, one 30 wide is
        // ring 2 and one 50 wide is ring 4.
        rings.push_back((r.args[2] - r.args[0]) / 10 - 1);
      }
    }
    return rings;
  }
};

// Each quarter adds a fixed turn to the old rotation, modulo 4: lower right 0, upper right 1,
// upper left 2, lower left 3. So 3 pressed at the upper right becomes (3 + 1) % 4 = 0. The halves
// split at 512 and 384, and a press exactly on both lines counts as lower right, while (511, 383)
// counts as upper left.
TEST_F(PivotTest, ThePressedQuarterCorrectsTheRotation) {
  struct Case {
    const char* name;
    DWORD rotation;
    int x, y;
    UINT button;
    DWORD written;
  } cases[] = {
      {"at the mark", 1, kMark.x, kMark.y, WM_LBUTTONDOWN, 1},
      {"upper right", 3, 900, 100, WM_LBUTTONDOWN, 0},
      {"lower left", 0, 100, 700, WM_LBUTTONDOWN, 3},
      {"upper left", 1, 100, 100, WM_LBUTTONDOWN, 3},
      {"on both halfway lines", 2, 512, 384, WM_LBUTTONDOWN, 2},
      {"just before them", 0, 511, 383, WM_LBUTTONDOWN, 2},
      {"right button", 0, 900, 100, WM_RBUTTONDOWN, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver->setRotation(c.rotation);
    // Both counts run on from case to case, so they are taken anew before each start.
    const int beeps = Beeps(), writes = RotationWrites();
    HWND window = StartTool();
    vx::platform::InjectMouseButton(window, c.button, c.x, c.y);
    EXPECT_TRUE(Closed(window));
    EXPECT_EQ(driver->rotation(), c.written);
    // One write is expected even when the press asks for no turn, as in the case at the mark.
    EXPECT_EQ(RotationWrites(), writes + 1);
    EXPECT_EQ(Beeps(), beeps + 1);
  }
  EXPECT_TRUE(notifications().empty());  // the pivot test posts nothing
}

TEST_F(PivotTest, ARotationThatCannotBeReadIsNotOverwritten) {
  // Rotation 2 and a press at the mark, which asks for no turn: a read taken
  // as 0 would write 0.
  using vx::testbed::PalmlinkFault;
  struct Case {
    const char* name;
    PalmlinkFault fault;
  } cases[] = {
      {"read fails", {PalmlinkFault::Kind::kFail, 0, ERROR_GEN_FAILURE}},
      {"no byte", {PalmlinkFault::Kind::kShortReply, 0, 0}},
      {"three bytes", {PalmlinkFault::Kind::kShortReply, 3, 0}},
      {"two bytes reported", {PalmlinkFault::Kind::kReportBytes, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver->setRotation(2);
    // Only the reading request is disturbed. A write would still go through and show in the log,
    // so an unchanged count proves that the tool held back.
    driver->SetFault(code::kGetTouchRotation, c.fault);
    const int writes = RotationWrites();
    HWND window = StartTool();
    vx::platform::InjectMouseButton(window, WM_LBUTTONDOWN, kMark.x, kMark.y);
    EXPECT_TRUE(Closed(window));
    EXPECT_EQ(RotationWrites(), writes);
    EXPECT_EQ(driver->rotation(), 2u);
    // The fault is removed before the next case sets its own.
    driver->ClearFaults();
  }
}

TEST_F(PivotTest, ThirtyTicksWithoutAPressCloseItUnchanged) {
  constexpr DWORD kPivotTimeoutMs = 30 * kBlinkTimerPeriod;
  // Thirty timer ticks, each taken only when nothing else is queued, may end
  // this much late in all on a loaded machine.
  constexpr DWORD kTicksLateMs = 4000;
  driver->setRotation(2);
  const DWORD start = GetTickCount();
  HWND window = StartTool();
  // These 12 seconds are just a ceiling for the wait; the two bounds below judge the time itself.
  EXPECT_TRUE(Closed(window, 12000));
  const DWORD elapsed = GetTickCount() - start;
  // GetTickCount advances in coarse steps, so the measured span may come out slightly short of the
  // real one.
  EXPECT_GE(elapsed, kPivotTimeoutMs - vx::testing::TickMs(vx::testing::kLate));
  EXPECT_LT(elapsed, kPivotTimeoutMs + kTicksLateMs);
  EXPECT_EQ(RotationWrites(), 0);
  EXPECT_EQ(driver->rotation(), 2u);
  EXPECT_EQ(Beeps(), 0);
  // The last tick's bar is yellow up to the right edge.
  int lastYellowEnd = -1;
  // The log still holds the window's drawing after it has closed. Each matching line overwrites
  // the last, which leaves the end of the final bar.
  for (const DrawRecord& r : vx::platform::GetDrawLog()) {
    if (r.call == "LineTo" && r.hwnd == window && r.penWidth == 15 && r.penColor == RGB(255, 255, 0)) {
      EXPECT_EQ(r.args[1], kScreenHeight);
      lastYellowEnd = r.args[2];
    }
  }
  EXPECT_EQ(lastYellowEnd, kScreenWidth);
}

// The ring to light next outlives the window. The test doesn't assume which ring comes first,
// because earlier runs in the same process may have moved it on; it only checks the sequence. If
// the first run ends on ring 4, the second starts with (4 + 1) % 5 = 0.
TEST_F(PivotTest, TheRingPhaseCarriesOverToTheNextTest) {
  HWND window = StartTool();
  // Clears away what the start drew, so that each tick accounts for one red ring.
  vx::platform::ClearDrawLog();
  Ticks(window, 1, 3);
  const std::vector<int> first = RedRings(window);
  // Must stop the test on failure, as first.back() needs a ring to read.
  ASSERT_EQ(first.size(), 3u);
  // The bar after three ticks: three thirtieths of the width in yellow.
  EXPECT_EQ(Pixel(kScreenWidth * 3 / 30 - 12, kScreenHeight - 3), RGB(255, 255, 0));  // clear of the round caps
  EXPECT_EQ(Pixel(kScreenWidth * 3 / 30 + 12, kScreenHeight - 3), RGB(0, 0, 255));
  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(Closed(window));

  window = StartTool();
  vx::platform::ClearDrawLog();
  Ticks(window, 1, 4);
  const std::vector<int> second = RedRings(window);
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(second[0], (first.back() + 1) % 5);
  for (size_t i = 1; i < second.size(); ++i) EXPECT_EQ(second[i], (second[i - 1] + 1) % 5);
}

TEST_F(PivotTest, MarkAndPromptFollowTheLanguage) {
  HWND window = StartTool();
  EXPECT_EQ(Pixel(kMark.x, kMark.y), RGB(255, 255, 0));
  // The mark's arms run diagonally: 8 pixels off on both axes is on an arm, 8 straight down is
  // background between two arms.
  EXPECT_EQ(Pixel(kMark.x - 8, kMark.y + 8), RGB(255, 255, 0));
  EXPECT_EQ(Pixel(kMark.x, kMark.y + 8), RGB(255, 255, 255));
  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(Closed(window));

  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                        ("vantrix-pivot-language-" + std::to_string(GetCurrentProcessId()) + ".ini");
  {
    // The process id in the name keeps test processes running side by side apart. The inner block
    // closes the stream, so the text is on disk before UpdateLanguage reads it.
    std::ofstream out(file);
    out << "[Msg String]\nCalHint=Touch the yellow mark now\n";
  }
  UpdateLanguage(file.string().c_str());
  vx::platform::ClearDrawLog();
  window = StartTool();
  std::string drawn;
  for (const DrawRecord& r : vx::platform::GetDrawLog()) {
    if (r.call == "TextOutA" && r.hwnd == window) {
      drawn = r.text;
      EXPECT_EQ(r.args[0], kScreenWidth / 2);
      EXPECT_EQ(r.args[1], static_cast<int>(kScreenHeight * 0.4));
      // TA_CENTER has more than one bit and shares one with TA_RIGHT, so the masked value is
      // compared with the whole constant rather than with zero.
      EXPECT_EQ(r.textAlign & TA_CENTER, static_cast<UINT>(TA_CENTER));
    }
  }
  EXPECT_EQ(drawn, "Touch the yellow mark now");
  // Centred: ink on both sides of the middle, none beyond the text's half width.
  const vx::platform::ScreenImage screen = vx::platform::CaptureScreen();
  const int y = static_cast<int>(kScreenHeight * 0.4);
  EXPECT_GT(screen.Count(RGB(0, 0, 0), kScreenWidth / 2 - 60, y, kScreenWidth / 2, y + 16), 0u);
  EXPECT_GT(screen.Count(RGB(0, 0, 0), kScreenWidth / 2, y, kScreenWidth / 2 + 60, y + 16), 0u);
  EXPECT_EQ(screen.Count(RGB(0, 0, 0), 0, y, kScreenWidth / 2 - 200, y + 16), 0u);
  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(Closed(window));
  // The texts belong to the process, so the changed prompt would otherwise carry over into later
  // tests.
  UpdateLanguage("no-such-language-file.ini");  // back to the defaults
  std::filesystem::remove(file);
}

TEST_F(PivotTest, FullScreenOnTopWithTheMouseModeWindowHidden) {
  MouseModeStandIn mouseMode(true);
  HWND window = StartTool();
  ExpectCoversTheScreen(window);
  EXPECT_TRUE(IsWindowVisible(window));
  // Has to be checked before the press, since closing the tool shows the window again.
  EXPECT_FALSE(mouseMode.visible());
  vx::platform::InjectMouseButton(window, WM_LBUTTONDOWN, kMark.x, kMark.y);
  ASSERT_TRUE(Closed(window));
  EXPECT_TRUE(mouseMode.visible());
}

TEST_F(PivotTest, WithoutTheDriverAPressChangesNothingAndStillCloses) {
  driver->setRotation(1);
  // Closes only the program's connection; the simulated driver stays, so its rotation can still be
  // read. With the driver open, this press at the upper left would turn 1 into 3.
  CloseTouchDriver();
  HWND window = StartTool();
  vx::platform::InjectMouseButton(window, WM_LBUTTONDOWN, 100, 100);
  EXPECT_TRUE(Closed(window));
  EXPECT_EQ(driver->rotation(), 1u);
  EXPECT_EQ(Beeps(), 0);
}

}  // namespace
}  // namespace vx::screen_test
