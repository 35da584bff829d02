#include "kernel/io_request.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace vx::platform::kernel {
namespace {

std::atomic<std::size_t> g_outstandingRequests{0};

// Every request's storage has this size, so that the one block kept fits any
// request (the shared pointer's control block shares it).
constexpr std::size_t kStorageBytes = (sizeof(IoRequestImpl) + 64 + 63) / 64 * 64;

// The storage of the last request to end, for the next one.
std::atomic<void*> g_keptStorage{nullptr};

void* TakeStorage(std::size_t bytes) {
  if (bytes > kStorageBytes) return ::operator new(bytes);
  if (void* kept = g_keptStorage.exchange(nullptr, std::memory_order_acquire)) return kept;
  return ::operator new(kStorageBytes);
}

void KeepStorage(void* storage, std::size_t bytes) {
  void* none = nullptr;
  if (bytes > kStorageBytes ||
      !g_keptStorage.compare_exchange_strong(none, storage, std::memory_order_release, std::memory_order_relaxed)) {
    ::operator delete(storage);
  }
}

template <typename T>
struct RequestStorage {
  using value_type = T;
  static_assert(alignof(T) <= alignof(std::max_align_t), "storage from operator new is aligned for it");

  RequestStorage() = default;
  template <typename U>
  RequestStorage(const RequestStorage<U>&) {}

  T* allocate(std::size_t n) { return static_cast<T*>(TakeStorage(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { KeepStorage(p, n * sizeof(T)); }

  template <typename U>
  bool operator==(const RequestStorage<U>&) const { return true; }
  template <typename U>
  bool operator!=(const RequestStorage<U>&) const { return false; }
};

}  // namespace

std::size_t OutstandingRequestCount() { return g_outstandingRequests.load(); }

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

std::shared_ptr<IoRequestImpl> MakeIoRequest(const std::shared_ptr<FileRequests>& requests,
                                             const IoRequestSetup& setup, std::shared_ptr<EventObject>&& event) {
  return std::allocate_shared<IoRequestImpl>(RequestStorage<IoRequestImpl>(), requests, setup, std::move(event));
}

bool FileRequests::Admit(const std::shared_ptr<IoRequestImpl>& request) {
  std::lock_guard<std::mutex> lock(mutex);
  if (closing) return false;
  outstanding.push_back(request);
  g_outstandingRequests.fetch_add(1, std::memory_order_relaxed);
  if (LPOVERLAPPED record = request->overlappedRecord()) SetRecord(*record, STATUS_PENDING, 0);
  return true;
}

std::shared_ptr<IoRequestImpl> FileRequests::FindOutstanding(LPOVERLAPPED overlapped) {
  std::lock_guard<std::mutex> lock(mutex);
  for (const auto& request : outstanding) {
    if (request->overlappedRecord() == overlapped) return request;
  }
  return nullptr;
}

std::vector<std::shared_ptr<IoRequestImpl>> FileRequests::Snapshot() {
  std::lock_guard<std::mutex> lock(mutex);
  return outstanding;
}

void FileRequests::WaitCompleted(const IoRequestImpl& request) {
  if (request.completed()) return;
  std::unique_lock<std::mutex> lock(mutex);
  WaitLocked(lock, [&request] { return request.completed(); });
}

void IoRequestImpl::Complete(DWORD error, DWORD bytes) {
  bytes = ReportedCount(setup_.kind, bytes, setup_.inputSize, setup_.outputSize);
  // The outstanding list's reference, kept to the end: it may be the last one.
  std::shared_ptr<IoRequestImpl> self;
  std::function<void()> dropped;
  std::shared_ptr<EventObject> event;
  bool wake;
  {
    std::lock_guard<std::mutex> lock(requests_->mutex);
    if (completed_.load(std::memory_order_relaxed)) return;
    error_ = error;
    bytes_ = bytes;
    dropped = std::move(cancelRoutine_);
    event = std::move(event_);
    if (driverOffered_) event->ClearDriver(this);
    if (setup_.overlapped != nullptr) SetRecord(*setup_.overlapped, error, bytes);
    auto& list = requests_->outstanding;
    auto it = std::find_if(list.begin(), list.end(),
                           [this](const std::shared_ptr<IoRequestImpl>& r) { return r.get() == this; });
    if (it != list.end()) {
      self = std::move(*it);
      list.erase(it);
      g_outstandingRequests.fetch_sub(1, std::memory_order_relaxed);
    }
    completed_.store(true, std::memory_order_release);
    wake = requests_->waiters != 0;
  }
  if (wake) requests_->changed.notify_all();
  // Last: a thread woken by the event finds the request completed and gone
  // from the outstanding list, so GetOverlappedResult need not wait for it.
  if (event) event->Set();
}

bool IoRequestImpl::completed() const { return completed_.load(std::memory_order_acquire); }

void IoRequestImpl::SetCancelRoutine(std::function<void()> routine) {
  {
    std::lock_guard<std::mutex> lock(requests_->mutex);
    if (completed_.load(std::memory_order_relaxed)) return;
    if (!cancelled_) {
      cancelRoutine_ = std::move(routine);
      return;
    }
  }
  if (routine) routine();
}

void IoRequestImpl::OfferWaitDriver(const std::shared_ptr<WaitDriver>& driver) {
  // Under the lock, so that a completion clears it after it was set.
  std::lock_guard<std::mutex> lock(requests_->mutex);
  if (completed_.load(std::memory_order_relaxed) || !event_ || !driver) return;
  event_->SetDriver(driver, this);
  driverOffered_ = true;
}

bool IoRequestImpl::cancelled() const {
  std::lock_guard<std::mutex> lock(requests_->mutex);
  return cancelled_;
}

void IoRequestImpl::Cancel() {
  std::function<void()> routine;
  {
    std::lock_guard<std::mutex> lock(requests_->mutex);
    if (completed_.load(std::memory_order_relaxed) || cancelled_) return;
    cancelled_ = true;
    routine = std::move(cancelRoutine_);
    cancelRoutine_ = nullptr;
  }
  if (routine) routine();
}

}  // namespace vx::platform::kernel
