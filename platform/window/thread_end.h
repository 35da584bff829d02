// For the kernel's thread start routine: ends the calling thread's message
// queue now. Its windows vanish (without messages, as the thread is gone),
// sends waiting on them return 0, its timers and posted messages go. Calling it
// after the thread procedure returns and before the thread object is signalled
// makes IsWindow false for the thread's windows by the time a wait for the
// thread returns, as in Win32. Without the call the same happens a little later,
// when the thread's thread-local storage is destroyed. Idempotent.
#pragma once

namespace vx::platform::window {

void EndThreadQueue();

}  // namespace vx::platform::window
