#include "screen/tool_windows.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct ToolWindow {
  HWND window;
  DWORD thread;
};

std::mutex g_lock;
std::vector<ToolWindow> g_windows;

}  // namespace

void TrackToolWindow(HWND window, UINT message) {
  if (message != WM_CREATE && message != WM_NCDESTROY) return;
  std::lock_guard<std::mutex> lock(g_lock);
  g_windows.erase(
      std::remove_if(g_windows.begin(), g_windows.end(), [&](const ToolWindow& w) { return w.window == window; }),
      g_windows.end());
  if (message == WM_CREATE) {
    try {
      g_windows.push_back({window, GetCurrentThreadId()});
    } catch (...) {  // out of memory: this window is not ended with its thread
    }
  }
}

void DestroyThreadToolWindows() {
  const DWORD thread = GetCurrentThreadId();
  std::vector<HWND> ending;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    try {
      for (const ToolWindow& w : g_windows)
        if (w.thread == thread) ending.push_back(w.window);
    } catch (...) {  // out of memory: the windows found so far
    }
    // None of them outlives this call, destroyed here or gone already.
    g_windows.erase(
        std::remove_if(g_windows.begin(), g_windows.end(), [&](const ToolWindow& w) { return w.thread == thread; }),
        g_windows.end());
  }
  // Outside the lock: each window's end runs the tool's code.
  for (HWND window : ending) DestroyWindow(window);
}
