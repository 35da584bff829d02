#include "kernel/io_request.h"

#include <algorithm>

#include "kernel/file_object.h"

namespace vx::platform::kernel {

DWORD ReportedCount(IoRequest::Kind kind, DWORD bytes, DWORD inputSize, DWORD outputSize) {
  // A read or write cannot transfer more than its buffer holds, nor can a
  // device control with a reply buffer say that it filled more of it. A device
  // control without one moves nothing back, and its count is reported as the
  // device gives it (a set request may report the size of what it took).
  switch (kind) {
    case IoRequest::Kind::Read: return std::min(bytes, outputSize);
    case IoRequest::Kind::Write: return std::min(bytes, inputSize);
    case IoRequest::Kind::Control: break;
  }
  return outputSize != 0 ? std::min(bytes, outputSize) : bytes;
}

void IoRequestImpl::Complete(DWORD error, DWORD bytes) {
  bytes = ReportedCount(setup_.kind, bytes, setup_.inputSize, setup_.outputSize);
  // Stay alive to the end even if the file's reference is the last one.
  std::shared_ptr<IoRequestImpl> self = shared_from_this();
  std::function<void()> dropped;
  std::shared_ptr<FileObject> file;
  std::shared_ptr<EventObject> event;
  bool driverOffered;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (completed_.load(std::memory_order_relaxed)) return;
    error_ = error;
    bytes_ = bytes;
    completed_.store(true, std::memory_order_release);
    dropped = std::move(cancelRoutine_);
    file = std::move(file_);
    event = std::move(event_);
    driverOffered = driverOffered_;
  }
  if (driverOffered) event->ClearDriver(this);
  if (setup_.overlapped != nullptr) {
    setup_.overlapped->Internal = error;
    setup_.overlapped->InternalHigh = bytes;
  }
  file->RequestFinished(this);
  // A waiter counts itself before it looks at finished_, this looks at the
  // count after setting it (both sequentially consistent): either the waiter
  // sees finished_, or this sees the waiter and wakes it under the lock.
  finished_.store(true);
  if (finishWaiters_.load() != 0) {
    { std::lock_guard<std::mutex> lock(mutex_); }
    finishedChanged_.notify_all();
  }
  // Last: a thread woken by the event finds the request finished and gone from
  // the outstanding list, so GetOverlappedResult need not wait for this one.
  if (event) event->Set();
}

bool IoRequestImpl::completed() const { return completed_.load(std::memory_order_acquire); }

void IoRequestImpl::SetCancelRoutine(std::function<void()> routine) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (completed_) return;
    if (!cancelled_) {
      cancelRoutine_ = std::move(routine);
      return;
    }
  }
  if (routine) routine();
}

void IoRequestImpl::OfferWaitDriver(const std::shared_ptr<WaitDriver>& driver) {
  // Under the request's lock, so that a completion clears it after it was set.
  std::lock_guard<std::mutex> lock(mutex_);
  if (completed_ || !event_ || !driver) return;
  event_->SetDriver(driver, this);
  driverOffered_ = true;
}

bool IoRequestImpl::cancelled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cancelled_;
}

void IoRequestImpl::Cancel() {
  std::function<void()> routine;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (completed_ || cancelled_) return;
    cancelled_ = true;
    routine = std::move(cancelRoutine_);
    cancelRoutine_ = nullptr;
  }
  if (routine) routine();
}

void IoRequestImpl::WaitFinished() {
  if (finished_.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> lock(mutex_);
  finishWaiters_.fetch_add(1);
  finishedChanged_.wait(lock, [this] { return finished_.load(); });
  finishWaiters_.fetch_sub(1);
}

}  // namespace vx::platform::kernel
