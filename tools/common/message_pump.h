// The one way of running the calling thread's messages while it waits for
// something: the programs' and the tests' alike. Written on the Win32 API
// alone, so that it builds for Windows and the Wine programs use it too.
#pragma once

#include <algorithm>
#include <functional>

#include "Win32Api.h"

namespace vx::tools {

// The longest a pump sleeps between two looks at its condition, for
// conditions that change without a message (another thread's state, a
// signal's flag).
constexpr DWORD kPumpPollMs = 5;

// Sees every message a pump takes, before it is dispatched.
using MessageObserver = std::function<void(const MSG&)>;

// Translates and dispatches everything queued for the calling thread now.
inline void PumpQueued(const MessageObserver& observe = nullptr) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (observe) observe(msg);
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Pumps the queue until DONE() holds (true) or TIMEOUTMS pass (false;
// INFINITE: until DONE() alone). Sleeps in MsgWaitForMultipleObjects, so
// posts, sends and timers wake it at once, at most POLLMS at a time.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, const MessageObserver& observe = nullptr,
                      DWORD pollMs = kPumpPollMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    PumpQueued(observe);
    if (done()) return true;
    DWORD wait = pollMs;
    if (timeoutMs != INFINITE) {
      const DWORD waited = GetTickCount() - start;
      if (waited >= timeoutMs) return false;
      wait = std::min(pollMs, timeoutMs - waited);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
  }
}

// Dispatches everything that arrives for MS milliseconds.
inline void PumpFor(DWORD ms, const MessageObserver& observe = nullptr) {
  PumpUntil([] { return false; }, ms, observe);
}

}  // namespace vx::tools
