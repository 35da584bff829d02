// A one-shot timer on a file descriptor (timerfd, CLOCK_MONOTONIC, the clock of
// std::chrono::steady_clock): the thread that learns of a deadline sets it, and
// the thread that polls the descriptor wakes when it passes, without being
// woken to learn it.
#pragma once

#include <chrono>

#include "kernel/event_fd.h"
#include "serial/unique_fd.h"

namespace vx::platform {

class DeadlineTimer {
 public:
  using Clock = std::chrono::steady_clock;
  // No deadline.
  static constexpr Clock::time_point kNever = Clock::time_point::max();

  // The timer's clock, read directly: the same time as Clock::now().
  static Clock::time_point Now() { return MonotonicNow(); }

  DeadlineTimer();

  // False when the system gave no timer.
  explicit operator bool() const { return static_cast<bool>(fd_); }
  // Readable once the deadline set last has passed.
  int fd() const { return fd_.get(); }

  // Sets the timer to expire at WHEN (at once if it is past). Nothing for
  // kNever, nor for a WHEN later than the expiry set last, where the timer
  // keeps what it had: an expiry nobody needs only costs one look, after which
  // the watcher sets the timer for what is due then. Not thread-safe: callers
  // hold their own lock.
  void Set(Clock::time_point when) {
    if (when < armed_) Arm(when);
  }
  // Called by the watcher that found the descriptor readable: the expiry is
  // taken out of it, so that poll sleeps again. The first call after an
  // expiry leaves that to the next Set, whose setting clears the descriptor
  // too (the next read usually starts right after the one that ended); a
  // watcher that looks again before any Set finds it readable once more, and
  // the second call reads it out.
  void Acknowledge() {
    armed_ = kNever;
    if (!expiryLeft_) {
      expiryLeft_ = true;
      return;
    }
    ReadOutExpiry();
  }
  // Cancels the expiry set last, if it has not passed, and any expiry left.
  void Disarm();

 private:
  void Arm(Clock::time_point when);
  void ReadOutExpiry();

  UniqueFd fd_;
  Clock::time_point armed_ = kNever;  // what the descriptor is set to
  bool expiryLeft_ = false;           // passed and still readable
};

}  // namespace vx::platform
