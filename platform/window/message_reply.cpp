// InSendMessage and ReplyMessage: a window procedure handling a message sent
// from another thread can release the sender before it returns, so that it may
// wait for that thread (for instance to stop it) without both waiting forever.
#include "win32/api.h"
#include "window/window_state.h"

using namespace vx::platform::window;

BOOL WINAPI InSendMessage(void) {
  std::shared_ptr<Queue> self = CurrentQueue();
  std::lock_guard<std::mutex> lock(GetState().lock);
  return self->handling.empty() ? FALSE : TRUE;
}

// Nonzero while a message sent from another thread is being handled, as Win32
// documents; only the first reply reaches the sender.
BOOL WINAPI ReplyMessage(LRESULT lResult) {
  std::shared_ptr<Queue> self = CurrentQueue();
  std::lock_guard<std::mutex> lock(GetState().lock);
  if (self->handling.empty()) return FALSE;
  CompleteSentLocked(*self->handling.back(), lResult);
  return TRUE;
}
