// Pixel-level drawing: every loop runs over the clipped part only, so far-off
// coordinates cost nothing.
#include "gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vx::platform::gdi {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// On/off run lengths (pixels) of the patterned 1-pixel pens.
constexpr int kDashOn = 12, kDashOff = 4;
constexpr int kDotOn = 2, kDotOff = 2;

double NormalizedAngle(double a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

struct EllipseGeometry {
  double cx, cy, a, b;
};

EllipseGeometry Geometry(const RECT& box) {
  const double l = std::min(box.left, box.right), r = std::max(box.left, box.right);
  const double t = std::min(box.top, box.bottom), btm = std::max(box.top, box.bottom);
  return EllipseGeometry{(l + r) / 2, (t + btm) / 2, (r - l) / 2, (btm - t) / 2};
}

// Screen-up angle of (x, y) around the centre: 0 to the right, pi/2 upwards.
double AngleOf(const EllipseGeometry& g, double x, double y) { return std::atan2(g.cy - y, x - g.cx); }

// Half-extent of the ellipse at offset D from its centre along an axis of radius R,
// scaled by the other radius S.
double HalfSpan(double d, double r, double s) {
  const double t = r > 0 ? d / r : 0.0;
  return s * std::sqrt(std::max(0.0, 1.0 - t * t));
}

// Pixels on the ellipse within the clip widened by MARGIN: one per column and one
// per row on each side, so the curve has no gaps where it runs steep or flat.
std::vector<std::pair<int64_t, int64_t>> OutlinePixels(const Surface& s, const EllipseGeometry& g,
                                                       int margin) {
  std::vector<std::pair<int64_t, int64_t>> pixels;
  const int64_t x0 = std::max<int64_t>(static_cast<int64_t>(std::ceil(g.cx - g.a)), s.Left() - margin);
  const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(std::floor(g.cx + g.a)), s.Right() + margin);
  for (int64_t x = x0; x <= x1; ++x) {
    const double dy = HalfSpan(static_cast<double>(x) - g.cx, g.a, g.b);
    pixels.emplace_back(x, std::llround(g.cy - dy));
    pixels.emplace_back(x, std::llround(g.cy + dy));
  }
  const int64_t y0 = std::max<int64_t>(static_cast<int64_t>(std::ceil(g.cy - g.b)), s.Top() - margin);
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(std::floor(g.cy + g.b)), s.Bottom() + margin);
  for (int64_t y = y0; y <= y1; ++y) {
    const double dx = HalfSpan(static_cast<double>(y) - g.cy, g.b, g.a);
    pixels.emplace_back(std::llround(g.cx - dx), y);
    pixels.emplace_back(std::llround(g.cx + dx), y);
  }
  std::sort(pixels.begin(), pixels.end());
  pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
  return pixels;
}

// Strokes the outline pixels whose angle lies SPAN or less counter-clockwise from
// FROM, in angular order so that patterns follow the curve.
void StrokeOutline(Surface& s, const PenStroke& pen, const EllipseGeometry& g, double from, double span) {
  if (!pen.Visible() || s.Empty()) return;
  std::vector<std::pair<double, std::pair<int64_t, int64_t>>> ordered;
  for (const auto& p : OutlinePixels(s, g, pen.Reach())) {
    const double offset = NormalizedAngle(AngleOf(g, p.first, p.second) - from);
    if (offset <= span + 1e-9) ordered.emplace_back(offset, p);
  }
  std::sort(ordered.begin(), ordered.end());
  int64_t step = 0;
  for (const auto& o : ordered) pen.Dot(s, o.second.first, o.second.second, step++);
}

}  // namespace

void FillBox(Surface& s, int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t rgb) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  left = std::max(left, s.Left());
  right = std::min(right, s.Right());
  top = std::max(top, s.Top());
  bottom = std::min(bottom, s.Bottom());
  for (int64_t y = top; y < bottom; ++y) s.FillRow(left, right, y, rgb);
}

PenStroke::PenStroke(const Pen& pen) : style_(pen.style), rgb_(SwapRedBlue(pen.color & 0xFFFFFFu)) {
  const int w = std::max(1, pen.width);
  // A w x w cell holding a disc of diameter w; even widths centre between pixels.
  const int lo = -(w - 1) / 2;
  const int hi = lo + w - 1;
  const double c = (lo + hi) / 2.0;
  const double r2 = (w / 2.0) * (w / 2.0);
  for (int dy = lo; dy <= hi; ++dy) {
    for (int dx = lo; dx <= hi; ++dx) {
      if ((dx - c) * (dx - c) + (dy - c) * (dy - c) <= r2 + 1e-9) dot_.emplace_back(dx, dy);
    }
  }
  reach_ = std::max(-lo, hi);
  if (w > 1 && (style_ == PS_DASH || style_ == PS_DOT)) style_ = PS_SOLID;
}

void PenStroke::Dot(Surface& s, int64_t x, int64_t y, int64_t step) const {
  switch (style_) {
    case PS_NULL:
      return;
    case PS_DASH:
      if (step % (kDashOn + kDashOff) >= kDashOn) return;
      break;
    case PS_DOT:
      if (step % (kDotOn + kDotOff) >= kDotOn) return;
      break;
    default:
      break;
  }
  for (const auto& d : dot_) s.Plot(x + d.first, y + d.second, rgb_);
}

void StrokeLine(Surface& s, const PenStroke& pen, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (!pen.Visible() || s.Empty()) return;
  const int64_t adx = x1 >= x0 ? x1 - x0 : x0 - x1;
  const int64_t ady = y1 >= y0 ? y1 - y0 : y0 - y1;
  const int sx = x1 >= x0 ? 1 : -1;
  const int sy = y1 >= y0 ? 1 : -1;
  const bool alongX = adx >= ady;
  const int64_t steps = alongX ? adx : ady;  // pixel `steps` is the end point: left out
  if (steps == 0) return;
  const int64_t minor = alongX ? ady : adx;

  // Only the steps whose major coordinate lies near the clip are visited.
  const int m = pen.Reach();
  const int64_t start = alongX ? x0 : y0;
  const int64_t lo = (alongX ? s.Left() : s.Top()) - m;
  const int64_t hi = (alongX ? s.Right() : s.Bottom()) + m;  // exclusive
  const int dir = alongX ? sx : sy;
  int64_t first = dir > 0 ? lo - start : start - hi + 1;
  int64_t last = dir > 0 ? hi - start : start - lo + 1;  // exclusive
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, steps);

  for (int64_t i = first; i < last; ++i) {
    // Minor offset rounded to the nearest pixel: (2 i minor + steps) / (2 steps).
    const int64_t off = static_cast<int64_t>((static_cast<__int128>(2) * i * minor + steps) / (2 * static_cast<__int128>(steps)));
    const int64_t x = alongX ? x0 + sx * i : x0 + sx * off;
    const int64_t y = alongX ? y0 + sy * off : y0 + sy * i;
    pen.Dot(s, x, y, i);
  }
}

void StrokeEllipse(Surface& s, const PenStroke& pen, const RECT& box) {
  StrokeOutline(s, pen, Geometry(box), 0.0, kTwoPi);
}

void StrokeArc(Surface& s, const PenStroke& pen, const RECT& box, POINT start, POINT end) {
  const EllipseGeometry g = Geometry(box);
  const double from = AngleOf(g, start.x, start.y);
  const double span = NormalizedAngle(AngleOf(g, end.x, end.y) - from);
  StrokeOutline(s, pen, g, from, span == 0.0 ? kTwoPi : span);
}

void FillEllipse(Surface& s, const RECT& box, uint32_t rgb) {
  if (s.Empty()) return;
  const EllipseGeometry g = Geometry(box);
  const int64_t y0 = std::max<int64_t>(static_cast<int64_t>(std::ceil(g.cy - g.b)), s.Top());
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(std::floor(g.cy + g.b)), s.Bottom() - 1);
  for (int64_t y = y0; y <= y1; ++y) {
    const double dx = HalfSpan(static_cast<double>(y) - g.cy, g.b, g.a);
    FillBox(s, std::llround(g.cx - dx), y, std::llround(g.cx + dx) + 1, y + 1, rgb);
  }
}

}  // namespace vx::platform::gdi
