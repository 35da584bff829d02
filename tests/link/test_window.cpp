#include "test_window.h"

namespace {

constexpr UINT kDestroyMessage = WM_USER + 999;
const char kClassName[] = "VantrixLinkTestWindow";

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

TestWindow::TestWindow(Owner owner, Handler handler) : owner_(owner), handler_(std::move(handler)) {
  if (owner_ == Owner::CallingThread) {
    Create();
    return;
  }
  thread_ = std::thread([this] {
    Create();
    Loop();
  });
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return ready_; });
}

TestWindow::~TestWindow() {
  Destroy();
  if (thread_.joinable()) thread_.join();
}

void TestWindow::Create() {
  RegisterClassOnce(&TestWindow::Procedure);
  HWND window = CreateWindowExA(0, kClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  std::lock_guard<std::mutex> lock(mutex_);
  window_ = window;
  threadId_ = GetCurrentThreadId();
  ready_ = true;
  changed_.notify_all();
}

void TestWindow::Loop() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
}

void TestWindow::Destroy() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (destroyed_) return;
    destroyed_ = true;
  }
  if (owner_ == Owner::CallingThread) {
    DestroyWindow(window_);
    return;
  }
  PostMessageA(window_, kDestroyMessage, 0, 0);
  thread_.join();
}

std::vector<TestWindow::Message> TestWindow::Messages() {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

bool TestWindow::WaitFor(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}

LRESULT CALLBACK TestWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == kDestroyMessage) {
    DestroyWindow(window);
    PostQuitMessage(0);
    return 0;
  }
  if (self == nullptr || message < WM_USER) return DefWindowProcA(window, message, wParam, lParam);
  Message record{message, wParam, lParam, {}, GetCurrentThreadId()};
  if (message >= kPacketMessage) {
    const BYTE* frame = reinterpret_cast<const BYTE*>(lParam);
    record.frame.assign(frame, frame + wParam);
  }
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->messages_.push_back(record);
    self->changed_.notify_all();
  }
  if (self->handler_) self->handler_(*self, record);
  return 0;
}
