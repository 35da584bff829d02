// The tolerances the tests' elapsed-time checks allow, named once so that a
// bound says which allowance it takes. Written on the Win32 API and the
// standard library alone, so that the Windows programs under Wine use it too.
//
// A lower bound is a wait's own length less an early allowance; an upper bound
// is a late allowance, far above the time the work takes, so that only a wait
// that went wrong (a hang, a time-out waited out) goes over it.
#pragma once

#include <chrono>

#include "Win32Api.h"

namespace vx::testing {

// The tick count and Win32 timers move in steps of up to 16 ms, so a wait that
// they measure may end a step early.
constexpr std::chrono::milliseconds kTickEarly{20};
// A Win32 time-out measured on the steady clock may end this early: its
// milliseconds are counted in whole ticks.
constexpr std::chrono::milliseconds kTimeoutEarly{5};
// A Sleep measured by the tick count may end two steps early.
constexpr std::chrono::milliseconds kSleepEarly{32};
// A wait for a time-out or for another thread's signal, measured across
// threads, may end this much early.
constexpr std::chrono::milliseconds kWaitEarly{50};

// Stopping a reader that polls ends at once, within this, not after a wait.
constexpr std::chrono::milliseconds kStopLate{150};
// A call that must return without entering its wait for an answer (1.5 s or
// more) ends within this.
constexpr std::chrono::milliseconds kUnwaitedLate{500};
// What should happen at once (a call that must not block, a close that ends a
// wait, a few fixed pauses), or a wait at its time-out, may still be this late
// on a loaded machine.
constexpr std::chrono::milliseconds kLate{1000};
// Work that is bounded but not instant, or a short time-out counted from
// before the call that sets it up, may take up to this long.
constexpr std::chrono::milliseconds kLongLate{2000};
// Closing a port whose line died under a running stream ends within this: its
// reader may be in a failing read, but nothing may hang.
constexpr std::chrono::milliseconds kDeadLineCloseLate{3000};

// The same allowance in the milliseconds of GetTickCount.
constexpr DWORD TickMs(std::chrono::milliseconds d) { return static_cast<DWORD>(d.count()); }
// The same allowance as a signed count, for bounds written in long.
constexpr long Ms(std::chrono::milliseconds d) { return static_cast<long>(d.count()); }

}  // namespace vx::testing
