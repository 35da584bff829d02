#include "counting_window.h"

#include <chrono>

namespace {

const char kClassName[] = "VantrixStressWindow";

void RegisterClassOnce(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = kClassName;
    return RegisterClassExA(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

CountingWindow::CountingWindow() {
  RegisterClassOnce(&CountingWindow::Procedure);
  std::atomic<bool> ready{false};
  thread_ = std::thread([this, &ready] {
    HWND window = CreateWindowExA(0, kClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
    ready = true;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  });
  while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

CountingWindow::~CountingWindow() {
  PostMessageA(window_, WM_CLOSE, 0, 0);
  thread_.join();
}

bool CountingWindow::WaitForMoreThan(size_t atLeast, DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  while (count_.load() <= atLeast) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(1);
  }
  return true;
}

LRESULT CALLBACK CountingWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  if (message >= WM_USER) {
    auto* self = reinterpret_cast<CountingWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr) ++self->count_;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
