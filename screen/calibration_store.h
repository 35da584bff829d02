// Storing calibration results in the driver's panel record: read the record
// again, change the calibration fields, write it back.
#pragma once

#include "screen/device_panel_parameter.h"

// The driver's copy of a device's record. Both return 1 on success, else 0.
class PanelRecordStore {
 public:
  virtual ~PanelRecordStore() = default;
  // Fills RECORD for the device of RECORD.deviceIndex.
  virtual int Read(PanelRecord& record) = 0;
  virtual int Write(const PanelRecord& record) = 0;
};

// Four measured corners (bottom-left, bottom-right, top-right, top-left), 16-bit,
// into fourPointCorners. PANEL is the tool's copy; its deviceIndex selects the
// device. Returns 1 when the record was re-read and written; when the re-read
// fails nothing is written (a record built from stale data would wipe the
// driver's) and the result is 0, as it is when the write fails.
int StoreFourPointResult(PanelRecord& panel, const int16_t sampleX[kCornerTargets],
                         const int16_t sampleY[kCornerTargets], PanelRecordStore& store);

// 25 measured grid points, in target order: the grid corners, the 50
// corrections and PANEL_FLAG_25PT, with fourPointCorners reset to the frame's
// own corners. Result as StoreFourPointResult.
int StoreGridResult(PanelRecord& panel, const int16_t sampleX[kGridTargets],
                    const int16_t sampleY[kGridTargets], PanelRecordStore& store);
