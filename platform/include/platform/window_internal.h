// What drawing needs to know about windows; for platform/gdi only.
//
// Every call takes the window layer's lock for a moment and returns a copy, so
// none may be made while holding a lock that window code can wait for (the
// window layer calls GetDC, ReleaseDC and FillRect without holding its own).
#pragma once

#include <vector>

#include "win32/types.h"

namespace vx::platform {

struct WindowSurfaceInfo {
  RECT window;        // window rectangle, screen coordinates
  RECT client;        // client rectangle, screen coordinates (no frames: equal to window)
  bool visible;       // WS_VISIBLE
  HBRUSH background;  // the class background brush, may be null
};

// Fills OUT and returns true when HWND is an existing window.
bool QueryWindowSurface(HWND hwnd, WindowSurfaceInfo* out);

// The visible windows of every thread in z-order, bottom first, so that painting
// them in this order leaves the topmost on top.
std::vector<HWND> VisibleWindowsBottomToTop();

}  // namespace vx::platform
