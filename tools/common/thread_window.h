// A hidden popup of the calling thread whose procedure finds its owner in the
// window's user data: the tools' receiver of notifications and reports. Their
// message loops are tools/common/message_pump.h.
#pragma once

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

}  // namespace vx::tools
