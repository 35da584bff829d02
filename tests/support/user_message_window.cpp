/*
 * Creates windows whose procedure passes messages from WM_USER up to a std::function.
 * GWLP_USERDATA holds the object's pointer from just after creation until WM_DESTROY, and outside
 * that span messages get the default handling. A PumpingWindow builds such a window on its own
 * thread, publishes the handle under a mutex and pumps until the window is gone.
 */
#include "support/user_message_window.h"

namespace vx::testing {
namespace {

const char kClassName[] = "VantrixTestUserMessageWindow";

void RegisterClassOnce(WNDPROC procedure) {
  // The static's initializer runs once per process, even when several threads make their first
  // window together.
  static const bool registered = [procedure] {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = kClassName;
    return RegisterClassExA(&wc) != 0;
  }();
  (void)registered;
}

UserMessageAnswer AnsweringZero(UserMessageHandler onMessage) {
  // An empty handler must stay empty: wrapped in a lambda it would look callable, and the call
  // would throw std::bad_function_call.
  if (!onMessage) return nullptr;
  return [onMessage = std::move(onMessage)](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    onMessage(message, wParam, lParam);
    return 0;
  };
}

}  // namespace

UserMessageWindow::UserMessageWindow(UserMessageHandler onMessage)
    : UserMessageWindow(AnsweringZero(std::move(onMessage))) {}

UserMessageWindow::UserMessageWindow(UserMessageAnswer onMessage) : onMessage_(std::move(onMessage)) {
  RegisterClassOnce(&UserMessageWindow::Procedure);
  window_ = CreateWindowExA(0, kClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (window_ == nullptr) return;
  alive_ = true;
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

UserMessageWindow::~UserMessageWindow() { Destroy(); }

void UserMessageWindow::Destroy() {
  // DestroyWindow sends WM_DESTROY to Procedure before it returns, which clears alive_ and makes a
  // second call harmless.
  if (alive_) DestroyWindow(window_);
}

LRESULT CALLBACK UserMessageWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<UserMessageWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_DESTROY) {
    // Nothing reaches the object once its window is gone.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    self->alive_ = false;
    return 0;
  }
  if (message < WM_USER) return DefWindowProcA(window, message, wParam, lParam);
  return self->onMessage_ ? self->onMessage_(message, wParam, lParam) : 0;
}

PumpingWindow::PumpingWindow(UserMessageHandler onMessage) : PumpingWindow(AnsweringZero(std::move(onMessage))) {}

PumpingWindow::PumpingWindow(UserMessageAnswer onMessage) {
  thread_ = std::thread([this, onMessage = std::move(onMessage)]() mutable { Run(std::move(onMessage)); });
  std::unique_lock<std::mutex> lock(mutex_);
  // Once started_ is seen, window_ and threadId_ are set, so the getters need no lock. A window
  // that could not be created also ends this wait, with a null handle.
  ready_.wait(lock, [this] { return started_; });
}

PumpingWindow::~PumpingWindow() { Destroy(); }

void PumpingWindow::Run(UserMessageAnswer onMessage) {
  UserMessageWindow window(std::move(onMessage));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = window.window();
    threadId_ = GetCurrentThreadId();
    started_ = true;
    ready_.notify_all();
  }
  // WM_DESTROY posts no WM_QUIT, so alive() is what ends the loop after the window's destruction.
  MSG msg;
  while (window.alive() && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
}

void PumpingWindow::Destroy() {
  if (!thread_.joinable()) return;
  // DestroyWindow works on the creating thread alone, so WM_CLOSE is posted and DefWindowProcA
  // destroys the window there.
  PostMessageA(window_, WM_CLOSE, 0, 0);
  thread_.join();
}

}  // namespace vx::testing
