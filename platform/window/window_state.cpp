/*
 * Keeps the process-wide table of windows, message queues and z-order, and turns changes to them
 * into wake bits on the owning thread's queue. Changes to windows and sent messages end in
 * UpdateSignalLocked, which recomputes a queue's bits from scratch and hands them to its
 * QueueSignal, where a mask decides whether the waiting thread wakes. Functions ending in Locked
 * expect the caller to hold State::lock; the kernel wait lock is taken inside it, on publishing. A
 * thread's queue is made by CurrentQueue and taken down by a thread-local owner, together with the
 * windows that belong to it.
 */
#include "window/window_state.h"

#include <algorithm>
#include <cctype>

#include "win32/api.h"
#include "kernel/thread_detach.h"
#include "window/display_notify.h"
#include "window/thread_end.h"

namespace vx::platform::window {

bool MessageFilter::MatchesWindow(HWND target) const {
  if (hwnd == nullptr) return true;
  if (hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return target == nullptr;
  return target == hwnd;
}

bool MessageFilter::MatchesMessage(UINT message) const {
  // Only the pair 0, 0 means no range; otherwise both ends are included, so first = last =
  // WM_TIMER lets through WM_TIMER alone.
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

void QueueSignal::Publish(DWORD bits) {
  std::lock_guard<std::mutex> lock(kernel::WaitLock());
  // Replaces the old bits instead of adding to them, so input that has been consumed stops
  // signalling. Waiters are woken only if a bit they asked for is set.
  bits_ = bits;
  if ((bits_ & mask_) != 0) WakeWaitersLocked();
}

void QueueSignal::SetMask(DWORD mask) {
  std::lock_guard<std::mutex> lock(kernel::WaitLock());
  mask_ = mask;
}

int Queue::BitIndex(DWORD bit) {
  switch (bit) {
    case QS_KEY: return 0;
    case QS_MOUSEMOVE: return 1;
    case QS_MOUSEBUTTON: return 2;
    // Every other bit shares slot 3 with QS_POSTMESSAGE. The slot order must stay that of kBits in
    // PostedBits.
    default: return 3;
  }
}

void Queue::PushPosted(const QueuedMessage& entry) {
  posted.push_back(entry);
  ++postedByBit_[BitIndex(entry.wakeBit)];
}

void Queue::ErasePosted(std::deque<QueuedMessage>::iterator at) {
  // The count is lowered first because erasing ends the life of the entry that holds the wake bit.
  --postedByBit_[BitIndex(at->wakeBit)];
  posted.erase(at);
}

void Queue::ErasePostedFor(HWND hwnd) {
  for (auto it = posted.begin(); it != posted.end();) {
    if (it->msg.hwnd == hwnd) {
      --postedByBit_[BitIndex(it->wakeBit)];
      it = posted.erase(it);
    } else {
      ++it;
    }
  }
}

void Queue::ClearPosted() {
  posted.clear();
  for (auto& count : postedByBit_) count = 0;
}

// Reads the counters that the push and erase calls keep in step with the list: two QS_KEY entries
// and one QS_POSTMESSAGE entry give counts 2, 0, 0, 1 and so QS_KEY | QS_POSTMESSAGE.
DWORD Queue::PostedBits() const {
  static const DWORD kBits[4] = {QS_KEY, QS_MOUSEMOVE, QS_MOUSEBUTTON, QS_POSTMESSAGE};
  DWORD bits = 0;
  for (int i = 0; i < 4; ++i) {
    if (postedByBit_[i] != 0) bits |= kBits[i];
  }
  return bits;
}

State& GetState() {
  static State* state = new State;
  return *state;
}

namespace {

// Tears the thread's queue down when the thread ends.
class QueueOwner {
 public:
  ~QueueOwner() { TearDown(); }

  // Runs from EndThreadQueue or from the destructor, whichever comes first; the later call finds
  // no queue and does nothing.
  void TearDown() {
    if (!queue_) return;
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.lock);
    Queue& queue = *queue_;
    queue.alive = false;
    state.queues.erase(queue.threadId);
    // Senders in other threads may be waiting for these messages, so each is answered with 0 and
    // its queue signalled.
    for (auto& sent : queue.incoming) CompleteSentLocked(*sent, 0);
    queue.incoming.clear();
    // Collected first because ForgetWindowLocked erases from state.windows, which would break a
    // loop over that map. The shared pointers also keep each Window alive until its removal is
    // finished.
    std::vector<std::shared_ptr<Window>> owned;
    for (auto& entry : state.windows) {
      if (entry.second->queue == queue_) owned.push_back(entry.second);
    }
    for (auto& window : owned) ForgetWindowLocked(*window);
    queue.ClearPosted();
    queue.timers.clear();
    queue_.reset();
  }

  std::shared_ptr<Queue>& get() { return queue_; }

 private:
  std::shared_ptr<Queue> queue_;
};

thread_local QueueOwner t_queue;

}  // namespace

void EndThreadQueue() { t_queue.TearDown(); }

std::shared_ptr<Queue> CurrentQueue() {
  std::shared_ptr<Queue>& queue = t_queue.get();
  if (!queue) {
    auto made = std::make_shared<Queue>(GetCurrentThreadId());
    State& state = GetState();
    {
      std::lock_guard<std::mutex> lock(state.lock);
      state.queues[made->threadId] = made;
    }
    queue = std::move(made);
    // After the queue's own thread-local owner, so that at the thread's end the
    // thread-end callbacks run before the queue and its windows go.
    kernel::RunThreadDetachAtThreadEnd();
  }
  return queue;
}

HWND HandleFromValue(uint32_t value) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(value)); }

uintptr_t ValueOfHandle(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }

// The end of b is tested before each comparison, so b is not read past its terminator. "Button"
// against "BUTTONS" passes six characters and then fails because b[6] is 'S'.
bool EqualNoCase(const std::string& a, const char* b) {
  std::size_t n = a.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (b[i] == '\0') return false;
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return b[n] == '\0';
}

// Win32 passes an atom in place of a name pointer as a value of at most 16 bits, for example
// 0xC000. A null pointer counts as an atom here too.
bool IsAtomName(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

std::shared_ptr<Window> LookupLocked(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  auto& windows = GetState().windows;
  auto it = windows.find(ValueOfHandle(hwnd));
  return it == windows.end() ? nullptr : it->second;
}

std::shared_ptr<Queue> QueueOfThreadLocked(DWORD threadId) {
  auto& queues = GetState().queues;
  auto it = queues.find(threadId);
  return it == queues.end() ? nullptr : it->second;
}

// Sent messages, replies and a pending quit are reported whatever the filter says; posted
// messages, timers and paints must match it. Timers are compared with the clock at this moment
// only, so one that falls due later shows up at the next call.
void UpdateSignalLocked(Queue& queue) {
  const MessageFilter& filter = queue.waitFilter;
  DWORD bits = 0;
  if (!queue.incoming.empty()) bits |= QS_SENDMESSAGE;
  if (queue.replyReady) bits |= kReplyReady;
  if (queue.quitPending) bits |= QS_POSTMESSAGE;
  // Without a filter the counters are enough; with one, each posted message has to be looked at.
  if (filter.hwnd == nullptr && filter.first == 0 && filter.last == 0) {
    bits |= queue.PostedBits();
  } else {
    for (const auto& entry : queue.posted) {
      if (filter.Matches(entry.msg.hwnd, entry.msg.message)) bits |= entry.wakeBit;
    }
  }
  if (filter.MatchesMessage(WM_TIMER)) {
    const Clock::time_point now = Clock::now();
    for (const auto& timer : queue.timers) {
      if (timer.due <= now && filter.MatchesWindow(timer.hwnd)) {
        bits |= QS_TIMER;
        break;
      }
    }
  }
  if (filter.MatchesMessage(WM_PAINT)) {
    for (const auto& entry : GetState().windows) {
      const Window& window = *entry.second;
      if (window.queue.get() == &queue && window.invalid && window.visible() &&
          filter.MatchesWindow(window.handle)) {
        bits |= QS_PAINT;
        break;
      }
    }
  }
  queue.signal->Publish(bits);
}

void CompleteSentLocked(SentMessage& sent, LRESULT result) {
  // The first result stands, so a message already answered keeps its reply when its window or
  // queue is torn down.
  if (sent.done) return;
  sent.result = result;
  sent.done = true;
  if (sent.sender) {
    sent.sender->replyReady = true;
    UpdateSignalLocked(*sent.sender);
  }
}

namespace {

// Rectangles that only touch do not intersect: 0..10 and 10..20 give left = right = 10. On failure
// out is left untouched.
bool Intersect(const RECT& a, const RECT& b, RECT* out) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return false;
  if (out != nullptr) *out = r;
  return true;
}

}  // namespace

void InvalidateLocked(Window& window, const RECT* rect, bool erase) {
  if (!window.visible() || window.destroying) return;
  const RECT client{0, 0, window.width(), window.height()};
  RECT area;
  if (!Intersect(client, rect != nullptr ? *rect : client, &area)) return;
  if (window.invalid) {
    // The region is one bounding box, so 0,0,10,10 plus 50,50,60,60 becomes 0,0,60,60.
    window.update = RECT{std::min(window.update.left, area.left), std::min(window.update.top, area.top),
                         std::max(window.update.right, area.right), std::max(window.update.bottom, area.bottom)};
  } else {
    window.update = area;
    window.invalid = true;
  }
  if (erase) window.erase = true;
  UpdateSignalLocked(*window.queue);
}

void InvalidateUncoveredLocked(const RECT& screenRect, const Window* except) {
  for (auto& entry : GetState().windows) {
    Window& window = *entry.second;
    if (&window == except || !window.visible()) continue;
    RECT overlap;
    if (!Intersect(window.rect, screenRect, &overlap)) continue;
    // From screen to client coordinates: an overlap starting at x = 150 in a window whose left is
    // 100 starts at 50.
    RECT local{overlap.left - window.rect.left, overlap.top - window.rect.top, overlap.right - window.rect.left,
               overlap.bottom - window.rect.top};
    InvalidateLocked(window, &local, true);
  }
}

void RaiseLocked(const Window& window) {
  if (window.visible()) display::NotifyWindowsChanged();
  auto& z = GetState().zOrder;
  // Removing the handle first lets the same code place new and already listed windows. With T
  // topmost, raising A in [A, B, T] gives [B, A, T].
  z.erase(std::remove(z.begin(), z.end(), window.handle), z.end());
  if ((window.exStyle & WS_EX_TOPMOST) != 0) {
    z.push_back(window.handle);
    return;
  }
  // Above every other non-topmost window, below the first topmost one.
  auto it = std::find_if(z.begin(), z.end(), [](HWND other) {
    auto w = LookupLocked(other);
    return w && (w->exStyle & WS_EX_TOPMOST) != 0;
  });
  z.insert(it, window.handle);
}

// Empties the queue of what concerns the window, answering pending sends with 0. The window itself
// stays in State::windows and zOrder until ForgetWindowLocked removes it.
void PurgeWindowLocked(Window& window) {
  Queue& queue = *window.queue;
  queue.ErasePostedFor(window.handle);
  auto& timers = queue.timers;
  timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == window.handle; }),
               timers.end());
  auto& incoming = queue.incoming;
  for (auto it = incoming.begin(); it != incoming.end();) {
    if ((*it)->hwnd == window.handle) {
      CompleteSentLocked(**it, 0);
      it = incoming.erase(it);
    } else {
      ++it;
    }
  }
  window.invalid = false;
  UpdateSignalLocked(queue);
}

void ForgetWindowLocked(Window& window) {
  State& state = GetState();
  if (window.visible()) {
    InvalidateUncoveredLocked(window.rect, &window);
    display::NotifyWindowsChanged();
  }
  PurgeWindowLocked(window);
  state.zOrder.erase(std::remove(state.zOrder.begin(), state.zOrder.end(), window.handle), state.zOrder.end());
  if (window.windowClass) --window.windowClass->windows;
  // This may drop the last reference, so a caller that uses the window afterwards must hold its
  // own shared pointer.
  state.windows.erase(ValueOfHandle(window.handle));
}

void SetVisibleLocked(Window& window, bool visible) {
  if (window.visible() == visible) return;
  display::NotifyWindowsChanged();
  if (visible) {
    // The style changes before the call because InvalidateLocked ignores windows that are not
    // visible.
    window.style |= WS_VISIBLE;
    InvalidateLocked(window, nullptr, true);
  } else {
    window.style &= ~static_cast<DWORD>(WS_VISIBLE);
    window.invalid = false;
    InvalidateUncoveredLocked(window.rect, &window);
    // The hidden window's own queue may still show QS_PAINT for it, and the call above only
    // updates queues of the windows it invalidates.
    UpdateSignalLocked(*window.queue);
  }
}

void SetRectLocked(Window& window, const RECT& rect) {
  if (window.rect.left == rect.left && window.rect.top == rect.top && window.rect.right == rect.right &&
      window.rect.bottom == rect.bottom)
    return;
  const RECT old = window.rect;
  window.rect = rect;
  if (!window.visible()) return;
  display::NotifyWindowsChanged();
  InvalidateUncoveredLocked(old, &window);
  // Frameless windows of CS_HREDRAW | CS_VREDRAW classes and moved windows alike
  // are repainted whole.
  window.invalid = false;
  InvalidateLocked(window, nullptr, true);
}

// Copies the pointer under the lock and calls it unlocked, since the procedure may itself come
// back to functions that take this non-recursive mutex. The caller must not hold the lock and must
// keep the window alive for the whole call. A window without a procedure yields 0.
LRESULT CallProcedure(const Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC procedure;
  {
    std::lock_guard<std::mutex> lock(GetState().lock);
    procedure = window.procedure;
  }
  return procedure != nullptr ? procedure(window.handle, message, wParam, lParam) : 0;
}

}  // namespace vx::platform::window
