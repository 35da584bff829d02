// SetTimer and KillTimer. Timers live in the owner thread's queue; WM_TIMER is
// made from them when due (see message_get.cpp).
#include <algorithm>

#include "win32/api.h"
#include "window/window_state.h"

using namespace vx::platform::window;

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  std::shared_ptr<Queue> self = CurrentQueue();
  const DWORD interval = std::clamp<UINT>(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.lock);
  if (hWnd != nullptr) {
    std::shared_ptr<Window> window = LookupLocked(hWnd);
    if (!window || window->destroying) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // A thread sets timers on its own windows only.
    if (window->queue != self) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  auto& timers = self->timers;
  auto existing = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) {
    return t.hwnd == hWnd && t.id == nIDEvent && (hWnd != nullptr || nIDEvent != 0);
  });
  Timer* timer;
  if (existing != timers.end()) {
    timer = &*existing;  // same timer again: new interval, counted from now
  } else {
    Timer made;
    made.hwnd = hWnd;
    // A thread timer gets an identifier of its own; a window timer keeps the caller's.
    made.id = hWnd != nullptr ? nIDEvent : state.nextThreadTimerId++;
    timers.push_back(made);
    timer = &timers.back();
  }
  timer->interval = interval;
  timer->procedure = lpTimerFunc;
  timer->due = Clock::now() + std::chrono::milliseconds(interval);
  UpdateSignalLocked(*self);
  // Non-zero on success, also for a window timer of identifier 0.
  return timer->id != 0 ? timer->id : 1;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.lock);
  std::shared_ptr<Queue> queue;
  if (hWnd != nullptr) {
    std::shared_ptr<Window> window = LookupLocked(hWnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    queue = window->queue;
  } else {
    queue = QueueOfThreadLocked(GetCurrentThreadId());
  }
  if (queue) {
    auto& timers = queue->timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    if (it != timers.end()) {
      timers.erase(it);
      UpdateSignalLocked(*queue);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_TIMER_HANDLE);
  return FALSE;
}
