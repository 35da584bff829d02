// Small helpers of the measuring programs: clocks, order statistics and the
// machine's description.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::figures {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d);
// CPU time of the whole process, in seconds (CLOCK_PROCESS_CPUTIME_ID).
double ProcessCpuSeconds();
// CPU time of one thread of this process from /proc (ns resolution), in seconds.
double TaskCpuSeconds(int tid);
// Context switches (voluntary and not) of one thread of this process, from /proc.
long TaskContextSwitches(int tid);
// The voluntary context switches alone (the times the thread went to sleep).
long TaskVoluntarySwitches(int tid);
// The thread ids of this process.
std::vector<int> TaskIds();

// The Pth percentile (0..100) of VALUES, nearest rank.
double Percentile(std::vector<double> values, double p);

// "nproc 15, <CPU model>, <n> GiB" for the figures' heading.
std::string MachineLine();

}  // namespace vx::figures
