// What drawing needs to know about windows and the screen, behind two calls, so
// that the rest of the drawing code does not depend on how windows are kept.
#pragma once

#include <vector>

#include "win32/types.h"

namespace vx::platform::gdi {

struct WindowPlacement {
  RECT window;  // window rectangle, screen coordinates
  RECT client;  // client rectangle, screen coordinates
  bool visible;
  std::vector<RECT> coveredBy;  // rectangles of the visible windows above it
};

// Fills OUT and returns true when HWND is a window. Must be called without the
// drawing state's lock held: the window side may call back into drawing.
bool QueryWindowPlacement(HWND hwnd, WindowPlacement* out);

// The virtual screen's current size in pixels.
SIZE QueryScreenSize();

}  // namespace vx::platform::gdi
