/*
 * Takes a snapshot of the kernel layer's counts: open handles by kind, live threads and
 * outstanding requests. Each figure comes from a separate call, so they may belong to slightly
 * different moments.
 */
#include "platform/kernel_stats.h"

#include "kernel/file_object.h"
#include "kernel/handle_table.h"
#include "kernel/threads.h"

namespace vx::platform {

KernelStats GetKernelStats() {
  KernelStats stats;
  stats.openEvents = kernel::CountHandles(kernel::ObjectKind::Event);
  stats.openThreads = kernel::CountHandles(kernel::ObjectKind::Thread);
  stats.openFiles = kernel::CountHandles(kernel::ObjectKind::File);
  stats.liveThreads = kernel::LiveThreadCount();
  stats.outstandingRequests = kernel::OutstandingRequestCount();
  return stats;
}

}  // namespace vx::platform
