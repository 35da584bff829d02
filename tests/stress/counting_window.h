// A window on a thread of its own that counts the messages it is posted from
// WM_USER on. Small enough to create and destroy by the hundred.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

#include "Win32Api.h"

class CountingWindow {
 public:
  CountingWindow();
  ~CountingWindow();
  CountingWindow(const CountingWindow&) = delete;
  CountingWindow& operator=(const CountingWindow&) = delete;

  HWND window() const { return window_; }
  size_t count() const { return count_.load(); }
  // True once the count has passed AT_LEAST, false after the time-out in ms.
  bool WaitForMoreThan(size_t atLeast, DWORD timeoutMs) const;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::atomic<HWND> window_{nullptr};
  std::atomic<size_t> count_{0};
  std::thread thread_;
};
