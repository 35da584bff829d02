// Integer arithmetic of the panel calibration: the run-time corner mapping, the
// 25-point grid correction and the fit of measured grid points.
//
// Every division truncates toward zero; values called 16-bit are taken modulo
// 65536. Intermediates are 64-bit, so far-out points and corners cannot
// overflow; wherever 32-bit arithmetic would not overflow the results are the
// same as with it.
#pragma once

#include "screen/device_panel_parameter.h"

namespace screen {

// Percentages that scale the part of a mapped coordinate beyond the calibrated
// span: left, right, top, bottom.
struct EdgeStretch {
  int32_t lowX;
  int32_t highX;
  int32_t highY;
  int32_t lowY;
};

// A point in report units through CORNERS onto the calibration frame, in report
// units. STRETCH may be null (no stretch). A corner triangle with no area maps
// the points of its half to (0, 0).
PanelPoint MapThroughCorners(PanelPoint point, const CornerSet& corners, const EdgeStretch* stretch);

// Removes the interpolated grid correction from a point in report units that
// has been mapped through the grid corners.
PanelPoint ApplyGridCorrection(PanelPoint point, const int32_t gridDeltaX[25], const int32_t gridDeltaY[25]);

// A point in report units through the record's 25-point correction when PANEL
// has one (PANEL_FLAG_25PT): mapped through gridCorners, then corrected.
// Without one the point is returned as it is.
PanelPoint ThroughGridCorrection(PanelPoint point, const DevicePanelParameter& panel);

// A measured raw point through the measured grid CORNERS into calibrated
// coordinates; both coordinates of the result are 16-bit.
PanelPoint FitGridPoint(PanelPoint point, const CornerSet& corners);

// Reduces V to a signed 16-bit value (modulo 65536).
int16_t Wrap16(int64_t v);

}  // namespace screen
