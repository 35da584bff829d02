#include "serial/deadline_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace vx::platform {

DeadlineTimer::DeadlineTimer() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

void DeadlineTimer::Set(std::optional<Clock::time_point> when) {
  if (!when || when == armed_ || !fd_) return;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when->time_since_epoch()).count();
  itimerspec setting{};
  // Zero would disarm the timer: a deadline at the clock's origin is long past.
  setting.it_value.tv_sec = ns > 0 ? static_cast<time_t>(ns / 1'000'000'000) : 0;
  setting.it_value.tv_nsec = ns > 0 ? static_cast<long>(ns % 1'000'000'000) : 1;
  if (timerfd_settime(fd_.get(), TFD_TIMER_ABSTIME, &setting, nullptr) == 0) armed_ = when;
}

void DeadlineTimer::Acknowledge() {
  uint64_t expirations;
  ssize_t ignored = read(fd_.get(), &expirations, sizeof expirations);
  (void)ignored;
  armed_.reset();
}

void DeadlineTimer::Disarm() {
  if (!armed_ || !fd_) return;
  const itimerspec off{};
  timerfd_settime(fd_.get(), 0, &off, nullptr);
  armed_.reset();
}

}  // namespace vx::platform
