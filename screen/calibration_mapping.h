// Integer arithmetic of the panel calibration: the run-time corner mapping, the
// 25-point grid correction and the fit of measured grid points.
//
// Every division truncates toward zero; values called 16-bit are taken modulo
// 65536. Intermediates are 64-bit, so far-out points and corners cannot
// overflow; wherever 32-bit arithmetic would not overflow the results are the
// same as with it.
#pragma once

#include "screen/device_panel_parameter.h"

// Percentages that scale the part of a mapped coordinate beyond the calibrated
// span: left, right, top, bottom.
struct EdgeStretch {
  int32_t lowX;
  int32_t highX;
  int32_t highY;
  int32_t lowY;
};

// The triangle mapping of one corner set onto the square [0, span]^2, with its
// coefficients computed once: mapping a point is then a side test, two products
// and a division per axis.
class CornerMapping {
 public:
  CornerMapping(const CornerSet& corners, int32_t span);
  // (X, Y) through the corners into *X_OUT, *Y_OUT; false when the point's half
  // of the corner set has no area.
  bool Map(int64_t x, int64_t y, int64_t* xOut, int64_t* yOut) const;
  // The same for a point in report units divided by the report scale.
  [[gnu::always_inline]] inline bool MapReportPoint(int32_t x, int32_t y, int64_t* xOut, int64_t* yOut) const;

 private:
  struct Half {
    int64_t det;
    int64_t xdx, xdy;  // X' = (xdx * dx + xdy * dy) / det
    int64_t ydx, ydy;  // Y' = (ydx * dx + ydy * dy) / det
  };
  bool MapWide(int64_t x, int64_t y, int64_t* xOut, int64_t* yOut) const;
  // Point relative to corner 0, known to keep every product exact.
  [[gnu::always_inline]] inline bool MapNear(int64_t dx, int64_t dy, int64_t* xOut, int64_t* yOut) const;
  CornerSet corners_;
  int64_t span_;
  bool fits64_;  // the corners are close enough for exact 64-bit products
  bool topLeftNonNegative_;
  int64_t x0_, y0_, ax_, ay_;
  Half topLeft_, bottomRight_;
  bool reportsNear_;  // every point in report units maps without range checks
};

// A panel record's run-time mapping, prepared once per record: the 25-point
// correction (when the record has one) and the four-point corners.
class PanelMapping {
 public:
  PanelMapping() : PanelMapping(PanelRecord{}) {}
  explicit PanelMapping(const PanelRecord& panel);

  // A point in report units through the record's 25-point correction when it
  // has one (PANEL_FLAG_25PT): mapped through gridCorners, then corrected.
  // Without one the point is returned as it is.
  PanelPoint ThroughGridCorrection(PanelPoint point) const;
  // The point through the 25-point correction when the record has one, then
  // through fourPointCorners with STRETCH: report units.
  PanelPoint Calibrated(PanelPoint report, const EdgeStretch& stretch) const;

 private:
  bool grid_;
  CornerMapping gridCorners_;
  CornerMapping fourPointCorners_;
  int32_t gridDeltaX_[kGridTargets];
  int32_t gridDeltaY_[kGridTargets];
};

// A point in report units through CORNERS onto the calibration frame, in report
// units. STRETCH may be null (no stretch). A corner triangle with no area maps
// the points of its half to (0, 0).
PanelPoint MapThroughCorners(PanelPoint point, const CornerSet& corners, const EdgeStretch* stretch);

// Removes the interpolated grid correction from a point in report units that
// has been mapped through the grid corners.
PanelPoint ApplyGridCorrection(PanelPoint point, const int32_t gridDeltaX[kGridTargets],
                               const int32_t gridDeltaY[kGridTargets]);

// A measured raw point through the measured grid CORNERS into calibrated
// coordinates; both coordinates of the result are 16-bit.
PanelPoint FitGridPoint(PanelPoint point, const CornerSet& corners);

// Reduces V to a signed 16-bit value (modulo 65536).
int16_t Wrap16(int64_t v);
