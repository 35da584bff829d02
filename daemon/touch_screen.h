// One controller as a touch screen: its evdev description, and each touch
// report mapped as the draw test maps it (smoothing from the filter
// coefficients, the panel record's 25-point correction and corners with edge
// stretch, rotation, scaling to the screen), in screen pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "daemon/input_sink.h"
#include "screen/calibration_mapping.h"
#include "screen/stroke_smoothing.h"
#include "testbed/driver/core/palmlink_core.h"

namespace vx::daemon {

// The driver's settings a report is mapped with.
struct TouchSettings {
  uint8_t panel[PALMLINK_PANEL_RECORD_SIZE];
  uint32_t rotation;
  int32_t filter[8];
  int32_t bound[6];
  int32_t swapAxis[2];  // first non-zero: X and Y change places after the calibration
};

// The settings of DEVICE as CORE holds them.
TouchSettings SettingsOf(const PalmlinkCore& core, int32_t device);

struct ScreenGeometry {
  int32_t width = 1920;
  int32_t height = 1080;
  int32_t resolution = 4;  // pixels per millimetre (about 100 dpi)
};

class TouchScreen {
 public:
  TouchScreen(int32_t device, const ScreenGeometry& geometry);

  // The evdev device: direct touch, BTN_TOUCH, ABS_X/ABS_Y in pixels, on RS-232.
  InputDeviceDescription Description() const;

  // The events of one report (none for a release with no touch down), ended by
  // SYN_REPORT; *X and *Y receive the report's screen position.
  std::vector<InputEvent> Report(bool touching, uint32_t packed, const TouchSettings& settings, int32_t* x,
                                 int32_t* y);

 private:
  const int32_t device_;
  const ScreenGeometry geometry_;
  uint8_t mappedPanel_[PALMLINK_PANEL_RECORD_SIZE] = {};
  bool mapped_ = false;
  PanelMapping mapping_;
  SmoothingState smoothing_;
  bool down_ = false;
};

}  // namespace vx::daemon
