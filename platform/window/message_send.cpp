// SendMessageA and the delivery of messages sent from other threads.
//
// A send to a window of the calling thread calls its procedure directly. A send
// across threads queues a SentMessage for the owner and waits for its reply;
// while it waits, the sender handles messages sent to its own windows, so two
// threads sending to each other do not deadlock. The reply is also given (as 0)
// when the target window is destroyed or its thread ends first.
#include "win32/api.h"
#include "window/window_state.h"

namespace vx::platform::window {

void DeliverSentMessages(Queue& queue) {
  State& state = GetState();
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    std::shared_ptr<Window> target;
    {
      std::lock_guard<std::mutex> lock(state.lock);
      if (queue.incoming.empty()) return;
      sent = queue.incoming.front();
      queue.incoming.pop_front();
      UpdateSignalLocked(queue);
      target = LookupLocked(sent->hwnd);
      if (!target || target->queue.get() != &queue) {
        CompleteSentLocked(*sent, 0);
        continue;
      }
      queue.handling.push_back(sent);
    }
    LRESULT result = CallProcedure(*target, sent->message, sent->wParam, sent->lParam);
    std::lock_guard<std::mutex> lock(state.lock);
    queue.handling.pop_back();
    // A no-op when the procedure already replied with ReplyMessage.
    CompleteSentLocked(*sent, result);
  }
}

namespace {

LRESULT SendAcrossThreads(const std::shared_ptr<Queue>& self, HWND hwnd, UINT message, WPARAM wParam,
                          LPARAM lParam) {
  State& state = GetState();
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = self;
  {
    std::lock_guard<std::mutex> lock(state.lock);
    std::shared_ptr<Window> target = LookupLocked(hwnd);
    if (!target || !target->queue->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    target->queue->incoming.push_back(sent);
    UpdateSignalLocked(*target->queue);
  }
  const MessageFilter anything;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(state.lock);
      if (sent->done) {
        sent->sender.reset();
        return sent->result;
      }
      // Cleared before looking for work, so a reply arriving from now on wakes the wait.
      self->replyReady = false;
      UpdateSignalLocked(*self);
    }
    DeliverSentMessages(*self);
    WaitForQueueInput(*self, {}, false, INFINITE, QS_SENDMESSAGE | kReplyReady, anything);
  }
}

}  // namespace

}  // namespace vx::platform::window

using namespace vx::platform::window;

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Queue> self = CurrentQueue();
  std::shared_ptr<Window> target;
  {
    std::lock_guard<std::mutex> lock(GetState().lock);
    target = LookupLocked(hWnd);
  }
  if (!target) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (target->queue == self) return CallProcedure(*target, Msg, wParam, lParam);
  return SendAcrossThreads(self, hWnd, Msg, wParam, lParam);
}
