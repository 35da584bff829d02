// The driver's panel records, through the library's own exports.
#pragma once

#include "screen/calibration_store.h"

namespace screen {

class DriverPanelStore : public PanelRecordStore {
 public:
  int Read(DevicePanelParameter& record) override;
  int Write(const DevicePanelParameter& record) override;
};

}  // namespace screen
