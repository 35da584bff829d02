// Small helpers of the measuring programs: clocks, order statistics, a window
// on a thread of its own that time-stamps the messages it is posted, and the
// machine's description.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Win32Api.h"

namespace figures {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d);
// CPU time of the whole process, in seconds (CLOCK_PROCESS_CPUTIME_ID).
double ProcessCpuSeconds();
// CPU time of one thread of this process from /proc (ns resolution), in seconds.
double TaskCpuSeconds(int tid);
// The thread ids of this process.
std::vector<int> TaskIds();

// The Pth percentile (0..100) of VALUES, nearest rank.
double Percentile(std::vector<double> values, double p);

// A window on its own thread that pumps messages and calls ON_MESSAGE on that
// thread for every message from WM_USER on.
class PumpingWindow {
 public:
  using Handler = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;
  explicit PumpingWindow(Handler onMessage);
  ~PumpingWindow();
  PumpingWindow(const PumpingWindow&) = delete;
  PumpingWindow& operator=(const PumpingWindow&) = delete;
  HWND window() const { return window_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  Handler onMessage_;
  std::atomic<HWND> window_{nullptr};
  std::thread thread_;
};

// "nproc 15, <CPU model>, <n> GiB" for the figures' heading.
std::string MachineLine();

}  // namespace figures
