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
  if (window_ != nullptr) SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
}

ThreadWindow::~ThreadWindow() {
  if (window_ == nullptr) return;
  SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

void DispatchQueued(const std::function<void(const MSG&)>& onEach) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (onEach) onEach(msg);
    DispatchMessageA(&msg);
  }
}

bool DispatchUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD pollMs,
                   const std::function<void(const MSG&)>& onEach) {
  const DWORD start = GetTickCount();
  for (;;) {
    DispatchQueued(onEach);
    if (done()) return true;
    if (timeoutMs != INFINITE && GetTickCount() - start >= timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, pollMs, QS_ALLINPUT);
  }
}

}  // namespace vx::tools
