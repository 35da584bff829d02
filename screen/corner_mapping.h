// The calibration's triangle mapping of a corner set onto the square
// [0, span]^2: the quadrilateral cut along its bottom-left to top-right
// diagonal, each half mapped affinely onto the matching half of the square.
//
// Every division truncates toward zero. Intermediates are 64-bit where that is
// exact and long double beyond, so far-out points and corners cannot overflow.
#pragma once

#include "screen/device_panel_parameter.h"
#include "screen/exact_divisor.h"

// Corner 0 of a corner set and the diagonal from it to corner 2, which cuts the
// set into its top-left and bottom-right halves.
struct CornerFrame {
  int64_t x0, y0;
  int64_t ax, ay;           // corner 2 - corner 0
  bool topLeftNonNegative;  // the side test's sign for corner 3
};

// One half's affine mapping of a point (dx, dy) relative to corner 0:
// X' = (xdx * dx + xdy * dy) / det, Y' = (ydx * dx + ydy * dy) / det.
struct HalfCoefficients {
  int64_t det;
  int64_t xdx, xdy;
  int64_t ydx, ydy;
};

// Whether (DX, DY) relative to corner 0 lies in the top-left half.
[[gnu::always_inline]] inline bool InTopLeftHalf(const CornerFrame& f, int64_t dx, int64_t dy) {
  return f.topLeftNonNegative == (dx * f.ay - dy * f.ax >= 0);
}

// One corner set's mapping with its coefficients and divisors prepared once:
// mapping a point is then a side test, two products and a multiply-and-shift
// division per axis.
class CornerMapping {
 public:
  CornerMapping(const CornerSet& corners, int32_t span);
  // (X, Y) through the corners into *X_OUT, *Y_OUT; false when the point's half
  // of the corner set has no area.
  bool Map(int64_t x, int64_t y, int64_t* xOut, int64_t* yOut) const;
  // The same for a point in report units divided by the report scale.
  bool MapReportPoint(int32_t x, int32_t y, int64_t* xOut, int64_t* yOut) const;
  // Whether every point with both coordinates in [LOW, HIGH] maps with exact
  // products through halves that have area, each quotient within reach of a
  // BoundedDivisor; then *LARGEST is a bound on the magnitude of the
  // coordinates they map to.
  bool Covers(int64_t low, int64_t high, int64_t* largest) const;
  // Map for a point that Covers vouches for: no range or area check, the half
  // picked by the side test's sign bit, each quotient one multiplication.
  // (Forming both halves' numerators and selecting was measured slower: more
  // instructions in flight per report.)
  [[gnu::always_inline]] inline void MapCovered(int64_t x, int64_t y, int64_t* xOut, int64_t* yOut) const {
    MapCoveredRelative(x - frame_.x0, y - frame_.y0, xOut, yOut);
  }
  // Corner 0, which MapCoveredRelative's points are relative to.
  PanelPoint Origin() const { return corners_.corner[0]; }
  // MapCovered for the point (DX, DY) relative to corner 0.
  [[gnu::always_inline]] inline void MapCoveredRelative(int64_t dx, int64_t dy, int64_t* xOut, int64_t* yOut) const {
    // The half by pointer: as an array element the compiler forms its address
    // twice.
    const CoveredHalf* h = covered_ + (static_cast<uint64_t>(dx * frame_.ay - dy * frame_.ax) >> 63);
    *xOut = h->det.DivideQuadrupled(h->xdx * dx + h->xdy * dy);
    *yOut = h->det.DivideQuadrupled(h->ydx * dx + h->ydy * dy);
  }
  // The same as Map without preparing anything: for a single point.
  static bool MapOnce(int64_t x, int64_t y, const CornerSet& corners, int32_t span, int64_t* xOut, int64_t* yOut);

 private:
  struct Half {
    HalfCoefficients k;  // with det >= 0 (all signs turned when it was negative)
    ExactDivisor det;    // divides by k.det; unused when k.det is 0
  };
  // A half's coefficients times 4, for MapCovered; 64 bytes, so that picking
  // one is a shift.
  struct CoveredHalf {
    int64_t xdx, xdy;
    int64_t ydx, ydy;
    BoundedDivisor det;
    int64_t unused[3];
  };
  bool MapWide(int64_t x, int64_t y, int64_t* xOut, int64_t* yOut) const;
  // Point relative to corner 0, known to keep every product exact.
  bool MapNear(int64_t dx, int64_t dy, int64_t* xOut, int64_t* yOut) const;
  CornerSet corners_;
  int64_t span_;
  bool fits64_;        // the corners are close enough for exact 64-bit products
  CornerFrame frame_;  // only with fits64_
  Half halves_[2];     // the top-left half, then the bottom-right one
  // The half where the side test dx * ay - dy * ax is >= 0, then the one
  // where it is negative.
  CoveredHalf covered_[2];
  bool reportsNear_;  // every point in report units maps without range checks
};
