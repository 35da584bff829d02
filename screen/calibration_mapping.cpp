#include "screen/calibration_mapping.h"

#include <algorithm>
#include <cmath>
#include <iterator>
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

int64_t Stretch(int64_t value, int32_t lowPercent, int32_t highPercent) {
  if (value < 0) return value * lowPercent / 100;
  if (value > MAP_SPAN) return (value - MAP_SPAN) * highPercent / 100 + MAP_SPAN;
  return value;
}

int32_t Saturate32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// N / D truncated toward zero. Below 2^53 both are exact doubles and the
// correctly rounded quotient lies nearer to N / D than any integer it is not
// equal to (an integer is at least 1 / |D| away, the rounding error below
// |N / D| * 2^-53 < 1 / |D|), so truncating it gives the integer quotient; a
// floating division is several times faster than a 64-bit integer one.
[[gnu::always_inline]] inline int64_t Quotient(int64_t n, int64_t d) {
  constexpr int64_t kExact = int64_t{1} << 53;
  if (n >= kExact || n <= -kExact) return n / d;
  return static_cast<int64_t>(static_cast<double>(n) / static_cast<double>(d));
}

}  // namespace

int16_t Wrap16(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu));
}

CornerMapping::CornerMapping(const CornerSet& c, int32_t span)
    : corners_(c),
      span_(span),
      fits64_(CornersFit64(c)),
      topLeftNonNegative_(false),
      x0_(c.corner[0].x),
      y0_(c.corner[0].y),
      ax_(0),
      ay_(0),
      topLeft_{},
      bottomRight_{},
      reportsNear_(false) {
  if (!fits64_) return;  // every point takes the wide path
  ax_ = int64_t{c.corner[2].x} - x0_;
  ay_ = int64_t{c.corner[2].y} - y0_;
  topLeftNonNegative_ = (c.corner[3].x - x0_) * ay_ - (c.corner[3].y - y0_) * ax_ >= 0;
  // The same expressions, in the same order, as the mapping per point.
  auto half = [&](const PanelPoint& corner, int64_t tx, int64_t ty) {
    const int64_t u = corner.x - x0_, v = corner.y - y0_;
    return Half{(u * ay_ - ax_ * v) / 4, (ay_ * tx - v * span_) / 4, (u * span_ - ax_ * tx) / 4,
                (ay_ * ty - v * span_) / 4, (u * span_ - ax_ * ty) / 4};
  };
  topLeft_ = half(c.corner[3], 0, span_);
  bottomRight_ = half(c.corner[1], span_, 0);

  // A report coordinate divided by the report scale is within 2^26 of zero, so
  // within 2^26 + |corner 0| (below 2^32) of corner 0. When no product can reach
  // 2^62 for such points (the side test's stays below 2^58 with the corners
  // within 2^24), they need no range check.
  const int64_t reach = (int64_t{1} << 26) + std::max(x0_ < 0 ? -x0_ : x0_, y0_ < 0 ? -y0_ : y0_);
  int64_t largest = 0;
  for (const Half* h : {&topLeft_, &bottomRight_}) {
    for (int64_t k : {h->xdx, h->xdy, h->ydx, h->ydy}) largest = std::max(largest, k < 0 ? -k : k);
  }
  reportsNear_ = largest <= (int64_t{1} << 61) / reach;
}

bool CornerMapping::MapWide(int64_t X, int64_t Y, int64_t* xOut, int64_t* yOut) const {
  const Mapped m = MapInLongDouble(X, Y, corners_, span_);
  *xOut = m.x;
  *yOut = m.y;
  return m.ok;
}

bool CornerMapping::Map(int64_t X, int64_t Y, int64_t* xOut, int64_t* yOut) const {
  const int64_t dx = X - x0_, dy = Y - y0_;
  if (!fits64_ || !Within(dx, kPointReach) || !Within(dy, kPointReach)) return MapWide(X, Y, xOut, yOut);
  return MapNear(dx, dy, xOut, yOut);
}

bool CornerMapping::MapReportPoint(int32_t X, int32_t Y, int64_t* xOut, int64_t* yOut) const {
  if (!reportsNear_) return Map(X, Y, xOut, yOut);
  return MapNear(int64_t{X} - x0_, int64_t{Y} - y0_, xOut, yOut);
}

bool CornerMapping::MapNear(int64_t dx, int64_t dy, int64_t* xOut, int64_t* yOut) const {
  const bool topLeft = topLeftNonNegative_ == (dx * ay_ - dy * ax_ >= 0);
  const Half& h = topLeft ? topLeft_ : bottomRight_;
  if (h.det == 0) return false;
  *xOut = Quotient(h.xdx * dx + h.xdy * dy, h.det);
  *yOut = Quotient(h.ydx * dx + h.ydy * dy, h.det);
  return true;
}

namespace {

// A point in report units through CORNERS, stretched, in report units.
[[gnu::always_inline]] inline PanelPoint MapReport(PanelPoint point, const CornerMapping& corners,
                                                   const EdgeStretch* stretch) {
  int64_t x, y;
  if (!corners.MapReportPoint(point.x / kReportScale, point.y / kReportScale, &x, &y)) return {0, 0};
  if (stretch != nullptr) {
    x = Stretch(x, stretch->lowX, stretch->highX);
    y = Stretch(y, stretch->lowY, stretch->highY);
  }
  return {Saturate32((x + CAL_LOW) * kReportScale), Saturate32((y + CAL_LOW) * kReportScale)};
}

// Cell index (0..3) and offset within it, in 1024ths of a cell, for a
// calibrated coordinate.
[[gnu::always_inline]] inline void FindCell(int32_t calibrated, int* cell, int16_t* offset) {
  int16_t b = Wrap16(static_cast<int64_t>(calibrated) - CAL_LOW);
  int i = 0;
  while (i < kGridSide - 2 && b > GRID_CELLS[i]) {
    b = static_cast<int16_t>(b - GRID_CELLS[i]);
    ++i;
  }
  const int64_t f = (i == 1 || i == 2) ? int64_t{b} * 2 : int64_t{b} / 2 + int64_t{b} * 2;
  *cell = i;
  *offset = Wrap16(f);
}

[[gnu::always_inline]] inline int16_t Interpolate(const int32_t d[kGridTargets], int i, int j, int64_t fx, int64_t fy) {
  const int64_t d00 = d[i * kGridSide + j], d01 = d[i * kGridSide + j + 1];
  const int64_t d10 = d[(i + 1) * kGridSide + j], d11 = d[(i + 1) * kGridSide + j + 1];
  const int64_t sum = (d10 - d00) * fx / 1024 + (d01 - d00) * fy / 1024 + d00 +
                      fx * ((d00 + d11 - d01 - d10) * fy / 1024) / 1024;
  return Wrap16(sum);
}

[[gnu::always_inline]] inline PanelPoint CorrectGrid(PanelPoint point, const int32_t gridDeltaX[kGridTargets],
                                                     const int32_t gridDeltaY[kGridTargets]) {
  const int32_t x = point.x / kReportScale;
  const int32_t y = point.y / kReportScale;
  int i, j;
  int16_t fx, fy;
  FindCell(x, &i, &fx);
  FindCell(y, &j, &fy);
  const int64_t cx = Interpolate(gridDeltaX, i, j, fx, fy);
  const int64_t cy = Interpolate(gridDeltaY, i, j, fx, fy);
  return {Saturate32((x - cx) * kReportScale), Saturate32((y - cy) * kReportScale)};
}

}  // namespace

PanelMapping::PanelMapping(const PanelRecord& panel)
    : grid_((panel.flags & PANEL_FLAG_25PT) != 0),
      gridCorners_(panel.gridCorners, MAP_SPAN),
      fourPointCorners_(panel.fourPointCorners, MAP_SPAN) {
  std::copy(std::begin(panel.gridDeltaX), std::end(panel.gridDeltaX), gridDeltaX_);
  std::copy(std::begin(panel.gridDeltaY), std::end(panel.gridDeltaY), gridDeltaY_);
}

PanelPoint PanelMapping::ThroughGridCorrection(PanelPoint point) const {
  if (!grid_) return point;
  return CorrectGrid(MapReport(point, gridCorners_, nullptr), gridDeltaX_, gridDeltaY_);
}

PanelPoint PanelMapping::Calibrated(PanelPoint report, const EdgeStretch& stretch) const {
  PanelPoint point = report;
  if (grid_) point = CorrectGrid(MapReport(point, gridCorners_, nullptr), gridDeltaX_, gridDeltaY_);
  return MapReport(point, fourPointCorners_, &stretch);
}

PanelPoint MapThroughCorners(PanelPoint point, const CornerSet& corners, const EdgeStretch* stretch) {
  return MapReport(point, CornerMapping(corners, MAP_SPAN), stretch);
}

PanelPoint ApplyGridCorrection(PanelPoint point, const int32_t gridDeltaX[kGridTargets],
                               const int32_t gridDeltaY[kGridTargets]) {
  return CorrectGrid(point, gridDeltaX, gridDeltaY);
}

PanelPoint FitGridPoint(PanelPoint point, const CornerSet& corners) {
  int64_t x, y;
  if (!CornerMapping(corners, FIT_SPAN).Map(point.x, point.y, &x, &y)) return {0, 0};
  return {Wrap16(x + CAL_LOW), Wrap16(y + CAL_LOW)};
}
