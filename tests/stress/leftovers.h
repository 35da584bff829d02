// What a stress run may leave behind: kernel objects of the platform (events,
// thread handles, device handles, running threads, I/O requests) and heap bytes.
#pragma once

#include <malloc.h>

#include <chrono>
#include <cstddef>
#include <thread>

#include "platform/kernel_stats.h"
#include "support/wait_until.h"

namespace vx::stress {

inline bool SameKernelCounts(const vx::platform::KernelStats& a, const vx::platform::KernelStats& b) {
  return a.openEvents == b.openEvents && a.openThreads == b.openThreads && a.openFiles == b.openFiles &&
         a.liveThreads == b.liveThreads && a.outstandingRequests == b.outstandingRequests;
}

// A reader thread reports that it is done a moment before it has ended: give
// the counts up to two seconds to come back to EXPECTED.
inline vx::platform::KernelStats KernelStatsSettledAt(const vx::platform::KernelStats& expected) {
  auto stats = vx::platform::GetKernelStats();
  vx::testing::WaitUntil(
      [&] {
        stats = vx::platform::GetKernelStats();
        return SameKernelCounts(stats, expected);
      },
      2000);
  return stats;
}

// Bytes in use on the C heap. Under the address sanitizer the heap is its own
// (this reads 0 there, and its leak check at exit counts the bytes instead).
inline std::size_t HeapBytesInUse() { return mallinfo2().uordblks; }

}  // namespace vx::stress

#define EXPECT_NO_KERNEL_LEFTOVERS(before)                                  \
  do {                                                                      \
    const auto after_ = vx::stress::KernelStatsSettledAt(before);               \
    EXPECT_EQ(after_.openEvents, (before).openEvents);                      \
    EXPECT_EQ(after_.openThreads, (before).openThreads);                    \
    EXPECT_EQ(after_.openFiles, (before).openFiles);                        \
    EXPECT_EQ(after_.liveThreads, (before).liveThreads);                    \
    EXPECT_EQ(after_.outstandingRequests, (before).outstandingRequests);    \
  } while (0)
