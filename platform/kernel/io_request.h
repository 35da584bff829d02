// The platform's IoRequest: one ReadFile, WriteFile or DeviceIoControl on a
// file, and the outstanding requests of one file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/events.h"
#include "platform/device.h"

namespace vx::platform::kernel {

class IoRequestImpl;

// The count that a request of KIND reports when its device gives BYTES.
DWORD ReportedCount(IoRequest::Kind kind, DWORD bytes, DWORD inputSize, DWORD outputSize);

// Number of requests admitted on any file and not yet completed.
std::size_t OutstandingRequestCount();

// The requests of one open file. Its one lock guards the outstanding list, the
// file's closing and calls at once, and the state of each of its requests, so
// that a submit, a completion or a cancellation takes it once. The file and each
// of its requests share it; it holds no device, so a device that keeps
// completed requests keeps nothing else alive.
class FileRequests {
 public:
  // Enters REQUEST into the outstanding list and sets its OVERLAPPED record, if
  // any, to pending; false once the file is closing.
  bool Admit(const std::shared_ptr<IoRequestImpl>& request);
  // The outstanding request that uses OVERLAPPED, if any.
  std::shared_ptr<IoRequestImpl> FindOutstanding(LPOVERLAPPED overlapped);
  std::vector<std::shared_ptr<IoRequestImpl>> Snapshot();
  // Blocks until REQUEST has completed.
  void WaitCompleted(const IoRequestImpl& request);

  // Waits under LOCK (on mutex) until DONE holds; whatever may make it hold
  // notifies changed when waiters is not zero.
  template <typename Done>
  void WaitLocked(std::unique_lock<std::mutex>& lock, Done done) {
    ++waiters;
    changed.wait(lock, done);
    --waiters;
  }

  std::mutex mutex;
  std::condition_variable changed;
  int waiters = 0;                                      // guarded by mutex
  bool closing = false;                                 // guarded by mutex
  int callsAtOnce = 0;                                  // guarded by mutex; in the device's ControlAtOnce
  std::vector<std::shared_ptr<IoRequestImpl>> outstanding;  // guarded by mutex
};

struct IoRequestSetup {
  IoRequest::Kind kind = IoRequest::Kind::Control;
  DWORD code = 0;
  const void* input = nullptr;
  DWORD inputSize = 0;
  void* output = nullptr;
  DWORD outputSize = 0;
  LPOVERLAPPED overlapped = nullptr;
  DWORD thread = 0;  // the thread that issued the request
};

// A request on the file whose requests are REQUESTS, signalling EVENT (the
// OVERLAPPED's, if any) when it completes. It takes the storage that the last
// request to end left, if any, so that a port reading over and over allocates
// nothing.
std::shared_ptr<IoRequestImpl> MakeIoRequest(const std::shared_ptr<FileRequests>& requests,
                                             const IoRequestSetup& setup, std::shared_ptr<EventObject>&& event);

class IoRequestImpl : public IoRequest {
 public:
  IoRequestImpl(const std::shared_ptr<FileRequests>& requests, const IoRequestSetup& setup,
                std::shared_ptr<EventObject>&& event)
      : requests_(requests), event_(std::move(event)), setup_(setup) {}

  Kind kind() const override { return setup_.kind; }
  DWORD code() const override { return setup_.code; }
  const void* input() const override { return setup_.input; }
  DWORD inputSize() const override { return setup_.inputSize; }
  void* output() const override { return setup_.output; }
  DWORD outputSize() const override { return setup_.outputSize; }
  bool overlapped() const override { return setup_.overlapped != nullptr; }

  // Under the file's lock: stores the result, releases the event's driver,
  // fills the OVERLAPPED, leaves the outstanding list and wakes those waiting
  // for the request; then signals its event.
  void Complete(DWORD error, DWORD bytes) override;
  // Once true, the request has left the outstanding list and its result (and
  // record) are set; its event may still be signalled after.
  bool completed() const override;

  void SetCancelRoutine(std::function<void()> routine) override;
  bool cancelled() const override;
  // Lent to the request's event while the request is pending.
  void OfferWaitDriver(const std::shared_ptr<WaitDriver>& driver) override;
  // Marks the request cancelled and runs its cancel routine, if any (once).
  // Called by the request's file, which holds its device meanwhile.
  void Cancel();

  LPOVERLAPPED overlappedRecord() const { return setup_.overlapped; }
  DWORD issuingThread() const { return setup_.thread; }
  // The result; read only once completed() returned true (or the file's
  // WaitCompleted returned), which orders it after Complete stored it.
  DWORD error() const { return error_; }
  DWORD bytes() const { return bytes_; }

 private:
  const std::shared_ptr<FileRequests> requests_;
  // Dropped at completion, so that a device keeping completed requests keeps
  // no event alive.
  std::shared_ptr<EventObject> event_;  // guarded by requests_->mutex
  const IoRequestSetup setup_;

  // Set under requests_->mutex; read without it, since a look at a request
  // needs no lock.
  std::atomic<bool> completed_{false};
  // Guarded by requests_->mutex.
  bool cancelled_ = false;
  bool driverOffered_ = false;
  DWORD error_ = ERROR_SUCCESS;
  DWORD bytes_ = 0;
  std::function<void()> cancelRoutine_;
};

// Reads and writes an OVERLAPPED record's status, which GetOverlappedResult
// reads without the file's lock: the status is written last, so a status that
// is no longer pending comes with its count.
inline ULONG_PTR RecordStatus(const OVERLAPPED& overlapped) {
  return __atomic_load_n(&overlapped.Internal, __ATOMIC_ACQUIRE);
}
inline void SetRecord(OVERLAPPED& overlapped, ULONG_PTR status, ULONG_PTR bytes) {
  overlapped.InternalHigh = bytes;
  __atomic_store_n(&overlapped.Internal, status, __ATOMIC_RELEASE);
}

}  // namespace vx::platform::kernel
