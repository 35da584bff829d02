#include "test_window.h"

TestWindow::TestWindow(Owner owner, Handler handler) : handler_(std::move(handler)) {
  auto record = [this](UINT message, WPARAM wParam, LPARAM lParam) { Record(message, wParam, lParam); };
  if (owner == Owner::CallingThread) {
    callingThread_ = std::make_unique<vx::testing::UserMessageWindow>(record);
    window_ = callingThread_->window();
    threadId_ = GetCurrentThreadId();
  } else {
    ownThread_ = std::make_unique<vx::testing::PumpingWindow>(record);
    window_ = ownThread_->window();
    threadId_ = ownThread_->threadId();
  }
}

TestWindow::~TestWindow() { Destroy(); }

void TestWindow::Destroy() {
  if (ownThread_) ownThread_->Destroy();
  if (callingThread_) callingThread_->Destroy();
}

std::vector<TestWindow::Message> TestWindow::Messages() {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

bool TestWindow::WaitFor(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}

void TestWindow::Record(UINT message, WPARAM wParam, LPARAM lParam) {
  Message record{message, wParam, lParam, {}, GetCurrentThreadId()};
  if (message >= kPacketMessage) {
    const BYTE* frame = reinterpret_cast<const BYTE*>(lParam);
    record.frame.assign(frame, frame + wParam);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(record);
    changed_.notify_all();
  }
  if (handler_) handler_(*this, record);
}
