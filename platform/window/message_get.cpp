// GetMessageA, PeekMessageA, DispatchMessageA, TranslateMessage and
// MsgWaitForMultipleObjects.
//
// Retrieval order, as Win32 documents it: messages sent by other threads are
// handled first (never returned), then posted messages and input in order,
// then WM_QUIT once nothing is posted, then WM_PAINT for an invalid visible
// window, then WM_TIMER for a due timer. WM_PAINT stays until the window is
// validated; WM_TIMER is made when due, at most one per timer at a time.
#include <algorithm>

#include "kernel/handle_table.h"
#include "win32/api.h"
#include "window/window_state.h"

namespace vx::platform::window {
namespace {

bool TakePostedLocked(Queue& queue, const MessageFilter& filter, bool remove, MSG* out) {
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!filter.Matches(it->msg.hwnd, it->msg.message)) continue;
    *out = it->msg;
    if (remove) queue.ErasePosted(it);
    return true;
  }
  return false;
}

bool TakeQuitLocked(Queue& queue, bool remove, MSG* out) {
  if (!queue.quitPending) return false;
  *out = MSG{};
  out->message = WM_QUIT;
  out->wParam = static_cast<WPARAM>(queue.quitCode);
  out->time = GetTickCount();
  if (remove) queue.quitPending = false;
  return true;
}

bool TakePaintLocked(Queue& queue, const MessageFilter& filter, MSG* out) {
  if (!filter.MatchesMessage(WM_PAINT)) return false;
  for (HWND hwnd : GetState().zOrder) {
    std::shared_ptr<Window> window = LookupLocked(hwnd);
    if (!window || window->queue.get() != &queue || !window->invalid || !window->visible() ||
        !filter.MatchesWindow(hwnd))
      continue;
    *out = MSG{};
    out->hwnd = hwnd;
    out->message = WM_PAINT;
    out->time = GetTickCount();
    return true;
  }
  return false;
}

bool TakeTimerLocked(Queue& queue, const MessageFilter& filter, bool remove, MSG* out) {
  if (!filter.MatchesMessage(WM_TIMER)) return false;
  const Clock::time_point now = Clock::now();
  Timer* earliest = nullptr;
  for (auto& timer : queue.timers) {
    if (timer.due > now || !filter.MatchesWindow(timer.hwnd)) continue;
    if (earliest == nullptr || timer.due < earliest->due) earliest = &timer;
  }
  if (earliest == nullptr) return false;
  *out = MSG{};
  out->hwnd = earliest->hwnd;
  out->message = WM_TIMER;
  out->wParam = earliest->id;
  out->lParam = reinterpret_cast<LPARAM>(earliest->procedure);
  out->time = GetTickCount();
  if (remove) {
    // Keep the cadence; ticks missed while the thread was busy are merged.
    const auto interval = std::chrono::milliseconds(earliest->interval);
    earliest->due += interval;
    if (earliest->due <= now) earliest->due = now + interval;
  }
  return true;
}

bool NextMessageLocked(Queue& queue, const MessageFilter& filter, bool remove, MSG* out) {
  bool found = TakePostedLocked(queue, filter, remove, out) || TakeQuitLocked(queue, remove, out) ||
               TakePaintLocked(queue, filter, out) || TakeTimerLocked(queue, filter, remove, out);
  UpdateSignalLocked(queue);
  return found;
}

// A window filter must name a window of the calling thread (or be null or -1).
bool FilterIsValid(const Queue& queue, HWND hwnd) {
  if (hwnd == nullptr || hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return true;
  std::lock_guard<std::mutex> lock(GetState().lock);
  std::shared_ptr<Window> window = LookupLocked(hwnd);
  return window && window->queue.get() == &queue;
}

bool Peek(Queue& queue, const MessageFilter& filter, bool remove, MSG* out) {
  DeliverSentMessages(queue);
  std::lock_guard<std::mutex> lock(GetState().lock);
  return NextMessageLocked(queue, filter, remove, out);
}

}  // namespace

}  // namespace vx::platform::window

using namespace vx::platform::window;

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  std::shared_ptr<Queue> queue = CurrentQueue();
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!FilterIsValid(*queue, hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  const MessageFilter filter{hWnd, wMsgFilterMin, wMsgFilterMax};
  for (;;) {
    if (Peek(*queue, filter, true, lpMsg)) return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    WaitForQueueInput(*queue, {}, false, INFINITE, QS_ALLINPUT, filter);
  }
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  std::shared_ptr<Queue> queue = CurrentQueue();
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!FilterIsValid(*queue, hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const MessageFilter filter{hWnd, wMsgFilterMin, wMsgFilterMax};
  return Peek(*queue, filter, (wRemoveMsg & PM_REMOVE) != 0, lpMsg) ? TRUE : FALSE;
}

BOOL WINAPI TranslateMessage(const MSG*) {
  // Injected input posts WM_CHAR itself; nothing to translate.
  return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (lpMsg == nullptr) return 0;
  std::shared_ptr<Queue> queue = CurrentQueue();
  std::shared_ptr<Window> window;
  TIMERPROC timerProcedure = nullptr;
  {
    std::lock_guard<std::mutex> lock(GetState().lock);
    window = LookupLocked(lpMsg->hwnd);
    if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
      // Only the procedure of a live timer is called, never an arbitrary lParam.
      for (const auto& timer : queue->timers) {
        if (timer.hwnd == lpMsg->hwnd && timer.id == lpMsg->wParam &&
            reinterpret_cast<LPARAM>(timer.procedure) == lpMsg->lParam) {
          timerProcedure = timer.procedure;
        }
      }
      if (timerProcedure == nullptr) return 0;
    }
  }
  if (timerProcedure != nullptr) {
    timerProcedure(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
    return 0;
  }
  if (lpMsg->hwnd == nullptr) return 0;
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (window->queue != queue) {
    // A window procedure runs on its own thread only.
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return CallProcedure(*window, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                       DWORD dwWakeMask) {
  if (nCount > MAXIMUM_WAIT_OBJECTS - 1 || (nCount > 0 && pHandles == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<vx::platform::kernel::Waitable>> objects;
  objects.reserve(nCount + 1);
  for (DWORD i = 0; i < nCount; ++i) {
    auto object = vx::platform::kernel::LookupHandle(pHandles[i]);
    if (!object || object->kind() == vx::platform::kernel::ObjectKind::File) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::static_pointer_cast<vx::platform::kernel::Waitable>(object));
  }
  std::shared_ptr<Queue> queue = CurrentQueue();
  return WaitForQueueInput(*queue, std::move(objects), fWaitAll != FALSE, dwMilliseconds,
                           dwWakeMask & QS_ALLINPUT, MessageFilter{});
}
