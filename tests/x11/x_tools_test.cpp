// The four tools end to end on a real X server: what the server shows equals
// the headless frame of the same run, the targets and the mark stand where the
// tools place them on the X screen's size, a calibration is stored through the
// driver, Escape and the right button end the tools, the pivot test reads the
// quarter of an XTEST press, and nothing stays on the screen afterwards.
#include <gtest/gtest.h>

#include <cstring>

#include "Vantrix.h"
#include "screen/device_panel_parameter.h"
#include "x_tool_fixture.h"

namespace vx::x11_test {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr int kHeldReports = 55;
// A pump of this length lets the real blink timer tick twice, so that the
// rings and the bar are drawn before the server's picture is compared.
constexpr int kTwoTicksMs = 450;

struct Calibration {
  const char* name;
  const char* className;
  int targets;
  double divisor;  // of the crosses' positions
  int(VANTRIX_STDCALL* start)(void*, const char*, int32_t, int32_t, void*, uint32_t);
  const char* screenshot;
};

const Calibration kFourPoint{"FourPoint", "Calibration4Points", 4, 2047.0, Do4PtsCalibration,
                             "x11-calibration-4-point.png"};
const Calibration kGrid{"Grid", "Calibration25Points", 25, 2048.0, Do25PtsCalibration,
                        "x11-calibration-25-point.png"};

class XCalibration : public XToolTest, public ::testing::WithParamInterface<const Calibration*> {
 protected:
  // Centre of target K's cross on a W x H screen.
  POINT Cross(int k) const {
    const PanelPoint t = GetParam()->targets == 4 ? CornerTarget(k) : GridTarget(k);
    return {static_cast<LONG>(t.x * (width() / GetParam()->divisor)),
            height() - static_cast<LONG>(t.y * (height() / GetParam()->divisor))};
  }
  bool CrossesDrawn(HWND window) {
    for (const vx::platform::DrawRecord& r : vx::platform::GetDrawLog())
      if (r.hwnd == window && r.call == "LineTo" && r.penColor == kYellow) return true;
    return false;
  }
};

TEST_P(XCalibration, TargetsShownWhereTheToolPutsThemAndTheResultStored) {
  const Calibration& kind = *GetParam();
  const PanelRecord before = DriverRecord();
  ASSERT_EQ(kind.start(instance(), port(), kDevice, 0, receiver(), kDoneMessage), 1);
  HWND window = Tool(kind.className);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return CrossesDrawn(window); }));
  PumpFor(kTwoTicksMs);

  // The window covers the X screen, and so does its X window.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width());
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), height());
  Settle();
  const std::vector<RECT> mapped = x.MappedWindows();
  ASSERT_EQ(mapped.size(), 1u);
  EXPECT_EQ(mapped[0].left, monitor.left);
  EXPECT_EQ(mapped[0].top, monitor.top);
  EXPECT_EQ(mapped[0].right, monitor.right);
  EXPECT_EQ(mapped[0].bottom, monitor.bottom);
  // The pointer is hidden over the tool.
  x.MoveTo(monitor.left + width() / 2, monitor.top + height() / 2);
  EXPECT_TRUE(x.CursorInvisible());

  for (int k = 0; k < kind.targets; ++k) {
    SCOPED_TRACE(k);
    ExpectShownEqualsFrame();
    const vx::platform::ScreenImage shown = Shown();
    EXPECT_EQ(shown.At(Cross(k).x, Cross(k).y), kYellow);
    if (k > 0) {
      EXPECT_EQ(shown.At(Cross(k - 1).x, Cross(k - 1).y), kGreen);
    }
    if (k + 1 < kind.targets) {
      EXPECT_EQ(shown.At(Cross(k + 1).x, Cross(k + 1).y), kRed);
    }
    if (k == (kind.targets == 4 ? 0 : 12)) {
      PumpFor(kTwoTicksMs);
      SaveScreenshot(kind.screenshot);
    }
    Touch(Cross(k).x, Cross(k).y, kHeldReports);
  }
  EXPECT_EQ(WaitForNotification(), 1);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));

  const PanelRecord after = DriverRecord();
  if (kind.targets == 4) {
    for (int k = 0; k < 4; ++k) {
      const vx::testbed::RawPoint raw = finger->RawAt(Cross(k).x, Cross(k).y);
      EXPECT_EQ(after.fourPointCorners.corner[k].x, raw.x) << k;
      EXPECT_EQ(after.fourPointCorners.corner[k].y, raw.y) << k;
    }
  } else {
    EXPECT_NE(after.flags & PANEL_FLAG_25PT, 0);
    EXPECT_NE(std::memcmp(&after, &before, sizeof after), 0);
  }
  EXPECT_TRUE(driver->holdsPort(kDevice));
  ExpectNothingLeftOnScreen();
}

INSTANTIATE_TEST_SUITE_P(Kinds, XCalibration, ::testing::Values(&kFourPoint, &kGrid),
                         [](const auto& info) { return std::string(info.param->name); });

// Escape from the keyboard and the right mouse button, as the X server sends
// them, end every tool that reads them, with nothing stored.
TEST_F(XToolTest, EscapeAndTheRightButtonEndTheTools) {
  struct Case {
    const char* name;
    const char* className;
    bool escape;  // else the right button
    int beeps;    // the right button beeps in the calibrations
  } cases[] = {
      {"4-point, Escape", "Calibration4Points", true, 0},
      {"4-point, right button", "Calibration4Points", false, 1},
      {"25-point, Escape", "Calibration25Points", true, 0},
      {"25-point, right button", "Calibration25Points", false, 1},
      {"draw test, Escape", "ScreenDrawTestClass", true, 0},
      {"draw test, right button", "ScreenDrawTestClass", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearNotifications();
    const PanelRecord before = DriverRecord();
    const int beeps = Beeps();
    if (std::strcmp(c.className, "Calibration4Points") == 0) {
      Do4PtsCalibration(instance(), port(), kDevice, 0, receiver(), kDoneMessage);
    } else if (std::strcmp(c.className, "Calibration25Points") == 0) {
      Do25PtsCalibration(instance(), port(), kDevice, 0, receiver(), kDoneMessage);
    } else {
      DoDrawTest(instance(), port(), kDevice, 0, receiver(), kDoneMessage);
    }
    HWND window = Tool(c.className);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return driver->holdsPort(kDevice) == false; }));
    Settle();
    ASSERT_EQ(x.MappedWindows().size(), 1u);
    if (c.escape) {
      x.Key(kKeysymEscape);
    } else {
      Click(POINT{width() / 3, height() / 3}, 3);
    }
    EXPECT_EQ(WaitForNotification(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    EXPECT_EQ(Beeps(), beeps + c.beeps);
    const PanelRecord after = DriverRecord();
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
    EXPECT_TRUE(PumpUntil([&] { return driver->holdsPort(kDevice); }));
    ExpectNothingLeftOnScreen();
  }
}

// The draw test on both ways of sending frames: the strokes and the grid the
// server shows are the frame's, and a mouse click in QUIT ends it.
class XDrawTest : public XToolTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool sharedMemory() const override { return GetParam(); }
};

TEST_P(XDrawTest, StrokesShownAndQuitClickedWithTheMouse) {
  // Calibrated to the frame's corners: an undistorted finger draws where it touches.
  PanelRecord record = DriverRecord();
  record.fourPointCorners = kFrameCorners;
  record.flags = 0;
  driver->setPanelRecord(kDevice, vx::screen_test::BytesOf(record));
  ASSERT_EQ(DoDrawTest(instance(), port(), kDevice, 0, receiver(), kDoneMessage), 1);
  HWND window = Tool("ScreenDrawTestClass");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !driver->holdsPort(kDevice) && !vx::platform::GetDrawLog().empty(); }));
  Settle();
  std::vector<vx::testbed::ScreenPoint> stroke;
  for (int i = 0; i <= 40; ++i) stroke.push_back({width() * 0.3 + i * width() * 0.01, height() * 0.3 + i * 4.0});
  Deliver([&] { finger->StrokeThrough(stroke); }, stroke.size() + 1);
  ExpectShownEqualsFrame();
  const vx::platform::ScreenImage shown = Shown();
  EXPECT_GT(shown.Count(kYellow, 0, 0, width(), height()), 40u);
  EXPECT_GT(shown.Count(kGreen, 0, 0, width(), height()), 0u);  // the stroke's start mark
  if (GetParam()) SaveScreenshot("x11-draw-test.png");

  // QUIT: the seventh cell from the left in the second row from the bottom.
  Click(POINT{width() * 13 / 16, height() - height() * 3 / 16}, 1);
  EXPECT_EQ(WaitForNotification(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
  ExpectNothingLeftOnScreen();
}

INSTANTIATE_TEST_SUITE_P(Frames, XDrawTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "SharedMemory" : "PutImage"); });

// The pivot test: the mark where the tool puts it on the X screen, and an XTEST
// press in each quarter corrects the driver's rotation as that quarter says.
TEST_F(XToolTest, PivotQuartersFromPressesOnTheDisplay) {
  struct Case {
    const char* name;
    double u, v;  // the press, as fractions of the screen
    int button;
    DWORD rotation, written;
  } cases[] = {
      {"lower right, at the mark", 0.804, 0.805, 1, 1, 1},
      {"upper right", 0.75, 0.25, 1, 3, 0},
      {"lower left", 0.25, 0.75, 1, 0, 3},
      {"upper left", 0.25, 0.25, 1, 1, 3},
      {"upper right, right button", 0.75, 0.25, 3, 0, 1},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver->setRotation(c.rotation);
    ASSERT_EQ(DoPivotTest(instance()), 1);
    HWND window = Tool("PivotTestClass");
    ASSERT_NE(window, nullptr);
    PumpFor(kTwoTicksMs);
    const POINT mark{static_cast<LONG>(1647 * (width() / 2048.0)),
                     height() - static_cast<LONG>(400 * (height() / 2048.0))};
    ExpectShownEqualsFrame();
    EXPECT_EQ(Shown().At(mark.x, mark.y), kYellow);
    if (first) SaveScreenshot("x11-pivot-test.png");
    first = false;
    Click(POINT{static_cast<LONG>(c.u * width()), static_cast<LONG>(c.v * height())}, c.button);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    EXPECT_EQ(driver->rotation(), c.written);
    ExpectNothingLeftOnScreen();
  }
}

}  // namespace
}  // namespace vx::x11_test
