#include "screen/calibration_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

struct Mapped {
  bool ok;
  int64_t x;
  int64_t y;
};

int32_t Saturate32(long double v) {
  if (!(v < 2147483647.0L)) return std::numeric_limits<int32_t>::max();
  if (!(v > -2147483648.0L)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

long double Quotient(long double a, long double b) { return std::trunc(a / b); }

// The triangle mapping in long double, for corners and points too far apart
// for exact 64-bit products (CornerMapping has the exact one): the corner
// quadrilateral cut along its BL-TR diagonal, each half mapped affinely onto
// the matching half of the square [0, span]^2.
Mapped MapInLongDouble(long double X, long double Y, const CornerSet& c, long double span) {
  const long double x0 = c.corner[0].x, y0 = c.corner[0].y;
  const long double ax = c.corner[2].x - x0;
  const long double ay = c.corner[2].y - y0;
  const long double s1 = (c.corner[3].x - x0) * ay - (c.corner[3].y - y0) * ax;
  const long double s2 = (X - x0) * ay - (Y - y0) * ax;

  long double u, v, tx, ty;
  if ((s1 >= 0) == (s2 >= 0)) {  // top-left half
    u = c.corner[3].x - x0;
    v = c.corner[3].y - y0;
    tx = 0;
    ty = span;
  } else {  // bottom-right half
    u = c.corner[1].x - x0;
    v = c.corner[1].y - y0;
    tx = span;
    ty = 0;
  }
  const long double det = Quotient(u * ay - ax * v, 4);
  if (det == 0) return {false, 0, 0};

  const long double dx = X - x0, dy = Y - y0;
  const long double mx = Quotient(Quotient(ay * tx - v * span, 4) * dx + Quotient(u * span - ax * tx, 4) * dy, det);
  const long double my = Quotient(Quotient(ay * ty - v * span, 4) * dx + Quotient(u * span - ax * ty, 4) * dy, det);
  return {true, Saturate32(mx), Saturate32(my)};
}

constexpr int64_t kCornerReach = int64_t{1} << 24;
constexpr int64_t kPointReach = int64_t{1} << 26;

bool Within(int64_t v, int64_t reach) { return v <= reach && v >= -reach; }

// Whether every product of the mapping stays below 2^62 in 64-bit arithmetic:
// the corners within kCornerReach of the first one, the point within
// kPointReach of it.
bool CornersFit64(const CornerSet& c) {
  const int64_t x0 = c.corner[0].x, y0 = c.corner[0].y;
  for (int k = 1; k < 4; ++k) {
    if (!Within(c.corner[k].x - x0, kCornerReach) || !Within(c.corner[k].y - y0, kCornerReach)) return false;
  }
  return true;
}

// A predicted branch rather than masks: most reports lie inside the span, and a
// branchless form puts two multiplications on every report's critical path
// (measured slower even on reports spread uniformly over the panel, where one
// in ten lies outside on each axis).
[[gnu::always_inline]] inline int64_t Stretch(int64_t value, int32_t lowPercent, int32_t highPercent) {
  if (value < 0) return value * lowPercent / 100;
  if (value > MAP_SPAN) return (value - MAP_SPAN) * highPercent / 100 + MAP_SPAN;
  return value;
}

[[gnu::always_inline]] inline int32_t Saturate32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// N / D truncated toward zero. Below 2^53 both are exact doubles and the
// correctly rounded quotient lies nearer to N / D than any integer it is not
// equal to (an integer is at least 1 / |D| away, the rounding error below
// |N / D| * 2^-53 < 1 / |D|), so truncating it gives the integer quotient; a
// floating division is several times faster than a 64-bit integer one.
int64_t Quotient(int64_t n, int64_t d) {
  constexpr int64_t kExact = int64_t{1} << 53;
  if (n >= kExact || n <= -kExact) return n / d;
  return static_cast<int64_t>(static_cast<double>(n) / static_cast<double>(d));
}

// The frame of corners that fit 64-bit products (CornersFit64).
CornerFrame FrameOf(const CornerSet& c) {
  CornerFrame f;
  f.x0 = c.corner[0].x;
  f.y0 = c.corner[0].y;
  f.ax = int64_t{c.corner[2].x} - f.x0;
  f.ay = int64_t{c.corner[2].y} - f.y0;
  f.topLeftNonNegative = (c.corner[3].x - f.x0) * f.ay - (c.corner[3].y - f.y0) * f.ax >= 0;
  return f;
}

// Whether (DX, DY) relative to corner 0 lies in the top-left half.
[[gnu::always_inline]] inline bool InTopLeftHalf(const CornerFrame& f, int64_t dx, int64_t dy) {
  return f.topLeftNonNegative == (dx * f.ay - dy * f.ax >= 0);
}

// The mapping of the half that has CORNER (3 or 1) onto the square's half that
// has (TX, TY), each coefficient divided by 4 as the mapping specifies.
HalfCoefficients HalfOf(const CornerFrame& f, const PanelPoint& corner, int64_t tx, int64_t ty, int64_t span) {
  const int64_t u = corner.x - f.x0, v = corner.y - f.y0;
  return {(u * f.ay - f.ax * v) / 4, (f.ay * tx - v * span) / 4, (u * span - f.ax * tx) / 4,
          (f.ay * ty - v * span) / 4, (u * span - f.ax * ty) / 4};
}

HalfCoefficients TopLeftHalf(const CornerFrame& f, const CornerSet& c, int64_t span) {
  return HalfOf(f, c.corner[3], 0, span, span);
}

HalfCoefficients BottomRightHalf(const CornerFrame& f, const CornerSet& c, int64_t span) {
  return HalfOf(f, c.corner[1], span, 0, span);
}

}  // namespace

CornerMapping::CornerMapping(const CornerSet& c, int32_t span)
    : corners_(c),
      span_(span),
      fits64_(CornersFit64(c)),
      frame_(fits64_ ? FrameOf(c) : CornerFrame{}),
      halves_{{{}, ExactDivisor(1)}, {{}, ExactDivisor(1)}},
      reportsNear_(false) {
  if (!fits64_) return;  // every point takes the wide path
  const HalfCoefficients halves[2] = {TopLeftHalf(frame_, c, span), BottomRightHalf(frame_, c, span)};
  for (int k = 0; k < 2; ++k) {
    // n / det = (-n) / (-det): the divisor is made positive by negating the
    // half's coefficients (below 2^34, so negating them is exact). With the
    // corners within 2^24 of corner 0 a determinant is below 2^47, inside the
    // divisor's range.
    HalfCoefficients h = halves[k];
    if (h.det < 0) h = {-h.det, -h.xdx, -h.xdy, -h.ydx, -h.ydy};
    halves_[k] = {h, ExactDivisor(h.det != 0 ? h.det : 1)};
  }

  // A report coordinate divided by the report scale is within 2^26 of zero, so
  // within 2^26 + |corner 0| (below 2^32) of corner 0. When every product for
  // such points stays below 2^60 (the side test's stays below 2^58 with the
  // corners within 2^24), each numerator is below 2^61, exact and within the
  // divisor's range, and the points need no range check.
  const int64_t reach = (int64_t{1} << 26) + std::max(std::abs(frame_.x0), std::abs(frame_.y0));
  int64_t largest = 0;
  for (const HalfCoefficients& h : halves) {
    for (int64_t k : {h.xdx, h.xdy, h.ydx, h.ydy}) largest = std::max(largest, std::abs(k));
  }
  reportsNear_ = largest < (int64_t{1} << 60) / reach;
}

void CornerMapping::MapRelative(int64_t dx, int64_t dy, bool topLeft, int64_t* xOut, int64_t* yOut) const {
  const Half& h = halves_[topLeft ? 0 : 1];
  *xOut = h.det.Divide(h.k.xdx * dx + h.k.xdy * dy);
  *yOut = h.det.Divide(h.k.ydx * dx + h.k.ydy * dy);
}

void CornerMapping::MapCovered(int64_t X, int64_t Y, int64_t* xOut, int64_t* yOut) const {
  const int64_t dx = X - frame_.x0, dy = Y - frame_.y0;
  MapRelative(dx, dy, InTopLeftHalf(frame_, dx, dy), xOut, yOut);
}

bool CornerMapping::MapWide(int64_t X, int64_t Y, int64_t* xOut, int64_t* yOut) const {
  const Mapped m = MapInLongDouble(X, Y, corners_, span_);
  *xOut = m.x;
  *yOut = m.y;
  return m.ok;
}

// Within kPointReach (2^26) of corner 0, with the corners within 2^24 of it, a
// coefficient is below 2^23 * 1844 and a numerator below 2^50 * 1844 < 2^61:
// exact, and within the divisor's range.
bool CornerMapping::Map(int64_t X, int64_t Y, int64_t* xOut, int64_t* yOut) const {
  const int64_t dx = X - frame_.x0, dy = Y - frame_.y0;
  if (!fits64_ || !Within(dx, kPointReach) || !Within(dy, kPointReach)) return MapWide(X, Y, xOut, yOut);
  return MapNear(dx, dy, xOut, yOut);
}

bool CornerMapping::MapReportPoint(int32_t X, int32_t Y, int64_t* xOut, int64_t* yOut) const {
  if (!reportsNear_) return Map(X, Y, xOut, yOut);
  return MapNear(int64_t{X} - frame_.x0, int64_t{Y} - frame_.y0, xOut, yOut);
}

bool CornerMapping::MapNear(int64_t dx, int64_t dy, int64_t* xOut, int64_t* yOut) const {
  const bool topLeft = InTopLeftHalf(frame_, dx, dy);
  if (halves_[topLeft ? 0 : 1].k.det == 0) return false;
  MapRelative(dx, dy, topLeft, xOut, yOut);
  return true;
}

bool CornerMapping::Covers(int64_t low, int64_t high, int64_t* largest) const {
  if (!fits64_ || low > high) return false;
  // The farthest such a point lies from corner 0 on either axis, bounded so
  // that the bounds below cannot overflow: the coefficients are below 2^34,
  // their sums below 2^35.
  const int64_t reach = std::max({std::abs(high - frame_.x0), std::abs(low - frame_.x0), std::abs(high - frame_.y0),
                                  std::abs(low - frame_.y0)});
  if (reach > (int64_t{1} << 25)) return false;
  *largest = 0;
  for (const Half& h : halves_) {
    if (h.k.det == 0) return false;
    const int64_t sx = std::abs(h.k.xdx) + std::abs(h.k.xdy), sy = std::abs(h.k.ydx) + std::abs(h.k.ydy);
    const int64_t numerator = std::max(sx, sy) * reach;  // below 2^60: within the divisor's range
    *largest = std::max(*largest, numerator / h.k.det);
  }
  return true;
}

bool CornerMapping::MapOnce(int64_t X, int64_t Y, const CornerSet& c, int32_t span, int64_t* xOut, int64_t* yOut) {
  const int64_t dx = X - c.corner[0].x, dy = Y - c.corner[0].y;
  if (!CornersFit64(c) || !Within(dx, kPointReach) || !Within(dy, kPointReach)) {
    const Mapped m = MapInLongDouble(X, Y, c, span);
    *xOut = m.x;
    *yOut = m.y;
    return m.ok;
  }
  const CornerFrame f = FrameOf(c);
  const HalfCoefficients h = InTopLeftHalf(f, dx, dy) ? TopLeftHalf(f, c, span) : BottomRightHalf(f, c, span);
  if (h.det == 0) return false;
  *xOut = Quotient(h.xdx * dx + h.xdy * dy, h.det);
  *yOut = Quotient(h.ydx * dx + h.ydy * dy, h.det);
  return true;
}

namespace {

// A mapped point (calibrated, relative to CAL_LOW), stretched when STRETCH is
// not null, in report units.
[[gnu::always_inline]] inline PanelPoint ToReportUnits(int64_t x, int64_t y, const EdgeStretch* stretch) {
  if (stretch != nullptr) {
    x = Stretch(x, stretch->lowX, stretch->highX);
    y = Stretch(y, stretch->lowY, stretch->highY);
  }
  return {Saturate32((x + CAL_LOW) * kReportScale), Saturate32((y + CAL_LOW) * kReportScale)};
}

// A point in report units through CORNERS, stretched, in report units.
[[gnu::always_inline]] inline PanelPoint MapReport(PanelPoint point, const CornerMapping& corners,
                                                   const EdgeStretch* stretch) {
  int64_t x, y;
  if (!corners.MapReportPoint(point.x / kReportScale, point.y / kReportScale, &x, &y)) return {0, 0};
  return ToReportUnits(x, y, stretch);
}

// Where each grid cell starts, relative to CAL_LOW.
constexpr int32_t kCellStart[kGridSide - 1] = {0, GRID_CELLS[0], GRID_CELLS[0] + GRID_CELLS[1],
                                               GRID_CELLS[0] + GRID_CELLS[1] + GRID_CELLS[2]};

// The outer cells are about 410 wide (offset x 2.5, as within * 2 + within / 2),
// the inner ones 512 (offset x 2): the mask keeps the half step for the outer.
constexpr int32_t kOuterCellMask[kGridSide - 1] = {-1, 0, 0, -1};

struct CellOffset {
  int cell;        // 0..3
  int16_t offset;  // within the cell, in 1024ths of it
};

// The cell of a calibrated coordinate: the last one whose start the coordinate
// (taken 16-bit, relative to CAL_LOW) passes, the first for anything up to the
// first cell's end and the last for anything beyond the third's. Counting the
// starts passed gives the same cell as walking the cells one by one.
constexpr CellOffset FindCell(int64_t calibrated) {
  const int32_t b = Wrap16(calibrated - CAL_LOW);
  const int cell = (b > kCellStart[1]) + (b > kCellStart[2]) + (b > kCellStart[3]);
  const int32_t within = b - kCellStart[cell];
  return {cell, Wrap16(int64_t{within} * 2 + ((within / 2) & kOuterCellMask[cell]))};
}

// FindCell(CAL_LOW + m) for |m| < kCellTableReach, at m + kCellTableReach, as
// offset * 4 + cell: one load instead of the comparisons and the arithmetic.
constexpr int kCellTableReach = 4096;
constexpr std::array<int32_t, 2 * kCellTableReach> kCellTable = [] {
  std::array<int32_t, 2 * kCellTableReach> table{};
  for (int m = -kCellTableReach; m < kCellTableReach; ++m) {
    const CellOffset c = FindCell(CAL_LOW + m);
    table[m + kCellTableReach] = c.offset * 4 + c.cell;
  }
  return table;
}();

[[gnu::always_inline]] inline CellOffset TabledCell(int64_t mapped) {
  const int32_t entry = kCellTable[mapped + kCellTableReach];
  return {entry & 3, static_cast<int16_t>(entry >> 2)};
}

// The cell's correction at offset (FX, FY), each product divided as the
// interpolation specifies, 16-bit.
[[gnu::always_inline]] inline int16_t Interpolate(const GridCellCorrection& c, int64_t fx, int64_t fy) {
  return Wrap16(c.alongX * fx / 1024 + c.alongY * fy / 1024 + c.base + fx * (c.twist * fy / 1024) / 1024);
}

struct Correction {
  int64_t x, y;
};

[[gnu::always_inline]] inline Correction CorrectionIn(CellOffset cx, CellOffset cy, const GridCorrection& gridX,
                                                      const GridCorrection& gridY) {
  const int cell = cx.cell * (kGridSide - 1) + cy.cell;
  return {Interpolate(gridX.cell[cell], cx.offset, cy.offset), Interpolate(gridY.cell[cell], cx.offset, cy.offset)};
}

// The 25-point correction at a calibrated point (X, Y), raw units.
[[gnu::always_inline]] inline Correction CorrectionAt(int64_t x, int64_t y, const GridCorrection& gridX,
                                                      const GridCorrection& gridY) {
  return CorrectionIn(FindCell(x), FindCell(y), gridX, gridY);
}

[[gnu::always_inline]] inline PanelPoint CorrectGrid(PanelPoint point, const GridCorrection& gridX,
                                                     const GridCorrection& gridY) {
  const int32_t x = point.x / kReportScale;
  const int32_t y = point.y / kReportScale;
  const Correction c = CorrectionAt(x, y, gridX, gridY);
  return {Saturate32((x - c.x) * kReportScale), Saturate32((y - c.y) * kReportScale)};
}

// Reports in 0..65535 (what the controller's 16-bit coordinates carry) are
// 0..kReportReach in raw units.
constexpr int64_t kReportReach = 65535 / kReportScale;

// A bound on the four-point mapping's coordinates that keeps the stretch's
// products below 2^62. (The grid corners' are bounded by kCellTableReach, far
// inside 32 bits after the report scale.)
constexpr int64_t kMappedReach = int64_t{1} << 31;

}  // namespace

GridCorrection::GridCorrection(const int32_t d[kGridTargets]) {
  for (int i = 0; i < kGridSide - 1; ++i) {
    for (int j = 0; j < kGridSide - 1; ++j) {
      const int64_t d00 = d[i * kGridSide + j], d01 = d[i * kGridSide + j + 1];
      const int64_t d10 = d[(i + 1) * kGridSide + j], d11 = d[(i + 1) * kGridSide + j + 1];
      cell[i * (kGridSide - 1) + j] = {d00, d10 - d00, d01 - d00, d00 + d11 - d01 - d10};
    }
  }
}

PanelMapping::PanelMapping(const PanelRecord& panel)
    : grid_((panel.flags & PANEL_FLAG_25PT) != 0),
      reportsCovered_(false),
      gridCorners_(panel.gridCorners, MAP_SPAN),
      fourPointCorners_(panel.fourPointCorners, MAP_SPAN),
      gridX_(panel.gridDeltaX),
      gridY_(panel.gridDeltaY) {
  // Whether every report in 0..65535 maps through CalibratedCovered: each
  // mapping covers what reaches it (through the grid corners a point lands
  // within kCellTableReach of 0, the correction moves it by at most 32768 and
  // CAL_LOW is added), with every determinant nonzero.
  int64_t low = 0, high = kReportReach, largest = 0;
  if (grid_) {
    if (!gridCorners_.Covers(low, high, &largest) || largest >= kCellTableReach) return;
    high = largest + CAL_LOW + 32768;
    low = -high;
  }
  reportsCovered_ = fourPointCorners_.Covers(low, high, &largest) && largest <= kMappedReach;
}

PanelPoint PanelMapping::ThroughGridCorrection(PanelPoint point) const {
  if (!grid_) return point;
  return CorrectGrid(MapReport(point, gridCorners_, nullptr), gridX_, gridY_);
}

// The steps of Calibrated without the ones that cannot change a covered
// report: each mapped point is far inside 32 bits in report units, so
// saturating it and dividing it by the report scale again gives it back, and
// no half it meets lacks area.
PanelPoint PanelMapping::CalibratedCovered(PanelPoint report, const EdgeStretch& stretch) const {
  // Reports in 0..65535: dividing by the report scale is a shift.
  int64_t x = static_cast<uint32_t>(report.x) / kReportScale, y = static_cast<uint32_t>(report.y) / kReportScale;
  if (grid_) {
    int64_t gx, gy;
    gridCorners_.MapCovered(x, y, &gx, &gy);
    const Correction c = CorrectionIn(TabledCell(gx), TabledCell(gy), gridX_, gridY_);
    x = gx + CAL_LOW - c.x;
    y = gy + CAL_LOW - c.y;
  }
  int64_t mx, my;
  fourPointCorners_.MapCovered(x, y, &mx, &my);
  return ToReportUnits(mx, my, &stretch);
}

PanelPoint PanelMapping::Calibrated(PanelPoint report, const EdgeStretch& stretch) const {
  const bool inReportRange = ((static_cast<uint32_t>(report.x) | static_cast<uint32_t>(report.y)) >> 16) == 0;
  if (reportsCovered_ && inReportRange) return CalibratedCovered(report, stretch);
  PanelPoint point = report;
  if (grid_) point = CorrectGrid(MapReport(point, gridCorners_, nullptr), gridX_, gridY_);
  return MapReport(point, fourPointCorners_, &stretch);
}

PanelPoint MapThroughCorners(PanelPoint point, const CornerSet& corners, const EdgeStretch* stretch) {
  return MapReport(point, CornerMapping(corners, MAP_SPAN), stretch);
}

PanelPoint ApplyGridCorrection(PanelPoint point, const int32_t gridDeltaX[kGridTargets],
                               const int32_t gridDeltaY[kGridTargets]) {
  return CorrectGrid(point, GridCorrection(gridDeltaX), GridCorrection(gridDeltaY));
}

PanelPoint FitGridPoint(PanelPoint point, const CornerSet& corners) {
  int64_t x, y;
  if (!CornerMapping::MapOnce(point.x, point.y, corners, FIT_SPAN, &x, &y)) return {0, 0};
  return {Wrap16(x + CAL_LOW), Wrap16(y + CAL_LOW)};
}
