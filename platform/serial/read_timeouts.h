// How a serial read ends under a set of COMMTIMEOUTS: the rule is worked out
// once, when the time-outs are set, and each read takes its total from it.
#pragma once

#include <chrono>
#include <cstdint>

#include "win32/types.h"

namespace vx::platform {

struct ReadTimeouts {
  using Duration = std::chrono::milliseconds;

  enum class Mode {
    WaitForAll,    // no time-out: only n bytes end the read
    ReturnAtOnce,  // returns with what is buffered, without waiting
    WaitForAny,    // returns with the first bytes there are, or none after the total
    Timed,         // ends on n bytes, on the total, or on the interval after a byte
  };

  Mode mode = Mode::WaitForAll;
  bool hasTotal = false;  // multiplier * n + constant, from the start of the read
  DWORD multiplier = 0;
  DWORD constant = 0;
  DWORD interval = 0;  // ms between two received bytes once one arrived; none for 0

  static ReadTimeouts For(const COMMTIMEOUTS& timeouts);
  // The total time-out of a read of COUNT bytes (with hasTotal).
  Duration TotalFor(DWORD count) const;
};

inline ReadTimeouts ReadTimeouts::For(const COMMTIMEOUTS& t) {
  ReadTimeouts r;
  if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
      t.ReadTotalTimeoutConstant == 0) {
    r.mode = Mode::ReturnAtOnce;
    return r;
  }
  if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
      t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD) {
    r.mode = Mode::WaitForAny;
    r.hasTotal = true;
    r.constant = t.ReadTotalTimeoutConstant;  // the constant alone
    return r;
  }
  r.hasTotal = t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0;
  r.multiplier = t.ReadTotalTimeoutMultiplier;
  r.constant = t.ReadTotalTimeoutConstant;
  r.interval = t.ReadIntervalTimeout;
  r.mode = (r.hasTotal || r.interval != 0) ? Mode::Timed : Mode::WaitForAll;
  return r;
}

inline ReadTimeouts::Duration ReadTimeouts::TotalFor(DWORD count) const {
  // 64-bit: multiplier * n + constant can exceed 32 bits. Capped at about 30
  // years so that adding it to a clock reading cannot overflow.
  constexpr uint64_t kLongest = 1'000'000'000'000;
  const uint64_t ms = uint64_t{multiplier} * count + constant;
  return Duration(static_cast<Duration::rep>(ms < kLongest ? ms : kLongest));
}

}  // namespace vx::platform
