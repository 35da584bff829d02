// The platform's IoRequest: one ReadFile, WriteFile or DeviceIoControl on a file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "kernel/events.h"
#include "platform/device.h"

namespace vx::platform::kernel {

class FileObject;

// The count that a request of KIND reports when its device gives BYTES.
DWORD ReportedCount(IoRequest::Kind kind, DWORD bytes, DWORD inputSize, DWORD outputSize);

struct IoRequestSetup {
  IoRequest::Kind kind = IoRequest::Kind::Control;
  DWORD code = 0;
  const void* input = nullptr;
  DWORD inputSize = 0;
  void* output = nullptr;
  DWORD outputSize = 0;
  LPOVERLAPPED overlapped = nullptr;
  std::shared_ptr<EventObject> event;  // the OVERLAPPED's event, if any
  DWORD thread = 0;                     // the thread that issued the request
};

class IoRequestImpl : public IoRequest, public std::enable_shared_from_this<IoRequestImpl> {
 public:
  IoRequestImpl(std::shared_ptr<FileObject> file, IoRequestSetup setup)
      : file_(std::move(file)), event_(std::move(setup.event)), setup_(std::move(setup)) {}

  Kind kind() const override { return setup_.kind; }
  DWORD code() const override { return setup_.code; }
  const void* input() const override { return setup_.input; }
  DWORD inputSize() const override { return setup_.inputSize; }
  void* output() const override { return setup_.output; }
  DWORD outputSize() const override { return setup_.outputSize; }
  bool overlapped() const override { return setup_.overlapped != nullptr; }

  // Stores the result, then fills the OVERLAPPED, leaves the file's outstanding
  // list, wakes those waiting for the request and signals its event, in that order.
  void Complete(DWORD error, DWORD bytes) override;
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
  // Blocks until Complete has done all its work.
  void WaitFinished();
  // The result; read only once completed() returned true (or WaitFinished
  // returned), which orders it after Complete stored it.
  DWORD error() const { return error_; }
  DWORD bytes() const { return bytes_; }

 private:
  // Both dropped at completion, so that a device keeping completed requests
  // keeps nothing of the platform alive.
  std::shared_ptr<FileObject> file_;         // guarded by mutex_
  std::shared_ptr<EventObject> event_;       // guarded by mutex_
  const IoRequestSetup setup_;

  mutable std::mutex mutex_;
  std::condition_variable finishedChanged_;
  // Read without mutex_: a look at a request needs no lock. completed_ is set
  // under it, finished_ after it, and Complete takes the lock a second time
  // only for a thread in WaitFinished (finishWaiters_, counted under the lock).
  std::atomic<bool> completed_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> finishWaiters_{0};
  bool cancelled_ = false;
  bool driverOffered_ = false;
  DWORD error_ = ERROR_SUCCESS;
  DWORD bytes_ = 0;
  std::function<void()> cancelRoutine_;
};

}  // namespace vx::platform::kernel
