// How a serial read of n bytes ends under a set of COMMTIMEOUTS.
#pragma once

#include <chrono>
#include <optional>

#include "win32/types.h"

namespace vx::platform {

struct ReadTimeouts {
  using Duration = std::chrono::milliseconds;

  enum class Mode {
    WaitForAll,    // no time-out: only n bytes end the read
    ReturnAtOnce,  // returns with what is buffered, without waiting
    WaitForAny,    // returns with the first bytes there are, or none after `total`
    Timed,         // ends on n bytes, on `total`, or on `interval` after a byte
  };

  Mode mode = Mode::WaitForAll;
  std::optional<Duration> total;     // from the start of the read
  std::optional<Duration> interval;  // between two received bytes, once one arrived

  static ReadTimeouts For(const COMMTIMEOUTS& timeouts, DWORD count);
};

inline ReadTimeouts ReadTimeouts::For(const COMMTIMEOUTS& t, DWORD count) {
  ReadTimeouts r;
  if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
      t.ReadTotalTimeoutConstant == 0) {
    r.mode = Mode::ReturnAtOnce;
    return r;
  }
  if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
      t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD) {
    r.mode = Mode::WaitForAny;
    r.total = Duration(t.ReadTotalTimeoutConstant);
    return r;
  }
  if (t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0) {
    // 64-bit: multiplier * n + constant can exceed 32 bits. Capped at about 30
    // years so that adding it to a clock reading cannot overflow.
    constexpr uint64_t kLongest = 1'000'000'000'000;
    uint64_t ms = uint64_t{t.ReadTotalTimeoutMultiplier} * count + t.ReadTotalTimeoutConstant;
    r.total = Duration(static_cast<Duration::rep>(ms < kLongest ? ms : kLongest));
  }
  if (t.ReadIntervalTimeout != 0) r.interval = Duration(t.ReadIntervalTimeout);
  r.mode = (r.total || r.interval) ? Mode::Timed : Mode::WaitForAll;
  return r;
}

}  // namespace vx::platform
