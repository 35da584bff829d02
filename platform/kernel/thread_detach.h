// The thread-end side of platform/thread_detach.h.
#pragma once

namespace vx::platform::kernel {

// Runs the thread-end callbacks on the calling thread; once per thread.
void RunThreadDetach();
// Makes the calling thread run them when its thread-local storage goes, unless
// they ran before. Thread-local objects made before this call are still there
// then.
void RunThreadDetachAtThreadEnd();

}  // namespace vx::platform::kernel
