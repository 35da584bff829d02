// The panel calibration's run-time mapping of a report (the 25-point correction,
// the four-point corners, the edge stretch) and the fit of measured grid
// points.
//
// Every division truncates toward zero; values called 16-bit are taken modulo
// 65536. Intermediates are 64-bit, so far-out points and corners cannot
// overflow; wherever 32-bit arithmetic would not overflow the results are the
// same as with it.
#pragma once

#include "screen/corner_mapping.h"
#include "screen/device_panel_parameter.h"
#include "screen/grid_correction.h"

// Percentages that scale the part of a mapped coordinate beyond the calibrated
// span: left, right, top, bottom.
struct EdgeStretch {
  int32_t lowX;
  int32_t highX;
  int32_t highY;
  int32_t lowY;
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
  // Whether every report in 0..65535 takes the prepared path, which needs no
  // range, area or saturation checks (the record's corners are close enough).
  bool ReportsCovered() const { return reportsCovered_; }

 private:
  // Calibrated for a report in 0..65535 when reportsCovered_, with grid_ and
  // without. Apart, so that neither holds the other's values in registers.
  PanelPoint CalibratedCovered(PanelPoint report, const EdgeStretch& stretch) const;
  PanelPoint CornersCovered(PanelPoint report, const EdgeStretch& stretch) const;
  // Calibrated step by step, for any report.
  PanelPoint CalibratedInSteps(PanelPoint report, const EdgeStretch& stretch) const;
  bool grid_;
  bool reportsCovered_;  // every report in 0..65535 maps without checks
  CornerMapping gridCorners_;
  CornerMapping fourPointCorners_;
  GridCorrection gridX_;
  GridCorrection gridY_;
  SignedCellCorrections cells_;  // gridX_ and gridY_ for CalibratedCovered
  // CAL_LOW relative to the four-point corner 0: what takes a point relative
  // to CAL_LOW to one relative to that corner.
  struct {
    int64_t x, y;
  } gridToFourPoint_;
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
