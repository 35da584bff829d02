/*
 * Turns the averaged samples of a finished run into new calibration fields of a panel record. Both
 * store functions re-read the record first, change the fields in the caller's copy and write the
 * whole record back. A failed write therefore leaves that copy changed although the result is 0.
 */
#include "screen/calibration_store.h"

#include "screen/calibration_mapping.h"

namespace {

// Re-reads the driver's record into PANEL; PANEL keeps its contents when the
// read fails.
bool Reread(PanelRecord& panel, PanelRecordStore& store) {
  PanelRecord fresh = panel;
  if (store.Read(fresh) == 0) return false;
  panel = fresh;
  return true;
}

}  // namespace

int StoreFourPointResult(PanelRecord& panel, const int16_t sampleX[kCornerTargets],
                         const int16_t sampleY[kCornerTargets], PanelRecordStore& store) {
  if (!Reread(panel, store)) return 0;
  for (int k = 0; k < kCornerTargets; ++k) panel.fourPointCorners.corner[k] = {sampleX[k], sampleY[k]};
  return store.Write(panel) != 0 ? 1 : 0;
}

int StoreGridResult(PanelRecord& panel, const int16_t sampleX[kGridTargets],
                    const int16_t sampleY[kGridTargets], PanelRecordStore& store) {
  const CornerSet measured = {{{sampleX[0], sampleY[0]},
                               {sampleX[4], sampleY[4]},
                               {sampleX[24], sampleY[24]},
                               {sampleX[20], sampleY[20]}}};
  PanelPoint fitted[kGridTargets];
  for (int i = 0; i < kGridTargets; ++i) fitted[i] = FitGridPoint({sampleX[i], sampleY[i]}, measured);

  if (!Reread(panel, store)) return 0;
  panel.fourPointCorners = kFrameCorners;
  panel.gridCorners = measured;
  for (int i = 0; i < kGridTargets; ++i) {
    const int c = i % kGridSide, r = i / kGridSide;
    // Targets run row by row, but the corrections are stored column by column: target 7 has c = 2
    // and r = 1 and goes to slot 2 * 5 + 1 = 11.
    panel.gridDeltaX[c * kGridSide + r] = Wrap16(int64_t{fitted[i].x} - GRID_POS[c]);
    panel.gridDeltaY[c * kGridSide + r] = Wrap16(int64_t{fitted[i].y} - GRID_POS[r]);
  }
  panel.flags = static_cast<uint16_t>(panel.flags | PANEL_FLAG_25PT);
  return store.Write(panel) != 0 ? 1 : 0;
}
