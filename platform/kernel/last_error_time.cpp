// Per-thread last error, the tick count and Sleep.
#include <chrono>
#include <thread>

#include "win32/api.h"

namespace {
// One value per thread, so a failure on one thread does not overwrite what another is about to
// read.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError(void) { return t_lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

void WINAPI Sleep(DWORD dwMilliseconds) {
  // Zero only offers the processor to other threads.
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  // INFINITE sleeps forever, as on Win32.
  if (dwMilliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

DWORD WINAPI GetTickCount(void) {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}
