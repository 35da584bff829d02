// What only the 25-point calibration does: the grid order, raw measurement,
// and the correction it stores.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "calibration_kinds.h"
#include "panel_record_checks.h"
#include "platform/framebuffer.h"

namespace vx::screen_test {
namespace {

class GridCalibrationTest : public ToolTest {
 protected:
  HWND StartTool() {
    EXPECT_EQ(Do25PtsCalibration(instance(), port(), kDevice, 0, receiver(), kDoneMessage), 1);
    HWND window = Tool(kGrid.className);
    EXPECT_NE(window, nullptr);
    PumpQueued();
    return window;
  }
  void TouchTarget(int k) { Touch(kGrid.Exact(k).x, kGrid.Exact(k).y, 52); }
};

TEST_F(GridCalibrationTest, TargetsOnAPerfectPanelStoreZeroCorrections) {
  PanelRecord record = PatternedRecord(kDevice);
  driver->setPanelRecord(kDevice, BytesOf(record));
  StartTool();
  for (int k = 0; k < 25; ++k) {
    // The current target is yellow, the bottom row is visited left to right first.
    ASSERT_EQ(Pixel(kGrid.Cross(k).x, kGrid.Cross(k).y), RGB(255, 255, 0)) << k;
    if (k > 0) {
      ASSERT_EQ(Pixel(kGrid.Cross(k - 1).x, kGrid.Cross(k - 1).y), RGB(0, 255, 0)) << k;
    }
    if (k < 24) {
      ASSERT_EQ(Pixel(kGrid.Cross(k + 1).x, kGrid.Cross(k + 1).y), RGB(255, 0, 0)) << k;
    }
    TouchTarget(k);
  }
  EXPECT_EQ(WaitForNotification(), 1);

  const PanelRecord r = DriverRecord();
  ExpectFrameCornersAndNoCorrections(r);
  EXPECT_EQ(r.flags, record.flags | 1);
  EXPECT_EQ(std::memcmp(r.reserved36, record.reserved36, sizeof r.reserved36), 0);
  EXPECT_EQ(r.reserved66, record.reserved66);
  EXPECT_TRUE(driver->holdsPort(kDevice));
}

TEST_F(GridCalibrationTest, MeasuresRawEvenWithACorrectionInPlace) {
  PanelRecord record = PatternedRecord(kDevice);
  record.flags = 1;
  record.gridCorners = {{{300, 300}, {1700, 250}, {1800, 1800}, {200, 1750}}};
  for (int n = 0; n < 25; ++n) record.gridDeltaX[n] = record.gridDeltaY[n] = 40;
  driver->setPanelRecord(kDevice, BytesOf(record));
  finger->SetDistortion({12, -8, 1.0, 1.0, 0, false, 0});
  StartTool();
  for (int k = 0; k < 25; ++k) TouchTarget(k);
  EXPECT_EQ(WaitForNotification(), 1);
  const PanelRecord r = DriverRecord();
  const int corners[] = {0, 4, 24, 20};
  for (int k = 0; k < 4; ++k) {
    const vx::testbed::RawPoint raw = finger->RawAt(kGrid.Exact(corners[k]).x, kGrid.Exact(corners[k]).y);
    EXPECT_EQ(r.gridCorners.corner[k].x, raw.x) << k;
    EXPECT_EQ(r.gridCorners.corner[k].y, raw.y) << k;
  }
  // An offset alone fits away entirely: no node keeps a correction.
  for (int n = 0; n < 25; ++n) {
    EXPECT_EQ(r.gridDeltaX[n], 0) << n;
    EXPECT_EQ(r.gridDeltaY[n], 0) << n;
  }
}

TEST_F(GridCalibrationTest, ABentPanelStoresItsBendAtTheInnerNodes) {
  finger->SetDistortion({0, 0, 1.0, 1.0, 0, false, 30});
  StartTool();
  for (int k = 0; k < 25; ++k) TouchTarget(k);
  EXPECT_EQ(WaitForNotification(), 1);
  const PanelRecord r = DriverRecord();
  // The bulge pushes the left inner column left (negative), the right one right.
  const int column1Row2 = 1 * 5 + 2, column3Row2 = 3 * 5 + 2, centre = 2 * 5 + 2;
  EXPECT_LT(r.gridDeltaX[column1Row2], -15);
  EXPECT_GT(r.gridDeltaX[column3Row2], 15);
  EXPECT_LE(std::abs(r.gridDeltaX[centre]), 1);  // no bend at the centre, up to truncation
  EXPECT_LT(r.gridDeltaY[2 * 5 + 1], -15);  // row 1 pushed down
  EXPECT_GT(r.gridDeltaY[2 * 5 + 3], 15);   // row 3 pushed up
}

}  // namespace
}  // namespace vx::screen_test
