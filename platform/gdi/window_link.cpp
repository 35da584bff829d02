// Window and screen queries for drawing, answered by the window layer.
#include "gdi/window_link.h"

#include "platform/screen.h"
#include "platform/window_internal.h"

namespace vx::platform::gdi {

// When HWND has no surface information, OUT stays untouched.
bool QueryWindowPlacement(HWND hwnd, WindowPlacement* out) {
  WindowSurfaceInfo info{};
  if (!QueryWindowSurface(hwnd, &info)) return false;
  *out = WindowPlacement{info.window, info.client, info.visible, {}};
  // A hidden window still counts as found, with coveredBy left empty.
  if (!info.visible) return true;
  bool above = false;
  for (HWND other : VisibleWindowsBottomToTop()) {
    WindowSurfaceInfo otherInfo{};
    if (above && QueryWindowSurface(other, &otherInfo) && otherInfo.visible) {
      out->coveredBy.push_back(otherInfo.window);
    }
    // Updated after the test, so HWND's own rectangle is left out: with A, B, C bottom to top, B
    // collects only C.
    above = above || other == hwnd;
  }
  return true;
}

SIZE QueryScreenSize() { return GetScreenSize(); }

}  // namespace vx::platform::gdi
