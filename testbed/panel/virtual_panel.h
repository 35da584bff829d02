// A virtual touch panel in front of the virtual screen, and the finger that
// touches it. A touch at a screen position becomes the raw 11-bit coordinates
// that a distorted panel would report (X to the right, Y upward), streamed by
// the simulated controller as touch reports at its report rate.
//
// The undistorted panel covers the screen exactly: raw = position x 2048 / size,
// with Y counted from the bottom edge. A distortion then moves the point about
// the panel's centre: a smooth non-linearity, swapped axes, a scale per axis, a
// rotation, an offset, in that order.
#pragma once

#include <vector>

#include "testbed/controller/controller_firmware.h"

namespace vx::testbed {

struct PanelDistortion {
  double offsetX = 0;  // raw units
  double offsetY = 0;
  double scaleX = 1;
  double scaleY = 1;
  double rotationDegrees = 0;  // counter-clockwise in raw space
  bool swapAxes = false;
  // Largest displacement, in raw units, of a cubic bulge on each axis that
  // vanishes at the centre and at the panel's edges.
  double nonLinearity = 0;
};

struct ScreenPoint {
  double x = 0;
  double y = 0;
};

class VirtualPanel {
 public:
  // FIRMWARE must outlive the panel.
  VirtualPanel(ControllerFirmware& firmware, int screenWidth, int screenHeight);

  void SetDistortion(const PanelDistortion& distortion) { distortion_ = distortion; }
  const PanelDistortion& distortion() const { return distortion_; }

  // The raw point the panel reports for a touch at (x, y) on the screen,
  // clamped to 0..2047.
  RawPoint RawAt(double screenX, double screenY) const;

  // A finger held at (x, y) for REPORTS touching reports, then lifted (one
  // released report at the same place).
  void TouchAt(double screenX, double screenY, int reports);
  // The same without lifting the finger.
  void HoldAt(double screenX, double screenY, int reports);
  // Lifts the finger where it last was.
  void Lift();
  // A stroke through POINTS, one touching report each, then lifted.
  void StrokeThrough(const std::vector<ScreenPoint>& points);

  ControllerFirmware& firmware() const { return firmware_; }

 private:
  ControllerFirmware& firmware_;
  int width_;
  int height_;
  PanelDistortion distortion_;
};

}  // namespace vx::testbed
