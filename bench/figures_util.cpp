#include "figures_util.h"

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace vx::figures {

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double TaskCpuSeconds(int tid) {
  // schedstat: time on the CPU (ns), time waiting to run (ns), time slices.
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  // Stays 0 once the thread's file is gone, so a difference taken across its exit turns negative.
  unsigned long long onCpu = 0;
  in >> onCpu;
  return static_cast<double>(onCpu) / 1e9;
}

namespace {

// The sum of the values of the /proc status lines of thread TID named NAMES.
long TaskStatusSum(int tid, std::initializer_list<const char*> names) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
  long total = 0;
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    for (const char* name : names) {
      if (line.compare(0, colon, name) == 0) total += std::atol(line.c_str() + colon + 1);
    }
  }
  return total;
}

}  // namespace

long TaskContextSwitches(int tid) {
  return TaskStatusSum(tid, {"voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"});
}

long TaskVoluntarySwitches(int tid) { return TaskStatusSum(tid, {"voluntary_ctxt_switches"}); }

std::vector<int> TaskIds() {
  std::vector<int> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ids.push_back(std::atoi(entry->d_name));
    }
    closedir(dir);
  }
  // readdir promises no order, and idle_cpu's set_difference needs sorted input.
  std::sort(ids.begin(), ids.end());
  return ids;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For 11 values and P 50, ceil(5.5) is 6, hence index 5, the middle one; P 0 gives the minimum.
  const size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

std::string MachineLine() {
  std::string model = "unknown CPU";
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  unsigned long long kib = 0;
  meminfo >> key >> kib;
  std::ostringstream out;
  // Adding half a GiB rounds to nearest: 16,300,000 KiB prints 16, not 15.
  out << "nproc " << sysconf(_SC_NPROCESSORS_ONLN) << ", " << model << ", " << (kib + 512 * 1024) / (1024 * 1024)
      << " GiB";
  return out.str();
}

}  // namespace vx::figures
