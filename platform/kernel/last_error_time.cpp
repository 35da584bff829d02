// Per-thread last error, the tick count and Sleep.
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "kernel/event_fd.h"
#include "win32/api.h"

namespace {
// One value per thread, so a failure on one thread does not overwrite what another is about to
// read.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError(void) { return t_lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  // INFINITE sleeps forever, as on Win32.
  if (dwMilliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  const timespec until =
      vx::platform::MonotonicTimespec(std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds));
  // Linux may end a sleep up to the thread's timer slack late (50 us by
  // default: a 1 ms pause took 1.07 ms); the pause sleeps with the least slack,
  // and the thread's own is restored after.
  const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  const bool lowered = slack > 1 && prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0) == 0;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  if (lowered) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
}

DWORD WINAPI GetTickCount(void) {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}
