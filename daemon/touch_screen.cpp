/*
 * Turns a controller's raw touch reports into evdev events in screen pixels. SettingsOf copies the
 * core's settings into a plain snapshot, which Report takes with each packed point and applies as
 * smoothing, calibration, axis swap and rotation, in that order. A TouchScreen keeps the smoothing
 * state, the touch state and the last panel mapping between reports, so one object must see its
 * controller's reports in sequence.
 */
#include "daemon/touch_screen.h"

#include <linux/input.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "Win32Api.h"
#include "screen/draw_test_geometry.h"

namespace vx::daemon {

TouchSettings SettingsOf(const PalmlinkCore& core, int32_t device) {
  TouchSettings s{};
  PalmlinkCorePanelRecord(&core, device, s.panel);
  s.rotation = core.settings.rotation;
  std::memcpy(s.filter, core.settings.filter, sizeof s.filter);
  std::memcpy(s.bound, core.settings.bound, sizeof s.bound);
  std::memcpy(s.swapAxis, core.settings.swapAxis, sizeof s.swapAxis);
  return s;
}

TouchScreen::TouchScreen(int32_t device, const ScreenGeometry& geometry) : device_(device), geometry_(geometry) {}

InputDeviceDescription TouchScreen::Description() const {
  InputDeviceDescription description;
  description.name = "Vantrix touch screen " + std::to_string(device_);
  description.bus = BUS_RS232;
  description.vendor = 0x5658;  // "VX"
  description.product = 0x0001;
  description.version = 1;
  description.properties = {INPUT_PROP_DIRECT};
  description.keys = {BTN_TOUCH};
  // Axis maxima are inclusive, so a width of 1920 gives 0 to 1919.
  description.axes = {{ABS_X, 0, geometry_.width - 1, geometry_.resolution},
               {ABS_Y, 0, geometry_.height - 1, geometry_.resolution}};
  return description;
}

std::vector<InputEvent> TouchScreen::Report(bool touching, uint32_t packed, const TouchSettings& settings, int32_t* x,
                                            int32_t* y) {
  // The mapping is rebuilt only when the panel record's bytes change; mapped_ forces the first
  // build, since an all-zero record would equal the initial mappedPanel_.
  if (!mapped_ || std::memcmp(mappedPanel_, settings.panel, sizeof mappedPanel_) != 0) {
    PanelRecord panel;
    std::memcpy(&panel, settings.panel, sizeof panel);
    mapping_ = PanelMapping(panel);
    std::memcpy(mappedPanel_, settings.panel, sizeof mappedPanel_);
    mapped_ = true;
  }
  FilterCoefficients filter;
  std::memcpy(&filter, settings.filter, sizeof filter);
  const EdgeStretch stretch{settings.bound[0], settings.bound[1], settings.bound[2], settings.bound[3]};

  // X is the low half, Y the high: 0x01000200 gives x 512, y 256.
  int32_t px = static_cast<int32_t>(packed & 0xFFFF), py = static_cast<int32_t>(packed >> 16);
  SmoothPoint(smoothing_, filter, touching, px, py);
  PanelPoint calibrated = mapping_.Calibrated({px, py}, stretch);
  if (settings.swapAxis[0] != 0) std::swap(calibrated.x, calibrated.y);
  const RECT client{0, 0, geometry_.width, geometry_.height};
  const POINT p = ToClient(calibrated, settings.rotation, client);
  // The draw test may reach the client rectangle's right and bottom edges; the
  // device's axes end one pixel before them.
  *x = std::min<int32_t>(p.x, geometry_.width - 1);
  *y = std::min<int32_t>(p.y, geometry_.height - 1);

  std::vector<InputEvent> events;
  // A release with nothing down has still passed through the smoothing and set the position.
  if (!touching && !down_) return events;
  events.push_back({EV_ABS, ABS_X, *x});
  events.push_back({EV_ABS, ABS_Y, *y});
  // BTN_TOUCH goes out only on a change; a moving touch sends just its axes.
  if (touching != down_) events.push_back({EV_KEY, BTN_TOUCH, touching ? 1 : 0});
  events.push_back({EV_SYN, SYN_REPORT, 0});
  down_ = touching;
  return events;
}

}  // namespace vx::daemon
