// The display seam: the installed sink and the window list it reads.
#include <mutex>

#include "platform/display.h"
#include "window/display_notify.h"
#include "window/window_state.h"

namespace vx::platform {
namespace {

// The sink is called with this lock held, so that removing it waits for a
// notification in progress. It is taken after the window and drawing locks.
std::mutex& SinkLock() {
  static std::mutex* lock = new std::mutex();  // outlives threads drawing at exit
  return *lock;
}
DisplaySink* g_sink = nullptr;  // guarded by SinkLock()

}  // namespace

void SetDisplaySink(DisplaySink* sink) {
  std::lock_guard<std::mutex> guard(SinkLock());
  g_sink = sink;
}

std::vector<DisplayedWindow> DisplayedWindows() {
  window::State& state = window::GetState();
  std::lock_guard<std::mutex> lock(state.lock);
  std::vector<DisplayedWindow> shown;
  for (HWND hwnd : state.zOrder) {
    std::shared_ptr<window::Window> found = window::LookupLocked(hwnd);
    if (!found || !found->visible() || found->width() <= 0 || found->height() <= 0) continue;
    shown.push_back(DisplayedWindow{hwnd, found->rect, (found->exStyle & WS_EX_TOPMOST) != 0});
  }
  return shown;
}

namespace display {

void NotifyWindowsChanged() {
  std::lock_guard<std::mutex> guard(SinkLock());
  if (g_sink != nullptr) g_sink->WindowsChanged();
}

void NotifyPixelsChanged(const RECT& area) {
  if (area.right <= area.left || area.bottom <= area.top) return;
  std::lock_guard<std::mutex> guard(SinkLock());
  if (g_sink != nullptr) g_sink->PixelsChanged(area);
}

}  // namespace display
}  // namespace vx::platform
