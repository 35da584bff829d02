// _beginthreadex and the thread functions, over POSIX threads.
#include "kernel/threads.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>

#include "kernel/handle_table.h"
#include "kernel/thread_detach.h"
#include "win32/api.h"
#include "window/thread_end.h"

namespace vx::platform::kernel {
namespace {

std::atomic<DWORD> g_nextThreadId{0x1000};
std::atomic<std::size_t> g_liveThreads{0};
thread_local DWORD t_threadId = 0;

DWORD NewThreadId() {
  DWORD id = g_nextThreadId.fetch_add(4);
  // Skip 0 should the counter ever wrap.
  return id != 0 ? id : g_nextThreadId.fetch_add(4);
}

void* ThreadStart(void* context) {
  // The thread's own reference keeps the object alive when its handle is closed.
  std::unique_ptr<std::shared_ptr<ThreadObject>> self(static_cast<std::shared_ptr<ThreadObject>*>(context));
  (*self)->Run();
  return nullptr;
}

}  // namespace

DWORD ThreadObject::ExitCode() const {
  std::lock_guard<std::mutex> lock(WaitLock());
  return exitCode_;
}

DWORD ThreadObject::Resume() {
  std::lock_guard<std::mutex> lock(suspendMutex_);
  DWORD previous = suspendCount_;
  if (suspendCount_ > 0 && --suspendCount_ == 0) resumed_.notify_all();
  return previous;
}

void ThreadObject::Run() {
  t_threadId = id_;
  {
    std::unique_lock<std::mutex> lock(suspendMutex_);
    resumed_.wait(lock, [this] { return suspendCount_ == 0; });
  }
  unsigned result = procedure_(argument_);
  // The modules' thread-end callbacks, while the thread's windows still exist;
  // then the windows go, before a wait for the thread returns.
  RunThreadDetach();
  window::EndThreadQueue();
  GiveBackThreadWakeFd();
  // Counted as ended before waiters learn of it, so that a test that waited for
  // the thread sees no live thread left.
  g_liveThreads.fetch_sub(1);
  // Woken after the lock is released: a waiter that reads the exit code next
  // takes it at once rather than waiting for this thread to let it go.
  {
    WakeList wakes;
    std::lock_guard<std::mutex> lock(WaitLock());
    exitCode_ = result;
    finished_ = true;
    CompleteWaitersLocked(wakes);
  }
  // What is left of the end (the C library's and the system's part, tens of
  // microseconds) need not come before the waiters just woken, nor before a
  // thread started in turn: on a busy CPU they run first.
  sched_yield();
}

std::size_t LiveThreadCount() { return g_liveThreads.load(); }

}  // namespace vx::platform::kernel

using namespace vx::platform::kernel;

uintptr_t __cdecl _beginthreadex(void*, unsigned stack_size, unsigned(__stdcall* start_address)(void*),
                                 void* arglist, unsigned initflag, unsigned* thrdaddr) {
  if (start_address == nullptr) {
    errno = EINVAL;
    return 0;
  }
  DWORD id = NewThreadId();
  auto thread = std::make_shared<ThreadObject>(start_address, arglist, id, (initflag & CREATE_SUSPENDED) != 0);
  HANDLE handle = InsertHandle(thread);
  if (handle == nullptr) {
    errno = EAGAIN;
    return 0;
  }

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stack_size != 0) {
    size_t size = stack_size < static_cast<unsigned>(PTHREAD_STACK_MIN) ? PTHREAD_STACK_MIN : stack_size;
    pthread_attr_setstacksize(&attributes, size);
  }
  auto* context = new std::shared_ptr<ThreadObject>(thread);
  g_liveThreads.fetch_add(1);
  pthread_t native;
  int error = pthread_create(&native, &attributes, ThreadStart, context);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    g_liveThreads.fetch_sub(1);
    delete context;
    RemoveHandle(handle);
    errno = error;
    return 0;
  }
  if (thrdaddr != nullptr) *thrdaddr = id;
  return reinterpret_cast<uintptr_t>(handle);
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto thread = LookupHandleAs<ThreadObject>(hThread, ObjectKind::Thread);
  if (!thread || lpExitCode == nullptr) {
    SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *lpExitCode = thread->ExitCode();
  return TRUE;
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
  auto thread = LookupHandleAs<ThreadObject>(hThread, ObjectKind::Thread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  return thread->Resume();
}

// Unique among the system's running processes, as on Windows. (Thread
// identifiers come from this process's own sequence.)
DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

DWORD WINAPI GetCurrentThreadId(void) {
  // Threads not started by _beginthreadex (the main thread, std::thread) get
  // their identifier on first use, from the same sequence.
  if (t_threadId == 0) t_threadId = NewThreadId();
  return t_threadId;
}
