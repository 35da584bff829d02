// Calibration that corrects something: on a distorted virtual panel the draw
// test's mapping misses the finger; after a 4-point and then a 25-point
// calibration it puts each touch within a few pixels of where it touched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "calibration_kinds.h"
#include "platform/framebuffer.h"
#include "platform/input.h"

namespace vx::screen_test {
namespace {

struct Error {
  double mean = 0;
  double max = 0;
};

class CalibrationAccuracyTest : public ToolTest {
 protected:
  // Runs a calibration, the finger touching each cross where it is drawn.
  void Calibrate(const CalibrationKind& kind) {
    ASSERT_EQ(kind.start(instance(), port(), kDevice, 0, receiver(), kDoneMessage), 1);
    PumpQueued();
    for (int k = 0; k < kind.targets; ++k) Touch(kind.Cross(k).x, kind.Cross(k).y, 55);
    ASSERT_EQ(WaitForNotification(), 1) << kind.name;
    ClearNotifications();
  }

  // Where the draw test draws touches at a grid of screen points, against
  // where they were.
  Error Measure() {
    EXPECT_EQ(DoDrawTest(instance(), port(), kDevice, 0, receiver(), kDoneMessage), 1);
    HWND window = Tool("ScreenDrawTestClass");
    PumpQueued();
    Error e;
    int n = 0;
    // Points inside the calibration frame, clear of the buttons.
    for (double y : {50.0, 250.0, 420.0, 540.0, 715.0}) {
      for (double x : {70.0, 300.0, 512.0, 700.0, 960.0}) {
        vx::platform::ClearDrawLog();
        Deliver([&] { finger->TouchAt(x, y, 2); }, 3);
        for (const vx::platform::DrawRecord& r : vx::platform::GetDrawLog()) {
          if (r.call == "LineTo" && r.hwnd == window && r.penColor == RGB(0, 255, 0) && r.args[1] == r.args[3]) {
            const double d = std::hypot(r.args[0] + 5 - x, r.args[1] - y);
            e.mean += d;
            e.max = std::max(e.max, d);
            ++n;
          }
        }
      }
    }
    EXPECT_EQ(n, 25);
    e.mean /= n > 0 ? n : 1;
    vx::platform::InjectChar(window, 27);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }));
    ClearNotifications();
    return e;
  }
};

TEST_F(CalibrationAccuracyTest, FourThenTwentyFivePointsBringTouchesOntoTheFinger) {
  struct Case {
    const char* name;
    vx::testbed::PanelDistortion distortion;
  } cases[] = {
      {"offset, scaled, turned and bent", {30, -20, 0.94, 1.03, 2.5, false, 28}},
      {"axes swapped and bent", {-20, 15, 1.0, 0.95, -1.5, true, 22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelRecord uncalibrated = PatternedRecord(kDevice);
    uncalibrated.flags = 0;
    uncalibrated.fourPointCorners = kFrameCorners;
    driver->setPanelRecord(kDevice, BytesOf(uncalibrated));
    finger->SetDistortion(c.distortion);

    const Error before = Measure();
    Calibrate(kFourPoint);
    const Error afterFour = Measure();
    Calibrate(kGrid);
    const Error afterGrid = Measure();
    Calibrate(kFourPoint);  // measured through the grid correction now
    const Error afterBoth = Measure();
    std::printf("[ accuracy ] %s: mean/max error in pixels: uncalibrated %.1f/%.1f, 4-point %.1f/%.1f, "
                "then 25-point %.1f/%.1f, then 4-point again %.1f/%.1f\n",
                c.name, before.mean, before.max, afterFour.mean, afterFour.max, afterGrid.mean, afterGrid.max,
                afterBoth.mean, afterBoth.max);

    EXPECT_GT(before.max, 30);
    EXPECT_LT(afterFour.max, before.max / 2);
    EXPECT_LE(afterGrid.max, 4);
    EXPECT_LE(afterBoth.max, 4);
  }
}

}  // namespace
}  // namespace vx::screen_test
