#include "screen/calibration_mapping.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

[[gnu::always_inline]] inline int32_t Saturate32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// One coordinate of a mapped point (calibrated, relative to CAL_LOW) with its
// part beyond the span scaled by the edge's percentage, in report units.
int32_t Stretched(int64_t value, int32_t lowPercent, int32_t highPercent) {
  if (value < 0) return Saturate32((value * lowPercent / 100 + CAL_LOW) * kReportScale);
  if (value > MAP_SPAN) return Saturate32(((value - MAP_SPAN) * highPercent / 100 + MAP_SPAN + CAL_LOW) * kReportScale);
  return static_cast<int32_t>((value + CAL_LOW) * kReportScale);
}

// A mapped point with a coordinate beyond the span, stretched: apart and cold,
// so that the percentages are not read for the points within the span and the
// path within needs no stack frame.
[[gnu::cold, gnu::noinline]] PanelPoint StretchedBeyondSpan(int64_t x, int64_t y, const EdgeStretch& stretch) {
  return {Stretched(x, stretch.lowX, stretch.highX), Stretched(y, stretch.lowY, stretch.highY)};
}

// A mapped point, stretched, in report units. Within the span it is far inside
// 32 bits and needs no saturation. A predicted branch rather than masks: most
// reports lie inside the span, and a branchless form puts two multiplications
// on every report's critical path (measured slower even on reports spread
// uniformly over the panel, where one in ten lies outside on each axis).
[[gnu::always_inline]] inline PanelPoint Stretched(int64_t x, int64_t y, const EdgeStretch& stretch) {
  if (__builtin_expect(static_cast<uint64_t>(x) > MAP_SPAN || static_cast<uint64_t>(y) > MAP_SPAN, 0)) {
    return StretchedBeyondSpan(x, y, stretch);
  }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Both coordinates at once, in the layout of the point: each is below 2^16,
  // so neither carries into the other.
  constexpr uint64_t kBoth = (uint64_t{CAL_LOW} << 32) + CAL_LOW;
  const uint64_t both = ((static_cast<uint64_t>(y) << 32) + static_cast<uint64_t>(x) + kBoth) * kReportScale;
  PanelPoint point;
  static_assert(sizeof(point) == sizeof(both), "a point is two 32-bit coordinates");
  std::memcpy(&point, &both, sizeof(point));
  return point;
#else
  return {static_cast<int32_t>((x + CAL_LOW) * kReportScale), static_cast<int32_t>((y + CAL_LOW) * kReportScale)};
#endif
}

// A mapped point (calibrated, relative to CAL_LOW), stretched when STRETCH is
// not null, in report units.
[[gnu::always_inline]] inline PanelPoint ToReportUnits(int64_t x, int64_t y, const EdgeStretch* stretch) {
  if (stretch == nullptr) return {Saturate32((x + CAL_LOW) * kReportScale), Saturate32((y + CAL_LOW) * kReportScale)};
  return Stretched(x, y, *stretch);
}

// A point in report units through CORNERS, stretched, in report units.
[[gnu::always_inline]] inline PanelPoint MapReport(PanelPoint point, const CornerMapping& corners,
                                                   const EdgeStretch* stretch) {
  int64_t x, y;
  if (!corners.MapReportPoint(point.x / kReportScale, point.y / kReportScale, &x, &y)) return {0, 0};
  return ToReportUnits(x, y, stretch);
}

[[gnu::always_inline]] inline PanelPoint CorrectGrid(PanelPoint point, const GridCorrection& gridX,
                                                     const GridCorrection& gridY) {
  const int32_t x = point.x / kReportScale;
  const int32_t y = point.y / kReportScale;
  const Correction c = CorrectionIn(FindCell(x), FindCell(y), gridX, gridY);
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

PanelMapping::PanelMapping(const PanelRecord& panel)
    : grid_((panel.flags & PANEL_FLAG_25PT) != 0),
      reportsCovered_(false),
      gridCorners_(panel.gridCorners, MAP_SPAN),
      fourPointCorners_(panel.fourPointCorners, MAP_SPAN),
      gridX_(panel.gridDeltaX),
      gridY_(panel.gridDeltaY),
      cells_(gridX_, gridY_),
      gridToFourPoint_{CAL_LOW - fourPointCorners_.Origin().x, CAL_LOW - fourPointCorners_.Origin().y} {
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
// no half it meets lacks area. Each corner division is one multiplication, and
// the cell's signs are known, so the correction's divisions are shifts.
[[gnu::always_inline]] inline PanelPoint PanelMapping::CalibratedCovered(PanelPoint report,
                                                                         const EdgeStretch& stretch) const {
  // Reports in 0..65535: dividing by the report scale is a shift.
  const int64_t rx = static_cast<uint32_t>(report.x) / kReportScale,
                ry = static_cast<uint32_t>(report.y) / kReportScale;
  int64_t gx, gy;
  gridCorners_.MapCovered(rx, ry, &gx, &gy);
  const Correction c = cells_.At(TabledCell(gx), TabledCell(gy));
  int64_t mx, my;
  fourPointCorners_.MapCoveredRelative(gx + gridToFourPoint_.x - c.x, gy + gridToFourPoint_.y - c.y, &mx, &my);
  return Stretched(mx, my, stretch);
}

PanelPoint PanelMapping::CornersCovered(PanelPoint report, const EdgeStretch& stretch) const {
  int64_t mx, my;
  fourPointCorners_.MapCovered(static_cast<uint32_t>(report.x) / kReportScale,
                               static_cast<uint32_t>(report.y) / kReportScale, &mx, &my);
  return Stretched(mx, my, stretch);
}

[[gnu::noinline]] PanelPoint PanelMapping::CalibratedInSteps(PanelPoint report, const EdgeStretch& stretch) const {
  PanelPoint point = report;
  if (grid_) point = CorrectGrid(MapReport(point, gridCorners_, nullptr), gridX_, gridY_);
  return MapReport(point, fourPointCorners_, &stretch);
}

// The covered path inline and the steps apart, so that a covered report pays
// for none of the registers the steps need.
PanelPoint PanelMapping::Calibrated(PanelPoint report, const EdgeStretch& stretch) const {
  // Both coordinates in 0..65535: the high 16 bits of each clear, tested at
  // once (in either byte order).
  uint64_t bits;
  static_assert(sizeof(bits) == sizeof(report), "a point is two 32-bit coordinates");
  std::memcpy(&bits, &report, sizeof(bits));
  const bool inReportRange = (bits & 0xFFFF0000FFFF0000u) == 0;
  if (reportsCovered_ && inReportRange)
    return grid_ ? CalibratedCovered(report, stretch) : CornersCovered(report, stretch);
  return CalibratedInSteps(report, stretch);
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
