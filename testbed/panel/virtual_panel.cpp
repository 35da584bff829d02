/*
 * Converts screen positions into the raw points of a distorted panel and passes them to the
 * controller firmware. RawAt computes a point from the current distortion without touching the
 * firmware; holds and strokes go through it, so a new distortion affects only later touches.
 */
#include "testbed/panel/virtual_panel.h"

#include <algorithm>
#include <cmath>

namespace vx::testbed {
namespace {

constexpr double kCentre = 1024.0;
constexpr double kPi = 3.14159265358979323846;

// s (1 - s^2), scaled so that its largest value on [-1, 1] is 1.
double Bulge(double s) {
  // The value at s = 1/sqrt(3), about 0.385, where the cubic is largest.
  const double peak = 2.0 / (3.0 * std::sqrt(3.0));
  return s * (1.0 - s * s) / peak;
}

int ToRaw(double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 2047); }

}  // namespace

VirtualPanel::VirtualPanel(ControllerFirmware& firmware, int screenWidth, int screenHeight)
    : firmware_(firmware), width_(screenWidth), height_(screenHeight) {}

// On an undistorted 800 x 600 screen, (400, 300) gives (1024, 1024); the corner (0, 0) gives x 0
// and y 2048, which ToRaw clamps to 2047.
RawPoint VirtualPanel::RawAt(double screenX, double screenY) const {
  const PanelDistortion& d = distortion_;
  double u = screenX * 2048.0 / width_ - kCentre;
  double v = (height_ - screenY) * 2048.0 / height_ - kCentre;
  if (d.nonLinearity != 0) {
    // Clamped so that Bulge is zero off the screen instead of growing without limit.
    const double su = std::clamp(u / kCentre, -1.0, 1.0), sv = std::clamp(v / kCentre, -1.0, 1.0);
    u += d.nonLinearity * Bulge(su);
    v += d.nonLinearity * Bulge(sv);
  }
  if (d.swapAxes) std::swap(u, v);
  u *= d.scaleX;
  v *= d.scaleY;
  const double a = d.rotationDegrees * kPi / 180.0;
  const double ru = u * std::cos(a) - v * std::sin(a);
  const double rv = u * std::sin(a) + v * std::cos(a);
  return {ToRaw(ru + kCentre + d.offsetX), ToRaw(rv + kCentre + d.offsetY), true};
}

void VirtualPanel::TouchAt(double screenX, double screenY, int reports) {
  HoldAt(screenX, screenY, reports);
  Lift();
}

void VirtualPanel::HoldAt(double screenX, double screenY, int reports) {
  const RawPoint p = RawAt(screenX, screenY);
  firmware_.Touch(p.x, p.y, reports);
}

void VirtualPanel::Lift() { firmware_.Release(); }

void VirtualPanel::StrokeThrough(const std::vector<ScreenPoint>& points) {
  std::vector<RawPoint> raw;
  raw.reserve(points.size() + 1);
  for (const ScreenPoint& p : points) raw.push_back(RawAt(p.x, p.y));
  if (!raw.empty()) {
    // The lift repeats the last position, so three points make four reports; an empty stroke gets
    // none.
    RawPoint last = raw.back();
    last.touching = false;
    raw.push_back(last);
  }
  firmware_.Stroke(raw);
}

}  // namespace vx::testbed
