// PostMessageA, PostThreadMessageA, PostQuitMessage: posting from any thread.
#include "window/message_post.h"

#include "win32/api.h"

namespace vx::platform::window {
namespace {

// Taken while the window state lock is held (PostToQueueLocked reads the cursor), so code holding
// this one must not take the state lock.
std::mutex g_cursorLock;
POINT g_cursor{0, 0};

// The caller holds the state lock. A full queue refuses the new message and keeps the old ones.
// Time and pointer position are those of posting, not of retrieval.
bool PostToQueueLocked(Queue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD wakeBit) {
  if (queue.posted.size() >= kPostedMessageLimit) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  QueuedMessage entry;
  entry.msg.hwnd = hwnd;
  entry.msg.message = message;
  entry.msg.wParam = wParam;
  entry.msg.lParam = lParam;
  entry.msg.time = GetTickCount();
  entry.msg.pt = CursorPosition();
  entry.wakeBit = wakeBit;
  queue.PushPosted(entry);
  UpdateSignalLocked(queue);
  return true;
}

}  // namespace

POINT CursorPosition() {
  std::lock_guard<std::mutex> lock(g_cursorLock);
  return g_cursor;
}

void SetCursorPosition(POINT screen) {
  std::lock_guard<std::mutex> lock(g_cursorLock);
  g_cursor = screen;
}

bool PostToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD wakeBit) {
  // Declared before the lock guard, so it is destroyed after it, once the lock is released;
  // swapping the two lines would undo that.
  kernel::DeferredWakes wakeAfterUnlock;  // the owner thread wakes to a free lock
  std::lock_guard<std::mutex> lock(GetState().lock);
  std::shared_ptr<Window> target = LookupLocked(hwnd);
  if (!target || target->destroying) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return PostToQueueLocked(*target->queue, hwnd, message, wParam, lParam, wakeBit);
}

}  // namespace vx::platform::window

using namespace vx::platform::window;

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // A null window posts a thread message to the calling thread.
  if (hWnd == nullptr) return PostThreadMessageA(GetCurrentThreadId(), Msg, wParam, lParam);
  return PostToWindow(hWnd, Msg, wParam, lParam, QS_POSTMESSAGE) ? TRUE : FALSE;
}

BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // Called for its effect on the calling thread's queue, ahead of the lookup below. For another
  // thread without a queue the post fails with ERROR_INVALID_THREAD_ID.
  if (idThread == GetCurrentThreadId()) CurrentQueue();
  std::lock_guard<std::mutex> lock(GetState().lock);
  std::shared_ptr<Queue> queue = QueueOfThreadLocked(idThread);
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return PostToQueueLocked(*queue, nullptr, Msg, wParam, lParam, QS_POSTMESSAGE) ? TRUE : FALSE;
}

// Sets a flag instead of queueing a message, so the posted message limit does not apply and
// retrieval can hold WM_QUIT back until no posted message matches. A second call before that
// replaces the exit code and still yields one WM_QUIT.
void WINAPI PostQuitMessage(int nExitCode) {
  std::shared_ptr<Queue> queue = CurrentQueue();
  std::lock_guard<std::mutex> lock(GetState().lock);
  queue->quitPending = true;
  queue->quitCode = nExitCode;
  UpdateSignalLocked(*queue);
}
