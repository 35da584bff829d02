#include "screen/corner_mapping.h"

#include <algorithm>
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
      covered_{{0, 0, 0, 0, BoundedDivisor(1), {}}, {0, 0, 0, 0, BoundedDivisor(1), {}}},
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
    // The top-left half is where the side test is >= 0 when it is so for
    // corner 3, else where it is negative.
    const bool nonNegative = (k == 0) == frame_.topLeftNonNegative;
    covered_[nonNegative ? 0 : 1] = {h.xdx * 4, h.xdy * 4, h.ydx * 4, h.ydy * 4,
                                     BoundedDivisor(h.det != 0 ? h.det : 1), {}};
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

// The half picked by index rather than by a branch: on reports from all over
// the panel the side test is a coin toss.
bool CornerMapping::MapNear(int64_t dx, int64_t dy, int64_t* xOut, int64_t* yOut) const {
  const Half& h = halves_[InTopLeftHalf(frame_, dx, dy) ? 0 : 1];
  if (h.k.det == 0) return false;
  *xOut = h.det.Divide(h.k.xdx * dx + h.k.xdy * dy);
  *yOut = h.det.Divide(h.k.ydx * dx + h.k.ydy * dy);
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
    if (!BoundedDivisor::Holds(numerator, h.k.det)) return false;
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
