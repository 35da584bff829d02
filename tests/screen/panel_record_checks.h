// Checks of a stored panel record that the store's tests and the calibration
// windows' tests share.
#pragma once

#include <gtest/gtest.h>

#include "screen/device_panel_parameter.h"

namespace vx::screen_test {

// What a 25-point run on a perfect panel stores: both corner sets are the
// calibration frame's corners and every correction is 0.
inline void ExpectFrameCornersAndNoCorrections(const PanelRecord& r) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(r.fourPointCorners.corner[k].x, kFrameCorners.corner[k].x) << "corner " << k;
    EXPECT_EQ(r.fourPointCorners.corner[k].y, kFrameCorners.corner[k].y) << "corner " << k;
    EXPECT_EQ(r.gridCorners.corner[k].x, kFrameCorners.corner[k].x) << "corner " << k;
    EXPECT_EQ(r.gridCorners.corner[k].y, kFrameCorners.corner[k].y) << "corner " << k;
  }
  for (int n = 0; n < kGridTargets; ++n) {
    EXPECT_EQ(r.gridDeltaX[n], 0) << n;
    EXPECT_EQ(r.gridDeltaY[n], 0) << n;
  }
}

}  // namespace vx::screen_test
