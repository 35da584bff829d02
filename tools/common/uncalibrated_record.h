// The panel record of a device that was never calibrated: its four corners are
// the calibration frame's own, so the mapping leaves every point where it is,
// and the 25-point correction is off.
#pragma once

#include <cstdint>
#include <cstring>

#include "Vantrix.h"

namespace vx::tools {

inline DevicePanelParameter UncalibratedRecord(int32_t device) {
  constexpr int32_t kFrameLow = 102;
  constexpr int32_t kFrameHigh = 1945;
  // Where the four corners and the flags lie inside the record's body (the
  // record's offsets 4 and 64, less the leading device index).
  constexpr size_t kCornersInBody = 0;
  constexpr size_t kFlagsInBody = 60;
  DevicePanelParameter record;
  std::memset(&record, 0, sizeof record);
  record.device = device;
  const int32_t corners[8] = {kFrameLow, kFrameLow, kFrameHigh, kFrameLow, kFrameHigh, kFrameHigh, kFrameLow, kFrameHigh};
  std::memcpy(record.body + kCornersInBody, corners, sizeof corners);
  const uint16_t flags = 0;
  std::memcpy(record.body + kFlagsInBody, &flags, sizeof flags);
  return record;
}

}  // namespace vx::tools
