// What the tools' message loops share: a hidden popup of the calling thread
// whose procedure finds its owner in the window's user data, and the dispatch
// of what is queued for this thread, now or until a condition holds.
#pragma once

#include <functional>

#include "Win32Api.h"

namespace vx::tools {

class ThreadWindow {
 public:
  // Registers CLASSNAME with PROCEDURE (once is enough; later registrations
  // fail harmlessly) and creates the window with OWNER as its user data.
  ThreadWindow(const char* className, WNDPROC procedure, void* owner);
  // Clears the user data first, so the procedure sees no owner while the
  // window goes.
  ~ThreadWindow();
  ThreadWindow(const ThreadWindow&) = delete;
  ThreadWindow& operator=(const ThreadWindow&) = delete;

  // Null when the window could not be created.
  HWND get() const { return window_; }

  // The owner stored by the constructor, or null.
  template <class Owner>
  static Owner* OwnerOf(HWND window) {
    return reinterpret_cast<Owner*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  }

 private:
  HWND window_ = nullptr;
};

// Dispatches what is queued for this thread now; ON_EACH, when given, sees
// every message before it is dispatched.
void DispatchQueued(const std::function<void(const MSG&)>& onEach = nullptr);

// Dispatches as DispatchQueued does until DONE() holds (true) or TIMEOUT_MS
// pass (false; INFINITE: until DONE() alone). Between the dispatches it waits
// for new messages, at most POLL_MS at a time.
bool DispatchUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD pollMs,
                   const std::function<void(const MSG&)>& onEach = nullptr);

}  // namespace vx::tools
