/*
 * Ties a hidden window to an owner object through the window's user data, from just after creation
 * until just before destruction.
 */
#include "thread_window.h"

namespace vx::tools {

ThreadWindow::ThreadWindow(const char* className, WNDPROC procedure, void* owner) {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
  window_ = CreateWindowExA(0, className, nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleA(nullptr),
                            nullptr);
  // Messages sent during CreateWindowExA arrive before this line, so the procedure must accept a
  // null owner.
  if (window_ != nullptr) SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
}

ThreadWindow::~ThreadWindow() {
  if (window_ == nullptr) return;
  SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

}  // namespace vx::tools
