// The driver's 300-byte per-device panel record, field by field, and the
// calibration frame and targets shared by the calibration tools.
//
// Raw controller coordinates are 11-bit, X to the right and Y upward. Report
// units are raw x kReportScale (32). Calibrated coordinates place the targets
// on the frame from CAL_LOW to CAL_HIGH on each axis.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/touch_report.h"

struct PanelPoint {
  int32_t x;
  int32_t y;
};

// Bottom-left, bottom-right, top-right, top-left.
struct CornerSet {
  PanelPoint corner[4];
};

constexpr uint16_t PANEL_FLAG_25PT = 0x0001;

// The 25-point grid: 5 targets a side.
constexpr int kGridSide = 5;
constexpr int kGridTargets = kGridSide * kGridSide;

// The driver's panel record as the library reads it, field by field; callers
// see the same 300 bytes as the opaque DevicePanelParameter of Vantrix.h.
struct PanelRecord {
  int32_t deviceIndex;
  CornerSet fourPointCorners;        // measured corners (raw, or grid-corrected)
  uint8_t reserved36[28];            // carried unchanged
  uint16_t flags;                    // bit 0: PANEL_FLAG_25PT
  uint16_t reserved66;               // carried unchanged
  CornerSet gridCorners;             // raw positions at grid targets 0, 4, 24, 20
  int32_t gridDeltaX[kGridTargets];  // node (column c, row r) at c * kGridSide + r
  int32_t gridDeltaY[kGridTargets];
};

static_assert(sizeof(PanelRecord) == 300, "the driver exchanges 300 bytes");
static_assert(offsetof(PanelRecord, fourPointCorners) == 4, "record layout");
static_assert(offsetof(PanelRecord, flags) == 64, "record layout");
static_assert(offsetof(PanelRecord, gridCorners) == 68, "record layout");
static_assert(offsetof(PanelRecord, gridDeltaX) == 100, "record layout");
static_assert(offsetof(PanelRecord, gridDeltaY) == 200, "record layout");

constexpr int32_t CAL_LOW = 102;
constexpr int32_t CAL_HIGH = 1945;
constexpr int32_t MAP_SPAN = 1844;  // run-time mapping
constexpr int32_t FIT_SPAN = 1843;  // 25-point fit

constexpr int32_t GRID_POS[kGridSide] = {102, 512, 1024, 1535, 1945};
constexpr int32_t GRID_CELLS[kGridSide - 1] = {409, 512, 512, 410};
constexpr int kCornerTargets = 4;

// The calibration frame's own corners.
constexpr CornerSet kFrameCorners = {{{CAL_LOW, CAL_LOW}, {CAL_HIGH, CAL_LOW}, {CAL_HIGH, CAL_HIGH}, {CAL_LOW, CAL_HIGH}}};

// Target i of the 25-point grid: bottom row left to right, then the rows above.
constexpr PanelPoint GridTarget(int i) { return {GRID_POS[i % kGridSide], GRID_POS[i / kGridSide]}; }
constexpr PanelPoint CornerTarget(int k) { return kFrameCorners.corner[k]; }
