// The tool frame's decisions: a window that cannot be created gives the port
// back at once; a record that cannot be read is not used half-read; the port
// kind follows the plug-and-play flag and the name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "calibration_kinds.h"
#include "platform/framebuffer.h"
#include "platform/input.h"

namespace vx::screen_test {
namespace {

using vx::testbed::PalmlinkFault;
namespace code = vx::testbed::palmlink;

LRESULT CALLBACK RefuseCreation(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return -1;
  return DefWindowProcA(window, message, wParam, lParam);
}

// The tools that take the whole screen, by window class and start.
using Start = int(VANTRIX_STDCALL*)(void*, const char*, int32_t, int32_t, void*, uint32_t);
struct FullScreenTool {
  const char* className;
  Start start;
};
const FullScreenTool kFullScreenTools[] = {{"Calibration4Points", Do4PtsCalibration},
                                           {"Calibration25Points", Do25PtsCalibration},
                                           {"ScreenDrawTestClass", DoDrawTest}};

// The driver's record of the device with its corners on the frame and no
// 25-point correction, and its filter passing every report.
void UseFrameRecord(vx::testbed::ScopedPalmlinkDriver& driver) {
  PanelRecord record = PatternedRecord(kDevice);
  record.flags = 0;
  record.fourPointCorners = kFrameCorners;
  driver->setPanelRecord(kDevice, BytesOf(record));
  driver->setFilterCoefficients({4, 4, 4, 12, 36, 1, 256, 0});
}

class ToolFrameTest : public ToolTest {
 protected:
  explicit ToolFrameTest(Attachment attachment = Attachment::Serial) : ToolTest(attachment) {}

  // Touches (500, 300) in front of the draw test in WINDOW and returns where
  // the test marked the touch: the centres of its green cross's horizontal
  // strokes.
  std::vector<POINT> MarksOfATouch(HWND window) {
    PumpQueued();
    vx::platform::ClearDrawLog();
    Deliver([&] { finger->TouchAt(500, 300, 3); }, 4);
    std::vector<POINT> marks;
    for (const vx::platform::DrawRecord& r : vx::platform::GetDrawLog()) {
      if (r.call == "LineTo" && r.hwnd == window && r.penColor == RGB(0, 255, 0) && r.args[1] == r.args[3]) {
        marks.push_back({r.args[0] + 5, r.args[1]});
      }
    }
    return marks;
  }
};

TEST_F(ToolFrameTest, AWindowThatCannotBeCreatedGivesThePortBack) {
  for (const FullScreenTool& c : kFullScreenTools) {
    SCOPED_TRACE(c.className);
    // A class of that name already registered for the instance, whose windows
    // refuse to be created: the tool's registration is ignored and creation fails.
    UnregisterClassA(c.className, instance());
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RefuseCreation;
    wc.hInstance = instance();
    wc.lpszClassName = c.className;
    ASSERT_NE(RegisterClassExA(&wc), 0);
    const int reconnects = driver->reconnects(kDevice);

    EXPECT_EQ(c.start(instance(), port(), kDevice, 0, receiver(), kDoneMessage), 1);
    EXPECT_EQ(Tool(c.className), nullptr);
    EXPECT_TRUE(driver->holdsPort(kDevice));
    EXPECT_EQ(driver->reconnects(kDevice), reconnects + 1);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(notifications().empty());
    UnregisterClassA(c.className, instance());
  }
}

TEST_F(ToolFrameTest, ARecordThatCannotBeReadIsNotUsedHalfRead) {
  // The driver returns only the record's first 36 bytes (a whole corner set):
  // a tool that used them would draw the touch where the finger is.
  UseFrameRecord(driver);
  driver->SetFault(code::kGetDevicePanelParameter, {PalmlinkFault::Kind::kShortReply, 36});
  ASSERT_EQ(DoDrawTest(instance(), port(), kDevice, 0, receiver(), kDoneMessage), 1);
  driver->ClearFaults();
  HWND window = Tool("ScreenDrawTestClass");
  ASSERT_NE(window, nullptr);
  // Zero corners have no area: every point maps to the origin, bottom-left.
  const std::vector<POINT> marks = MarksOfATouch(window);
  EXPECT_FALSE(marks.empty());
  for (const POINT& mark : marks) {
    EXPECT_EQ(mark.x, 0);
    EXPECT_EQ(mark.y, kScreenHeight);
  }
}

// Codes of the driver requests logged so far, in order.
std::vector<DWORD> Codes(const std::vector<vx::testbed::PalmlinkRequest>& log) {
  std::vector<DWORD> codes;
  for (const auto& r : log) codes.push_back(r.code);
  return codes;
}

TEST_F(ToolFrameTest, EachToolTakesThePortReadsItsSettingsAndHandsThePortBackAfterClosingIt) {
  for (const FullScreenTool& c : kFullScreenTools) {
    SCOPED_TRACE(c.className);
    driver->ClearLog();
    ASSERT_EQ(c.start(instance(), port(), kDevice, 0, receiver(), kDoneMessage), 1);
    HWND window = Tool(c.className);
    ASSERT_NE(window, nullptr);

    // The port first, then the record of this device (only its index is
    // sent), then the rotation.
    const std::vector<vx::testbed::PalmlinkRequest> log = driver->Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0].code, code::kDisconnectCommPort);
    EXPECT_EQ(log[1].code, code::kGetDevicePanelParameter);
    EXPECT_EQ(log[2].code, code::kGetTouchRotation);
    int32_t sent[2] = {};
    ASSERT_EQ(log[0].input.size(), 4u);
    ASSERT_EQ(log[1].input.size(), 4u);
    std::memcpy(&sent[0], log[0].input.data(), 4);
    std::memcpy(&sent[1], log[1].input.data(), 4);
    EXPECT_EQ(sent[0], kDevice);
    EXPECT_EQ(sent[1], kDevice);
    EXPECT_EQ(log[1].outputSize, 300u);

    // A borderless, visible popup over the whole screen.
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_EQ(style & ~static_cast<LONG>(WS_VISIBLE), static_cast<LONG>(WS_POPUP));
    EXPECT_TRUE(IsWindowVisible(window));
    ExpectCoversTheScreen(window);
    PumpQueued();
    EXPECT_FALSE(driver->holdsPort(kDevice));

    // Closing waits before the driver takes the port back, and the driver can
    // open it then: the tool's own handle is closed.
    driver->ClearLog();
    const auto closing = std::chrono::steady_clock::now();
    SendMessageA(window, WM_CLOSE, 0, 0);
    const auto closed = std::chrono::steady_clock::now();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_GE(closed - closing, std::chrono::milliseconds(100));
    const std::vector<DWORD> codes = Codes(driver->Log());
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), code::kReconnectCommPort);
    EXPECT_TRUE(driver->holdsPort(kDevice));
    EXPECT_EQ(WaitForNotification(), 0);
    ClearNotifications();
  }
}

class ToolPortKinds : public ToolFrameTest, public ::testing::WithParamInterface<Attachment> {
 protected:
  ToolPortKinds() : ToolFrameTest(GetParam()) {}
};

TEST_P(ToolPortKinds, TheToolReadsItsControllerOnEveryAttachment) {
  // The PS/2 port is found by its name in any letter case; a plug-and-play
  // controller is read as such because the caller says so.
  std::string name = port();
  if (GetParam() == Attachment::Ps2) name = "Ps2Aux";
  UseFrameRecord(driver);
  ASSERT_EQ(DoDrawTest(instance(), name.c_str(), kDevice, pnp(), receiver(), kDoneMessage), 1);
  HWND window = Tool("ScreenDrawTestClass");
  ASSERT_NE(window, nullptr);
  const std::vector<POINT> marks = MarksOfATouch(window);
  EXPECT_EQ(marks.size(), 1u);
  for (const POINT& mark : marks) {
    EXPECT_NEAR(mark.x, 500, 2);
    EXPECT_NEAR(mark.y, 300, 2);
  }
  vx::platform::InjectChar(window, 27);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
  EXPECT_TRUE(driver->holdsPort(kDevice));
}

INSTANTIATE_TEST_SUITE_P(Attachments, ToolPortKinds, ::testing::ValuesIn(vx::testing::AllAttachments()),
                         vx::testing::AttachmentParamName);

}  // namespace
}  // namespace vx::screen_test
