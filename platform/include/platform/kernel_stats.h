// Counters of the platform's kernel objects, for tests that prove nothing is
// left behind.
#pragma once

#include <cstddef>

namespace vx::platform {

struct KernelStats {
  std::size_t openEvents = 0;   // event handles open
  std::size_t openThreads = 0;  // thread handles open
  std::size_t openFiles = 0;    // device handles open
  std::size_t liveThreads = 0;  // threads from _beginthreadex that have not ended
  std::size_t outstandingRequests = 0;  // I/O requests submitted and not yet completed
};

KernelStats GetKernelStats();

}  // namespace vx::platform
