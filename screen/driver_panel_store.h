// The driver's panel records, through the library's own exports.
#pragma once

#include "screen/calibration_store.h"

class DriverPanelStore : public PanelRecordStore {
 public:
  int Read(PanelRecord& record) override;
  int Write(const PanelRecord& record) override;
};
