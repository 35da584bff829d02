// Window and screen queries for drawing. Until the window layer publishes its
// internal interface, no window is known and the screen keeps its default size.
#include "gdi/window_link.h"

namespace vx::platform::gdi {

bool QueryWindowPlacement(HWND hwnd, WindowPlacement* out) {
  (void)hwnd;
  (void)out;
  return false;
}

SIZE QueryScreenSize() { return SIZE{1024, 768}; }

}  // namespace vx::platform::gdi
