// The state of every window, window class and message queue of the process.
//
// One lock (State::lock) guards all of it. Window procedures, GDI calls and
// waits are made with the lock released. A queue's wake-up signal is a kernel
// waitable, so MsgWaitForMultipleObjects waits for it together with handles;
// its bits are guarded by the kernel's wait lock, always taken after ours.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/waitable.h"
#include "win32/api.h"
#include "win32/types.h"

namespace vx::platform::window {

using Clock = std::chrono::steady_clock;

// Private wake bit: a cross-thread send made by the queue's thread has its reply.
constexpr DWORD kReplyReady = 0x80000000u;

// Win32 limit on the posted messages one queue holds.
constexpr std::size_t kPostedMessageLimit = 10000;

struct Queue;

struct WindowClass {
  std::string name;
  HINSTANCE instance = nullptr;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC procedure = nullptr;
  HBRUSH background = nullptr;
  int windows = 0;  // windows of this class that exist
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> windowClass;
  std::shared_ptr<Queue> queue;  // of the thread that created it
  WNDPROC procedure = nullptr;
  HINSTANCE instance = nullptr;
  std::string title;
  DWORD style = 0;  // WS_VISIBLE is the visibility
  DWORD exStyle = 0;
  RECT rect{};        // screen coordinates; frameless, so also the client area
  RECT normalRect{};  // the rectangle to restore after SW_SHOWMAXIMIZED
  bool maximized = false;
  LONG_PTR userData = 0;
  bool destroying = false;
  // Update region as a bounding rectangle in client coordinates.
  bool invalid = false;
  RECT update{};
  bool erase = false;

  bool visible() const { return (style & WS_VISIBLE) != 0; }
  LONG width() const { return rect.right - rect.left; }
  LONG height() const { return rect.bottom - rect.top; }
};

struct Timer {
  HWND hwnd = nullptr;  // null: a thread timer
  UINT_PTR id = 0;
  DWORD interval = 0;
  TIMERPROC procedure = nullptr;
  Clock::time_point due;
};

struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::shared_ptr<Queue> sender;
  LRESULT result = 0;
  bool done = false;
};

struct QueuedMessage {
  MSG msg{};
  DWORD wakeBit = QS_POSTMESSAGE;  // QS_KEY / QS_MOUSE... for injected input
};

// Which messages a Get/Peek/wait looks at.
struct MessageFilter {
  HWND hwnd = nullptr;  // null: any; (HWND)-1: thread messages only
  UINT first = 0;
  UINT last = 0;  // 0, 0: every message

  bool MatchesWindow(HWND target) const;
  bool MatchesMessage(UINT message) const;
  bool Matches(HWND target, UINT message) const { return MatchesWindow(target) && MatchesMessage(message); }
};

// Waitable side of a queue: signalled while the queue holds input of the
// kinds its thread is waiting for.
class QueueSignal : public kernel::Waitable {
 public:
  QueueSignal() : Waitable(kernel::ObjectKind::Event) {}
  bool SignalledLocked() const override { return (bits_ & mask_) != 0; }
  // Both take the kernel wait lock.
  void Publish(DWORD bits);
  void SetMask(DWORD mask);

 private:
  DWORD bits_ = 0;  // guarded by kernel::WaitLock()
  DWORD mask_ = 0;  // guarded by kernel::WaitLock()
};

struct Queue {
  explicit Queue(DWORD thread) : threadId(thread), signal(std::make_shared<QueueSignal>()) {}

  const DWORD threadId;
  bool alive = true;
  std::deque<QueuedMessage> posted;  // change only through the calls below
  std::deque<std::shared_ptr<SentMessage>> incoming;  // sent by other threads
  // Sent messages whose window procedures are running on this thread, innermost
  // last: what InSendMessage and ReplyMessage look at.
  std::vector<std::shared_ptr<SentMessage>> handling;
  bool quitPending = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  bool replyReady = false;
  MessageFilter waitFilter;  // what the thread waits for while it waits
  const std::shared_ptr<QueueSignal> signal;

  void PushPosted(const QueuedMessage& entry);
  void ErasePosted(std::deque<QueuedMessage>::iterator at);
  // Removes the posted messages for HWND.
  void ErasePostedFor(HWND hwnd);
  void ClearPosted();
  // The wake bits of all posted messages, without looking at each.
  DWORD PostedBits() const;

 private:
  // Posted messages per wake bit (QS_KEY, QS_MOUSEMOVE, QS_MOUSEBUTTON, QS_POSTMESSAGE).
  std::size_t postedByBit_[4] = {0, 0, 0, 0};
  static int BitIndex(DWORD bit);
};

struct State {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<HWND> zOrder;  // bottom to top; topmost windows above the others
  std::vector<std::shared_ptr<WindowClass>> classes;
  std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
  uint32_t nextHandle = 0x00010010;
  ATOM nextAtom = 0xC000;
  UINT_PTR nextThreadTimerId = 0x7F01;
};

// The process's window state; never destroyed, so that threads ending during
// process exit still find it.
State& GetState();

// The calling thread's queue, made on first use and torn down when the thread
// ends: its windows vanish and messages sent to them return 0.
std::shared_ptr<Queue> CurrentQueue();

// ---- with GetState().lock held -------------------------------------------------
std::shared_ptr<Window> LookupLocked(HWND hwnd);
std::shared_ptr<Queue> QueueOfThreadLocked(DWORD threadId);
// Recomputes the queue's wake bits after any change to it or its windows.
void UpdateSignalLocked(Queue& queue);
void CompleteSentLocked(SentMessage& sent, LRESULT result);
// Invalidates RECT (client coordinates; null = whole client) of a visible window.
void InvalidateLocked(Window& window, const RECT* rect, bool erase);
// Invalidates the visible windows that overlap SCREENRECT (what a hidden or
// moved window uncovered).
void InvalidateUncoveredLocked(const RECT& screenRect, const Window* except);
// Puts the window at the top of its band (topmost or not) of the z-order.
void RaiseLocked(const Window& window);
// Removes a window and everything queued for it; its timers go too.
void PurgeWindowLocked(Window& window);
void ForgetWindowLocked(Window& window);
// Makes visible (or hides) and invalidates what changes on screen.
void SetVisibleLocked(Window& window, bool visible);
void SetRectLocked(Window& window, const RECT& rect);

// ---- without the lock ----------------------------------------------------------
LRESULT CallProcedure(const Window& window, UINT message, WPARAM wParam, LPARAM lParam);
// Handles every message other threads have sent to QUEUE's windows.
void DeliverSentMessages(Queue& queue);
// Waits until QUEUE (the caller's) holds input of MASK matching FILTER, or one of
// OBJECTS is signalled, or MILLISECONDS pass. Due timers count as QS_TIMER
// input. Returns WAIT_OBJECT_0 + i for OBJECTS[i], WAIT_OBJECT_0 + count for
// queue input, or WAIT_TIMEOUT.
DWORD WaitForQueueInput(Queue& queue, std::vector<std::shared_ptr<kernel::Waitable>> objects, bool waitAll,
                        DWORD milliseconds, DWORD mask, const MessageFilter& filter);

HWND HandleFromValue(uint32_t value);
uintptr_t ValueOfHandle(HWND hwnd);
bool EqualNoCase(const std::string& a, const char* b);
bool IsAtomName(LPCSTR name);

// Runs FN(window) under GetState().lock, or fails with ERROR_INVALID_WINDOW_HANDLE.
template <class Result, class Fn>
Result WithWindow(HWND hwnd, Result failure, Fn fn) {
  std::lock_guard<std::mutex> lock(GetState().lock);
  std::shared_ptr<Window> window = LookupLocked(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return failure;
  }
  return fn(*window);
}

}  // namespace vx::platform::window
