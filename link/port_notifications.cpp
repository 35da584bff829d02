// The windows registered on a port, and the delivery of each frame to them.
#include <memory>

#include "link/comm_notification.h"
#include "link/port.h"
#include "link/scoped_lock.h"

BOOL CPort::AddNotification(HWND window, UINT message, DWORD flags) {
  // Made before the lock is taken; freed again when it is not needed.
  auto added = std::make_unique<CommNotification>(CommNotification{window, message, flags});
  ScopedLock held(lock);
  for (int i = 0; i < notifications.GetSize(); ++i) {
    auto* record = static_cast<CommNotification*>(notifications[i]);
    if (record->window == window && record->message == message) {
      record->flags |= flags;
      return FALSE;
    }
  }
  notifications.Add(added.get());
  added.release();
  return TRUE;
}

void CPort::RemoveNotifications(HWND window) {
  ScopedLock held(lock);
  for (int i = 0; i < notifications.GetSize();) {
    auto* record = static_cast<CommNotification*>(notifications[i]);
    if (record->window == window) {
      notifications.RemoveAt(i);
      delete record;
    } else {
      ++i;
    }
  }
}

BOOL CPort::Dispatch(const BYTE* frame, DWORD length) {
  int touch = 0;
  DWORD packed = 0;
  if (DecodeTouchReport(frame, &touch, &packed)) {
    DeliverReport(touch, packed);
  } else {
    DeliverPacket(frame, length);
  }
  return TRUE;
}

namespace {

// A failed post is repeated once at once; then the message is lost.
void PostTwice(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!PostMessageA(window, message, wParam, lParam)) PostMessageA(window, message, wParam, lParam);
}

}  // namespace

void CPort::DeliverReport(int touch, DWORD packed) {
  const WPARAM key = Key();
  const LPARAM position = static_cast<LPARAM>(packed);
  // Posting never waits for the receiver, so it is done with the lock held.
  ScopedLock held(lock);
  for (int i = 0; i < notifications.GetSize(); ++i) {
    const auto* record = static_cast<const CommNotification*>(notifications[i]);
    if (!IsWindow(record->window)) continue;
    if ((record->flags & (NOTIFY_REPORT | NOTIFY_TOUCHING | NOTIFY_RELEASED)) == 0) continue;
    if ((record->flags & NOTIFY_TOUCHING) && touch == 1) PostTwice(record->window, record->message, key, position);
    if ((record->flags & NOTIFY_RELEASED) && touch == 0) PostTwice(record->window, record->message, key, position);
    if (record->flags & NOTIFY_REPORT) {
      PostTwice(record->window, record->message, static_cast<WPARAM>(touch), position);
    }
  }
}

void CPort::DeliverPacket(const BYTE* frame, DWORD length) {
  // Sent synchronously with the lock released, so a handler may register or
  // unregister on this port; the count is re-read after every send.
  for (int i = 0;; ++i) {
    HWND window = nullptr;
    UINT message = 0;
    {
      ScopedLock held(lock);
      if (i >= notifications.GetSize()) return;
      const auto* record = static_cast<const CommNotification*>(notifications[i]);
      if (!IsWindow(record->window) || (record->flags & NOTIFY_PACKET) == 0) continue;
      window = record->window;
      message = record->message;
    }
    // Announced, so that a stop on the receiving thread knows that this reader
    // waits for it (CPort::StopReader).
    readerSend = (static_cast<uint64_t>(++sendSerial) << 32) | GetWindowThreadProcessId(window, nullptr);
    SendMessageA(window, message, static_cast<WPARAM>(length), reinterpret_cast<LPARAM>(frame));
    readerSend = 0;
  }
}
