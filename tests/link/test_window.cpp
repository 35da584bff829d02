/*
 * Records what a window receives so that a test on another thread can wait for it and inspect it.
 * Both kinds of window feed Record, which appends under the mutex and wakes waiters. Settle posts
 * a marker, and Record notes how many messages preceded it for Settled to return.
 */
#include "test_window.h"

#include "reader_barrier.h"
#include "support/message_pump.h"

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

// Blocks without pumping, so a window owned by the calling thread cannot handle posted messages
// meanwhile.
bool TestWindow::WaitFor(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}

bool TestWindow::Settle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  const size_t before = markers_;
  lock.unlock();
  if (!PostMessageA(window_, kMarkerMessage, 0, 0)) return false;
  // This thread must dispatch the marker itself, and the mutex stays free while pumping because
  // Record locks it.
  if (callingThread_) {
    auto marked = [&] {
      std::lock_guard<std::mutex> held(mutex_);
      return markers_ > before;
    };
    return vx::testing::PumpUntil(marked, static_cast<DWORD>(timeout.count()));
  }
  lock.lock();
  return changed_.wait_for(lock, timeout, [&] { return markers_ > before; });
}

std::vector<TestWindow::Message> TestWindow::Settled() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<Message>(messages_.begin(), messages_.begin() + static_cast<std::ptrdiff_t>(settled_));
}

void TestWindow::Record(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMarkerMessage) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++markers_;
    settled_ = messages_.size();
    changed_.notify_all();
    return;
  }
  Message record{message, wParam, lParam, {}, GetCurrentThreadId()};
  if (message >= kPacketMessage) {
    const BYTE* frame = reinterpret_cast<const BYTE*>(lParam);
    // Copied before the handler runs, so the record does not depend on the sender's buffer
    // afterwards.
    record.frame.assign(frame, frame + wParam);
    if (record.frame == BarrierFrame()) return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(record);
    changed_.notify_all();
  }
  // Called without the lock, so a handler may call Messages(). WaitFor can therefore return before
  // the handler has finished.
  if (handler_) handler_(*this, record);
}
