// Work a device would do on a thread of its own, done instead by a thread that
// waits for one of the device's requests.
//
// A device offers a driver for a request it keeps pending (IoRequest::
// OfferWaitDriver); while the request is pending, a thread that waits for the
// request's event does the device's waiting itself: it sleeps on the device's
// descriptors and takes what arrives, so that the device's own thread is not
// woken to do it and then to wake the waiter. The device's thread must stay
// able to do the same work whenever no waiter drives, so that a request still
// completes with nobody waiting.
#pragma once

#include <time.h>

#include <atomic>
#include <cstdint>

namespace vx::platform {

class WaitDriver {
 public:
  virtual ~WaitDriver() = default;

  // Called by a waiting thread, without locks held. Does the device's work on
  // this thread until DONE becomes non-zero, WAKE_FD (an eventfd of the waiter,
  // written when DONE is set) becomes readable, or DEADLINE (CLOCK_MONOTONIC,
  // none for no limit) passes, and returns true. Returns false, at once or
  // later, when it cannot drive (another thread drives, the device closes): the
  // waiter then sleeps on WAKE_FD alone.
  virtual bool Drive(const std::atomic<uint32_t>& done, int wakeFd, const timespec* deadline) = 0;
};

// The time left until DEADLINE (CLOCK_MONOTONIC), as ppoll() takes it; false
// once the deadline has passed.
inline bool TimeLeft(const timespec& deadline, timespec* left) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ns = (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1'000'000'000LL +
                       (deadline.tv_nsec - now.tv_nsec);
  if (ns <= 0) return false;
  left->tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  left->tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return true;
}

}  // namespace vx::platform
