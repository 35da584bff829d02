// Integer arithmetic of the panel calibration: the run-time corner mapping, the
// 25-point grid correction and the fit of measured grid points.
//
// Every division truncates toward zero; values called 16-bit are taken modulo
// 65536. Intermediates are 64-bit, so far-out points and corners cannot
// overflow; wherever 32-bit arithmetic would not overflow the results are the
// same as with it.
#pragma once

#include "screen/device_panel_parameter.h"
#include "screen/exact_divisor.h"

// Percentages that scale the part of a mapped coordinate beyond the calibrated
// span: left, right, top, bottom.
struct EdgeStretch {
  int32_t lowX;
  int32_t highX;
  int32_t highY;
  int32_t lowY;
};

// Corner 0 of a corner set and the diagonal from it to corner 2, which cuts the
// set into its top-left and bottom-right halves.
struct CornerFrame {
  int64_t x0, y0;
  int64_t ax, ay;             // corner 2 - corner 0
  bool topLeftNonNegative;    // the side test's sign for corner 3
};

// One half's affine mapping of a point (dx, dy) relative to corner 0:
// X' = (xdx * dx + xdy * dy) / det, Y' = (ydx * dx + ydy * dy) / det.
struct HalfCoefficients {
  int64_t det;
  int64_t xdx, xdy;
  int64_t ydx, ydy;
};

// The triangle mapping of one corner set onto the square [0, span]^2, with its
// coefficients and divisors prepared once: mapping a point is then a side test,
// two products and a multiply-and-shift division per axis.
class CornerMapping {
 public:
  CornerMapping(const CornerSet& corners, int32_t span);
  // (X, Y) through the corners into *X_OUT, *Y_OUT; false when the point's half
  // of the corner set has no area.
  bool Map(int64_t x, int64_t y, int64_t* xOut, int64_t* yOut) const;
  // The same for a point in report units divided by the report scale.
  [[gnu::always_inline]] inline bool MapReportPoint(int32_t x, int32_t y, int64_t* xOut, int64_t* yOut) const;
  // Whether every point with both coordinates in [LOW, HIGH] maps with exact
  // products through halves that have area; then *LARGEST is a bound on the
  // magnitude of the coordinates they map to.
  bool Covers(int64_t low, int64_t high, int64_t* largest) const;
  // Map for a point that Covers vouches for: no range or area check.
  [[gnu::always_inline]] inline void MapCovered(int64_t x, int64_t y, int64_t* xOut, int64_t* yOut) const;
  // The same as Map without preparing anything: for a single point.
  static bool MapOnce(int64_t x, int64_t y, const CornerSet& corners, int32_t span, int64_t* xOut, int64_t* yOut);

 private:
  struct Half {
    HalfCoefficients k;  // with det >= 0 (all signs turned when it was negative)
    ExactDivisor det;    // divides by k.det; unused when k.det is 0
  };
  bool MapWide(int64_t x, int64_t y, int64_t* xOut, int64_t* yOut) const;
  // Point relative to corner 0 through the half TOP_LEFT names, picked by index
  // rather than by a branch: on reports from all over the panel the side test
  // is a coin toss.
  [[gnu::always_inline]] inline void MapRelative(int64_t dx, int64_t dy, bool topLeft, int64_t* xOut,
                                                 int64_t* yOut) const;
  // Point relative to corner 0, known to keep every product exact.
  [[gnu::always_inline]] inline bool MapNear(int64_t dx, int64_t dy, int64_t* xOut, int64_t* yOut) const;
  CornerSet corners_;
  int64_t span_;
  bool fits64_;        // the corners are close enough for exact 64-bit products
  CornerFrame frame_;  // only with fits64_
  Half halves_[2];     // the top-left half, then the bottom-right one
  bool reportsNear_;   // every point in report units maps without range checks
};

// The 25-point correction of one grid cell: the bilinear interpolation of its
// four nodes' corrections, as a base and three slopes.
struct GridCellCorrection {
  int64_t base;    // the node at the cell's lower X and lower Y
  int64_t alongX;  // node (X + 1, Y) - base
  int64_t alongY;  // node (X, Y + 1) - base
  int64_t twist;   // base + node (X + 1, Y + 1) - node (X, Y + 1) - node (X + 1, Y)
};

// The 4 x 4 cells of one axis' corrections, at cellX * 4 + cellY.
struct GridCorrection {
  GridCorrection(const int32_t delta[kGridTargets]);
  GridCellCorrection cell[(kGridSide - 1) * (kGridSide - 1)];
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
  // Calibrated for a report in 0..65535 when reportsCovered_.
  PanelPoint CalibratedCovered(PanelPoint report, const EdgeStretch& stretch) const;
  bool grid_;
  bool reportsCovered_;  // every report in 0..65535 maps without checks
  CornerMapping gridCorners_;
  CornerMapping fourPointCorners_;
  GridCorrection gridX_;
  GridCorrection gridY_;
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
constexpr int16_t Wrap16(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu));
}
