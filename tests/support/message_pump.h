// The tests' use of the one message pump (tools/common/message_pump.h): the
// same pump, with the time a test gives what should come at once. Written on
// the Win32 API alone, so that the Windows programs under Wine use it as the
// Linux suites do.
#pragma once

#include <functional>

#include "Win32Api.h"
#include "tools/common/message_pump.h"

namespace vx::testing {

// How long a pump waits for what should come at once before it gives up. Only
// a failing test waits it out.
constexpr DWORD kPumpTimeoutMs = 2000;

using vx::tools::kPumpPollMs;
using vx::tools::MessageObserver;
using vx::tools::PumpFor;

// vx::tools::PumpUntil, by default waiting kPumpTimeoutMs.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = kPumpTimeoutMs,
                      const MessageObserver& observe = nullptr) {
  return vx::tools::PumpUntil(done, timeoutMs, observe);
}

}  // namespace vx::testing
