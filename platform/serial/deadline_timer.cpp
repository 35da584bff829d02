#include "serial/deadline_timer.h"

#include "kernel/event_fd.h"

#include <sys/timerfd.h>

#include <cstdint>

namespace vx::platform {

DeadlineTimer::DeadlineTimer() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

[[gnu::hot]] void DeadlineTimer::Arm(Clock::time_point when) {
  if (!fd_) return;
  itimerspec setting{};
  setting.it_value = MonotonicTimespec(when);
  // Zero would disarm the timer: a deadline at or before the clock's origin is long past.
  if (when.time_since_epoch().count() <= 0) setting.it_value = {0, 1};
  // A setting also clears the count of expirations.
  if (timerfd_settime(fd_.get(), TFD_TIMER_ABSTIME, &setting, nullptr) != 0) return;
  armed_ = when;
  expiryLeft_ = false;
}

void DeadlineTimer::ReadOutExpiry() {
  DrainEventFd(fd_.get());  // the timer's expirations
  expiryLeft_ = false;
}

void DeadlineTimer::Disarm() {
  if ((armed_ == kNever && !expiryLeft_) || !fd_) return;
  const itimerspec off{};
  timerfd_settime(fd_.get(), 0, &off, nullptr);
  armed_ = kNever;
  expiryLeft_ = false;
}

}  // namespace vx::platform
