// A window on a thread of its own that counts the messages it is posted from
// WM_USER on. Small enough to create and destroy by the hundred.
#pragma once

#include <atomic>
#include <cstddef>

#include "Win32Api.h"
#include "support/user_message_window.h"

class CountingWindow {
 public:
  CountingWindow() : window_([this](UINT, WPARAM, LPARAM) { ++count_; }) {}

  HWND window() const { return window_.window(); }
  size_t count() const { return count_.load(); }
  // True once the count has passed AT_LEAST, false after the time-out in ms.
  bool WaitForMoreThan(size_t atLeast, DWORD timeoutMs) const;

 private:
  std::atomic<size_t> count_{0};
  vx::testing::PumpingWindow window_;
};
