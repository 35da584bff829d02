// Injected keyboard and mouse input, posted as input to the window's thread.
#include "platform/input.h"

#include <atomic>

#include "win32/api.h"
#include "window/message_post.h"

namespace vx::platform {
namespace {

using window::PostToWindow;

// Buttons held, as MK_ flags, across all windows like a real mouse.
std::atomic<WPARAM> g_buttons{0};

LPARAM PackPoint(int x, int y) {
  return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y))));
}

// Remembers the pointer's screen position for the pt of later messages.
bool TrackPointer(HWND hwnd, int x, int y) {
  RECT rect;
  if (!GetWindowRect(hwnd, &rect)) return false;
  window::SetCursorPosition(POINT{rect.left + x, rect.top + y});
  return true;
}

}  // namespace

bool InjectChar(HWND hwnd, unsigned char ch) { return PostToWindow(hwnd, WM_CHAR, ch, 1, QS_KEY); }

bool InjectKey(HWND hwnd, UINT virtualKey) {
  return InjectKeyEvent(hwnd, virtualKey, true) && InjectKeyEvent(hwnd, virtualKey, false);
}

bool InjectKeyEvent(HWND hwnd, UINT virtualKey, bool down) {
  // lParam: repeat count 1; the release also has the previous-state and
  // transition bits set.
  if (down) return PostToWindow(hwnd, WM_KEYDOWN, virtualKey, 1, QS_KEY);
  return PostToWindow(hwnd, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u), QS_KEY);
}

bool InjectMouseButton(HWND hwnd, UINT message, int x, int y) {
  WPARAM flag;
  bool down;
  switch (message) {
    case WM_LBUTTONDOWN: flag = MK_LBUTTON; down = true; break;
    case WM_LBUTTONUP: flag = MK_LBUTTON; down = false; break;
    case WM_RBUTTONDOWN: flag = MK_RBUTTON; down = true; break;
    case WM_RBUTTONUP: flag = MK_RBUTTON; down = false; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
  }
  if (!TrackPointer(hwnd, x, y)) return false;
  const WPARAM held = down ? (g_buttons.fetch_or(flag) | flag) : (g_buttons.fetch_and(~flag) & ~flag);
  return PostToWindow(hwnd, message, held, PackPoint(x, y), QS_MOUSEBUTTON);
}

bool InjectMouseMove(HWND hwnd, int x, int y) {
  if (!TrackPointer(hwnd, x, y)) return false;
  return PostToWindow(hwnd, WM_MOUSEMOVE, g_buttons.load(), PackPoint(x, y), QS_MOUSEMOVE);
}

}  // namespace vx::platform
