// Waiting for queue input, with timers: the wait is cut short at the next
// timer's due time, so a thread blocked in GetMessageA wakes exactly when a
// WM_TIMER becomes due, without polling.
#include <algorithm>

#include "window/window_state.h"

namespace vx::platform::window {
namespace {

// With the lock held: the earliest due time of a timer FILTER lets through.
bool NextTimerDueLocked(const Queue& queue, const MessageFilter& filter, Clock::time_point* due) {
  if (!filter.MatchesMessage(WM_TIMER)) return false;
  bool any = false;
  for (const auto& timer : queue.timers) {
    if (!filter.MatchesWindow(timer.hwnd)) continue;
    if (!any || timer.due < *due) *due = timer.due;
    any = true;
  }
  return any;
}

DWORD MillisecondsUntil(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return 0;
  // Rounded up, so that the wait ends at or after WHEN.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
  return static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
}

}  // namespace

DWORD WaitForQueueInput(Queue& queue, std::vector<std::shared_ptr<kernel::Waitable>> objects, bool waitAll,
                        DWORD milliseconds, DWORD mask, const MessageFilter& filter) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + std::chrono::milliseconds(milliseconds == INFINITE ? 0 : milliseconds);
  objects.push_back(queue.signal);
  State& state = GetState();
  for (;;) {
    Clock::time_point timerDue{};
    bool timer = false;
    {
      std::lock_guard<std::mutex> lock(state.lock);
      queue.waitFilter = filter;
      queue.signal->SetMask(mask);
      UpdateSignalLocked(queue);
      if ((mask & QS_TIMER) != 0) timer = NextTimerDueLocked(queue, filter, &timerDue);
    }
    const Clock::time_point now = Clock::now();
    DWORD slice = milliseconds == INFINITE ? INFINITE : MillisecondsUntil(deadline, now);
    if (timer) slice = std::min(slice, MillisecondsUntil(timerDue, now));
    DWORD result = kernel::WaitForObjects(objects, waitAll, slice);
    // The queue is the last object, so a wait for any reports input as
    // WAIT_OBJECT_0 + the number of handles.
    if (result != WAIT_TIMEOUT) return result;
    if (milliseconds != INFINITE && Clock::now() >= deadline) return WAIT_TIMEOUT;
  }
}

}  // namespace vx::platform::window
