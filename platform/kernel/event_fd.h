// The eventfd and timerfd steps the platform's threads and waiters share:
// a signal adds one to an eventfd's count, a drain reads and clears the count
// (an eventfd's, or a timerfd's expirations). Both ignore a failure: a signal
// on a full count or a drain of nothing leaves the descriptor as wanted.
#pragma once

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace vx::platform {

inline void SignalEventFd(int fd) {
  if (fd < 0) return;
  uint64_t one = 1;
  ssize_t ignored = write(fd, &one, sizeof one);
  (void)ignored;
}

inline void DrainEventFd(int fd) {
  uint64_t count;
  ssize_t ignored = read(fd, &count, sizeof count);
  (void)ignored;
}

// A steady-clock time point as the CLOCK_MONOTONIC timespec that ppoll(),
// futex waits and timerfds take (the steady clock is CLOCK_MONOTONIC here).
inline timespec MonotonicTimespec(std::chrono::steady_clock::time_point when) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  timespec t{};
  t.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  t.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return t;
}

// The steady clock's time, read from CLOCK_MONOTONIC directly: the same as
// steady_clock::now(), without the call into the C++ library.
inline std::chrono::steady_clock::time_point MonotonicNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::chrono::steady_clock::time_point(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
}

// The CLOCK_MONOTONIC time MILLISECONDS from now, as MonotonicTimespec gives it.
inline timespec MonotonicAfter(uint32_t milliseconds) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ns = now.tv_nsec + static_cast<long long>(milliseconds % 1000) * 1'000'000LL;
  timespec t{};
  t.tv_sec = now.tv_sec + static_cast<time_t>(milliseconds / 1000 + ns / 1'000'000'000LL);
  t.tv_nsec = static_cast<long>(ns % 1'000'000'000LL);
  return t;
}

}  // namespace vx::platform
