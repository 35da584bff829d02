// The window queries drawing uses.
#include "platform/window_internal.h"

#include "window/window_state.h"

namespace vx::platform {

bool QueryWindowSurface(HWND hwnd, WindowSurfaceInfo* out) {
  if (out == nullptr) return false;
  std::lock_guard<std::mutex> lock(window::GetState().lock);
  std::shared_ptr<window::Window> found = window::LookupLocked(hwnd);
  if (!found) return false;
  // Both rectangles are in screen coordinates, unlike GetClientRect's result, which starts at (0,
  // 0).
  out->window = found->rect;
  out->client = found->rect;
  out->visible = found->visible();
  out->background = found->windowClass ? found->windowClass->background : nullptr;
  return true;
}

// Drawing in this order leaves the topmost window painted last. The list is a snapshot: a window
// may be gone once the lock is released, and QueryWindowSurface then returns false.
std::vector<HWND> VisibleWindowsBottomToTop() {
  window::State& state = window::GetState();
  std::lock_guard<std::mutex> lock(state.lock);
  std::vector<HWND> visible;
  for (HWND hwnd : state.zOrder) {
    std::shared_ptr<window::Window> found = window::LookupLocked(hwnd);
    if (found && found->visible()) visible.push_back(hwnd);
  }
  return visible;
}

}  // namespace vx::platform
