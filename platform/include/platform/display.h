// The seam between the virtual screen and a real display that shows it.
//
// A display backend (platform/x11) installs a sink; the platform then tells it
// when the set, order or placement of visible windows changes and when pixels
// of the framebuffer change. The backend reads what it needs back through the
// two queries below, on its own thread. Without a sink nothing changes: the
// framebuffer stays the only screen.
#pragma once

#include <cstdint>
#include <vector>

#include "win32/types.h"

namespace vx::platform {

class DisplaySink {
 public:
  virtual ~DisplaySink() = default;
  // Called on any thread, possibly with the platform's locks held: a sink only
  // notes the change and wakes its own thread; it calls nothing of the platform.
  virtual void WindowsChanged() = 0;
  // Pixels inside AREA (screen coordinates, right and bottom excluded) changed.
  virtual void PixelsChanged(const RECT& area) = 0;
};

// Installs SINK, or removes the current one with null. Once it returns, the
// previous sink is called no more and may be destroyed.
void SetDisplaySink(DisplaySink* sink);

struct DisplayedWindow {
  HWND hwnd = nullptr;
  RECT rect{};  // screen coordinates
  bool topmost = false;
};

// The visible windows with a non-empty rectangle, bottom of the z-order first.
std::vector<DisplayedWindow> DisplayedWindows();

// Copies the framebuffer's pixels inside AREA (clipped to the screen) into
// OUT, row by row, each 0x00RRGGBB; returns the clipped area.
RECT ReadScreenArea(const RECT& area, std::vector<uint32_t>* out);

}  // namespace vx::platform
