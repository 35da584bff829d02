// The tests' one way of running the calling thread's messages while they wait
// for something. Written on the Win32 API alone, so that the Windows programs
// under Wine use it as the Linux suites do.
#pragma once

#include <algorithm>
#include <functional>

#include "Win32Api.h"

namespace vx::testing {

// How long a pump waits for what should come at once before it gives up. Only
// a failing test waits it out.
constexpr DWORD kPumpTimeoutMs = 2000;
// The longest a pump sleeps between two looks at its condition, for conditions
// that another thread changes without a message.
constexpr DWORD kPumpPollMs = 5;

// Sees every message a pump takes, before it is dispatched.
using MessageObserver = std::function<void(const MSG&)>;

// Translates and dispatches the calling thread's messages, everything queued
// each time, until DONE() holds (true) or TIMEOUTMS pass (false). Sleeps in
// MsgWaitForMultipleObjects, so posts, sends and timers wake it at once.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = kPumpTimeoutMs,
                      const MessageObserver& observe = nullptr) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (observe) observe(msg);
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (done()) return true;
    const DWORD waited = GetTickCount() - start;
    if (waited >= timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min(kPumpPollMs, timeoutMs - waited), QS_ALLINPUT);
  }
}

// Dispatches everything that arrives for MS milliseconds.
inline void PumpFor(DWORD ms, const MessageObserver& observe = nullptr) {
  PumpUntil([] { return false; }, ms, observe);
}

}  // namespace vx::testing
