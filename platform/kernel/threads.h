// Thread objects: signalled when the thread ends, with its exit code.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "kernel/waitable.h"

namespace vx::platform::kernel {

using ThreadProcedure = unsigned(__stdcall*)(void*);

class ThreadObject : public Waitable {
 public:
  ThreadObject(ThreadProcedure procedure, void* argument, DWORD id, bool suspended)
      : Waitable(ObjectKind::Thread), procedure_(procedure), argument_(argument), id_(id),
        suspendCount_(suspended ? 1 : 0) {}

  DWORD id() const { return id_; }
  // STILL_ACTIVE while the thread runs, then the procedure's return value.
  DWORD ExitCode() const;
  // Returns the previous suspend count.
  DWORD Resume();

  bool SignalledLocked() const override { return finished_; }

  // Body of the platform thread.
  void Run();

 private:
  const ThreadProcedure procedure_;
  void* const argument_;
  const DWORD id_;

  std::mutex suspendMutex_;
  std::condition_variable resumed_;
  DWORD suspendCount_;  // guarded by suspendMutex_

  bool finished_ = false;  // guarded by WaitLock()
  DWORD exitCode_ = STILL_ACTIVE;  // guarded by WaitLock()
};

// Number of platform threads that have not yet ended.
std::size_t LiveThreadCount();

}  // namespace vx::platform::kernel
