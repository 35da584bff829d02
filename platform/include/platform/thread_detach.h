// Thread-end notifications for the modules of a process, as a Windows DLL gets
// them in its entry point with DLL_THREAD_DETACH.
//
// A callback runs on the ending thread, after the thread's own code is done
// and while its windows still exist; then the platform takes them away, with
// no message to their procedures. Threads that get it: every thread started
// with _beginthreadex, when its procedure returns; any other thread that had a
// message queue, when its thread-local storage goes.
#pragma once

namespace vx::platform {

using ThreadDetachCallback = void (*)();

// Adds CALLBACK (a callback added twice runs once). False when it cannot be added.
bool AddThreadDetachCallback(ThreadDetachCallback callback);
// Removes CALLBACK. When this returns, no call of it is running or starts; so
// it must not be called from inside a thread-end callback.
void RemoveThreadDetachCallback(ThreadDetachCallback callback);

}  // namespace vx::platform
