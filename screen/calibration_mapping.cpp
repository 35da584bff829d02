#include "screen/calibration_mapping.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace screen {
namespace {

struct Mapped {
  bool ok;
  int64_t x;
  int64_t y;
};

// Quotient truncated toward zero, for both arithmetic types of MapTriangleIn.
int64_t Quotient(int64_t a, int64_t b) { return a / b; }
long double Quotient(long double a, long double b) { return std::trunc(a / b); }

int32_t Saturate32(long double v) {
  if (!(v < 2147483647.0L)) return std::numeric_limits<int32_t>::max();
  if (!(v > -2147483648.0L)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Cuts the corner quadrilateral along its BL-TR diagonal and maps each half
// affinely onto the matching half of the square [0, span]^2. T is int64_t,
// exact for every input within the bounds of Fits64, or long double beyond.
template <typename T>
Mapped MapTriangleIn(T X, T Y, const CornerSet& c, T span) {
  const T x0 = c.corner[0].x, y0 = c.corner[0].y;
  const T ax = c.corner[2].x - x0;
  const T ay = c.corner[2].y - y0;
  const T s1 = (c.corner[3].x - x0) * ay - (c.corner[3].y - y0) * ax;
  const T s2 = (X - x0) * ay - (Y - y0) * ax;

  T u, v, tx, ty;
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
  const T det = Quotient(u * ay - ax * v, T(4));
  if (det == 0) return {false, 0, 0};

  const T dx = X - x0, dy = Y - y0;
  const T mx = Quotient(Quotient(ay * tx - v * span, T(4)) * dx + Quotient(u * span - ax * tx, T(4)) * dy, det);
  const T my = Quotient(Quotient(ay * ty - v * span, T(4)) * dx + Quotient(u * span - ax * ty, T(4)) * dy, det);
  if constexpr (std::is_same_v<T, int64_t>) {
    return {true, mx, my};
  } else {
    return {true, Saturate32(mx), Saturate32(my)};
  }
}

constexpr int64_t kCornerReach = int64_t{1} << 24;
constexpr int64_t kPointReach = int64_t{1} << 26;

bool Within(int64_t v, int64_t reach) { return v <= reach && v >= -reach; }

// Whether every product of the mapping stays below 2^62 in 64-bit arithmetic.
bool Fits64(int64_t X, int64_t Y, const CornerSet& c) {
  const int64_t x0 = c.corner[0].x, y0 = c.corner[0].y;
  for (int k = 1; k < 4; ++k) {
    if (!Within(c.corner[k].x - x0, kCornerReach) || !Within(c.corner[k].y - y0, kCornerReach)) return false;
  }
  return Within(X - x0, kPointReach) && Within(Y - y0, kPointReach);
}

Mapped MapTriangle(int64_t X, int64_t Y, const CornerSet& c, int64_t span) {
  if (Fits64(X, Y, c)) return MapTriangleIn<int64_t>(X, Y, c, span);
  return MapTriangleIn<long double>(X, Y, c, span);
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

// Cell index (0..3) and offset within it, in 1024ths of a cell, for a
// calibrated coordinate.
void FindCell(int32_t calibrated, int* cell, int16_t* offset) {
  int16_t b = Wrap16(static_cast<int64_t>(calibrated) - CAL_LOW);
  int i = 0;
  while (i < 3 && b > GRID_CELLS[i]) {
    b = static_cast<int16_t>(b - GRID_CELLS[i]);
    ++i;
  }
  const int64_t f = (i == 1 || i == 2) ? int64_t{b} * 2 : int64_t{b} / 2 + int64_t{b} * 2;
  *cell = i;
  *offset = Wrap16(f);
}

int16_t Interpolate(const int32_t d[25], int i, int j, int64_t fx, int64_t fy) {
  const int64_t d00 = d[i * 5 + j], d01 = d[i * 5 + j + 1];
  const int64_t d10 = d[(i + 1) * 5 + j], d11 = d[(i + 1) * 5 + j + 1];
  const int64_t sum = (d10 - d00) * fx / 1024 + (d01 - d00) * fy / 1024 + d00 +
                      fx * ((d00 + d11 - d01 - d10) * fy / 1024) / 1024;
  return Wrap16(sum);
}

}  // namespace

int16_t Wrap16(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu));
}

PanelPoint MapThroughCorners(PanelPoint point, const CornerSet& corners, const EdgeStretch* stretch) {
  const Mapped m = MapTriangle(point.x / kReportScale, point.y / kReportScale, corners, MAP_SPAN);
  if (!m.ok) return {0, 0};
  int64_t x = m.x, y = m.y;
  if (stretch != nullptr) {
    x = Stretch(x, stretch->lowX, stretch->highX);
    y = Stretch(y, stretch->lowY, stretch->highY);
  }
  return {Saturate32((x + CAL_LOW) * kReportScale), Saturate32((y + CAL_LOW) * kReportScale)};
}

PanelPoint ApplyGridCorrection(PanelPoint point, const int32_t gridDeltaX[25], const int32_t gridDeltaY[25]) {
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

PanelPoint ThroughGridCorrection(PanelPoint point, const DevicePanelParameter& panel) {
  if ((panel.flags & PANEL_FLAG_25PT) == 0) return point;
  const PanelPoint mapped = MapThroughCorners(point, panel.gridCorners, nullptr);
  return ApplyGridCorrection(mapped, panel.gridDeltaX, panel.gridDeltaY);
}

PanelPoint FitGridPoint(PanelPoint point, const CornerSet& corners) {
  const Mapped m = MapTriangle(point.x, point.y, corners, FIT_SPAN);
  if (!m.ok) return {0, 0};
  return {Wrap16(m.x + CAL_LOW), Wrap16(m.y + CAL_LOW)};
}

}  // namespace screen
