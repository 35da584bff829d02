#include "kernel/thread_detach.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "platform/thread_detach.h"

namespace vx::platform::kernel {
namespace {

// Callbacks run under the shared lock, so ending threads do not wait for each
// other; a removal takes it alone and so waits for the calls under way.
std::shared_mutex g_lock;
std::vector<ThreadDetachCallback> g_callbacks;

thread_local bool t_detached = false;

struct DetachAtThreadEnd {
  ~DetachAtThreadEnd() { RunThreadDetach(); }
};
thread_local DetachAtThreadEnd t_detachAtEnd;

}  // namespace

void RunThreadDetach() {
  if (t_detached) return;
  t_detached = true;
  std::shared_lock<std::shared_mutex> lock(g_lock);
  for (ThreadDetachCallback callback : g_callbacks) callback();
}

void RunThreadDetachAtThreadEnd() {
  // The first use on a thread constructs the object and queues its destructor.
  static_cast<void>(&t_detachAtEnd);
}

}  // namespace vx::platform::kernel

namespace vx::platform {

bool AddThreadDetachCallback(ThreadDetachCallback callback) {
  if (callback == nullptr) return false;
  std::unique_lock<std::shared_mutex> lock(kernel::g_lock);
  auto& callbacks = kernel::g_callbacks;
  if (std::find(callbacks.begin(), callbacks.end(), callback) != callbacks.end()) return true;
  try {
    callbacks.push_back(callback);
  } catch (...) {
    return false;
  }
  return true;
}

void RemoveThreadDetachCallback(ThreadDetachCallback callback) {
  std::unique_lock<std::shared_mutex> lock(kernel::g_lock);
  auto& callbacks = kernel::g_callbacks;
  callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), callback), callbacks.end());
}

}  // namespace vx::platform
