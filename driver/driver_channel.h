// The library's one connection to the touch driver: a process-wide handle on
// its control device, null while closed. No lock, no reference count, nothing
// cached: every request goes to the driver.
#pragma once

#include <atomic>

#include "Win32Api.h"

class DriverChannel {
 public:
  // 1 when this call opened the channel; 0 when it was open already or the
  // device could not be opened (the channel then stays closed).
  static int Open();
  // 1 when this call closed the channel; 0 when it was closed already.
  static int Close();
  static bool IsOpen() { return Handle() != nullptr; }
  // The handle requests go out on; null while closed.
  static HANDLE Handle() { return handle_.load(std::memory_order_acquire); }

 private:
  // Atomic only so that a thread reading it while another opens or closes the
  // channel reads one value or the other; callers still do not race the two.
  static std::atomic<HANDLE> handle_;
};
