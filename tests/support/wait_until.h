// The tests' one way of waiting for a state that another thread changes
// without sending a message. Written on the Win32 API alone, so that the
// Windows programs under Wine use it as the Linux suites do.
#pragma once

#include <algorithm>
#include <functional>

#include "Win32Api.h"
#include "support/message_pump.h"

namespace vx::testing {

// Looks at DONE() every kPumpPollMs until it holds (true) or TIMEOUTMS pass
// (false). Handles no messages: a thread that must keep its window answering
// waits with PumpUntil instead.
inline bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = kPumpTimeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    const DWORD waited = GetTickCount() - start;
    if (waited >= timeoutMs) return false;
    // A sleep between two looks at another thread's state, which sends no message.
    Sleep(std::min(kPumpPollMs, timeoutMs - waited));
  }
}

}  // namespace vx::testing
