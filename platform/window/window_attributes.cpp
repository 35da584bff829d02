// Window queries and changes: long values, visibility, position and z-order,
// rectangles, FindWindowA, owner thread, screen metrics.
//
// Windows have no frame: window and client rectangles cover the same pixels.
#include <unistd.h>

#include <algorithm>

#include "platform/screen.h"
#include "win32/api.h"
#include "window/display_notify.h"
#include "window/window_classes.h"

namespace vx::platform::window {
namespace {

// Reads or writes one long value; returns false for an unknown index.
bool AccessLong(Window& window, int index, const LONG_PTR* value, LONG_PTR* previous) {
  // The old value goes to PREVIOUS before anything is stored, so one path serves reading and
  // writing: a null VALUE only reads. Both callers come through WithWindow, and the branches call
  // Locked helpers, so the state lock must be held here.
  switch (index) {
    case GWLP_USERDATA:
      *previous = window.userData;
      if (value != nullptr) window.userData = *value;
      return true;
    // The 32 style bits are sign-extended on the way out: a style with WS_POPUP (0x80000000) comes
    // back as a negative LONG_PTR.
    case GWL_STYLE:
      *previous = static_cast<LONG>(window.style);
      if (value != nullptr) {
        const DWORD style = static_cast<DWORD>(*value);
        // SetVisibleLocked runs while window.style still holds the old WS_VISIBLE bit. Storing the
        // style first would make the window look already shown or hidden before the change is
        // handled.
        SetVisibleLocked(window, (style & WS_VISIBLE) != 0);
        window.style = style;
      }
      return true;
    case GWL_EXSTYLE:
      *previous = static_cast<LONG>(window.exStyle);
      if (value != nullptr) {
        window.exStyle = static_cast<DWORD>(*value);
        // Raised after the store, so that the new WS_EX_TOPMOST bit decides where the window lands
        // in the z-order.
        RaiseLocked(window);
      }
      return true;
    case GWLP_WNDPROC:
      *previous = reinterpret_cast<LONG_PTR>(window.procedure);
      if (value != nullptr) {
        // A null procedure is refused before the store, so the window keeps the one it has.
        if (*value == 0) return false;
        window.procedure = reinterpret_cast<WNDPROC>(*value);
      }
      return true;
    default:
      return false;
  }
}

// Passes no value, so AccessLong cannot change the window. The result 0 may be a stored 0 or a
// failure.
LONG_PTR GetLongValue(HWND hwnd, int index) {
  return WithWindow<LONG_PTR>(hwnd, 0, [&](Window& window) -> LONG_PTR {
    LONG_PTR previous = 0;
    if (!AccessLong(window, index, nullptr, &previous)) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    return previous;
  });
}

LONG_PTR SetLongValue(HWND hwnd, int index, LONG_PTR value) {
  return WithWindow<LONG_PTR>(hwnd, 0, [&](Window& window) -> LONG_PTR {
    LONG_PTR previous = 0;
    if (!AccessLong(window, index, &value, &previous)) {
      // For GWLP_WNDPROC AccessLong fails only on a null procedure, so the value is at fault
      // there; for other indexes the index itself is unknown.
      SetLastError(index == GWLP_WNDPROC ? ERROR_INVALID_PARAMETER : ERROR_INVALID_INDEX);
      return 0;
    }
    // As in Win32 the last error is left alone: a caller that needs to tell a
    // previous 0 from failure clears it first.
    return previous;
  });
}

// Right and bottom are exclusive: a 1024 by 768 screen gives {0, 0, 1024, 768}. The size is read
// at each call.
RECT ScreenRect() {
  const SIZE screen = GetScreenSize();
  return RECT{0, 0, screen.cx, screen.cy};
}

// Places WINDOW in the z-order as SetWindowPos's INSERTAFTER asks.
void ReorderLocked(Window& window, HWND insertAfter) {
  // zOrder runs from bottom to top: begin() is the lowest window and the back is the topmost. The
  // erasing and inserting below depends on this direction, as do FindWindowA and
  // VisibleWindowsBottomToTop.
  State& state = GetState();
  if (window.visible()) display::NotifyWindowsChanged();
  // These two values only change the topmost bit here. They name no window, so the lookup further
  // down finds nothing and RaiseLocked does the move, using the bit just set.
  if (insertAfter == HWND_TOPMOST) {
    window.exStyle |= WS_EX_TOPMOST;
  } else if (insertAfter == HWND_NOTOPMOST) {
    window.exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
  }
  auto& z = state.zOrder;
  // Handled before the lookup, which would find no window for HWND_BOTTOM and raise this one
  // instead. The bottom window also loses its topmost bit, as it now lies under the ordinary ones.
  if (insertAfter == HWND_BOTTOM) {
    window.exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    z.erase(std::remove(z.begin(), z.end(), window.handle), z.end());
    z.insert(z.begin(), window.handle);
    return;
  }
  std::shared_ptr<Window> after = LookupLocked(insertAfter);
  // Reached for HWND_TOP, for the two topmost values, for a window that is gone and for a window
  // placed after itself; each of them means a plain raise.
  if (!after || after.get() == &window) {
    RaiseLocked(window);
    return;
  }
  // Just below AFTER, taking on its band.
  window.exStyle = (window.exStyle & ~static_cast<DWORD>(WS_EX_TOPMOST)) | (after->exStyle & WS_EX_TOPMOST);
  // Erased before the search, because erasing shifts the positions. With handles 10, 20, 30 from
  // bottom to top, placing 10 after 30 leaves 20, 30 and then inserts before 30, giving 20, 10,
  // 30.
  z.erase(std::remove(z.begin(), z.end(), window.handle), z.end());
  z.insert(std::find(z.begin(), z.end(), insertAfter), window.handle);
}

}  // namespace

}  // namespace vx::platform::window

using namespace vx::platform::window;

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) { return static_cast<LONG>(GetLongValue(hWnd, nIndex)); }

// The LONG is sign-extended to LONG_PTR. For the style indexes this is harmless, since AccessLong
// cuts the value back to a DWORD: 0x80000000 is stored as 0x80000000.
LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
  return static_cast<LONG>(SetLongValue(hWnd, nIndex, dwNewLong));
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) { return GetLongValue(hWnd, nIndex); }

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  return SetLongValue(hWnd, nIndex, dwNewLong);
}

// A window being destroyed still counts while WM_DESTROY and WM_NCDESTROY run, since it leaves the
// table only in ForgetWindowLocked.
BOOL WINAPI IsWindow(HWND hWnd) {
  if (hWnd == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(GetState().lock);
  return LookupLocked(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  if (hWnd == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(GetState().lock);
  std::shared_ptr<Window> window = LookupLocked(hWnd);
  return window && window->visible() ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  if (nCmdShow < SW_HIDE || nCmdShow > SW_FORCEMINIMIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithWindow<BOOL>(hWnd, FALSE, [&](Window& window) -> BOOL {
    // The result is the earlier visibility, not success: showing a hidden window returns FALSE.
    const BOOL wasVisible = window.visible() ? TRUE : FALSE;
    switch (nCmdShow) {
      case SW_HIDE:
        // The maximized flag and rectangle stay, so a later SW_SHOW brings a maximised window back
        // maximised.
        SetVisibleLocked(window, false);
        break;
      case SW_SHOWMAXIMIZED:
        // Maximised: the whole screen.
        if (!window.maximized) window.normalRect = window.rect;
        // The normal rectangle is saved only on the first maximising. A window at {10, 10, 210,
        // 110} maximised twice still restores to that place; saving again would record the screen
        // rectangle.
        window.maximized = true;
        SetVisibleLocked(window, true);
        SetRectLocked(window, ScreenRect());
        break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
        // A window that is not maximised keeps its present rectangle, since normalRect may be
        // older than its last move.
        if (window.maximized) {
          window.maximized = false;
          SetRectLocked(window, window.normalRect);
        }
        SetVisibleLocked(window, true);
        break;
      default:
        // Showing in any other way (there is no minimised state) just shows.
        SetVisibleLocked(window, true);
        break;
    }
    return wasVisible;
  });
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  return WithWindow<BOOL>(hWnd, FALSE, [&](Window& window) -> BOOL {
    if ((uFlags & SWP_NOZORDER) == 0) ReorderLocked(window, hWndInsertAfter);
    RECT rect = window.rect;
    if ((uFlags & SWP_NOMOVE) == 0) {
      // Moving keeps the size: {10, 20, 110, 70} moved to (0, 0) becomes {0, 0, 100, 50}.
      rect = RECT{X, Y, X + (rect.right - rect.left), Y + (rect.bottom - rect.top)};
    }
    // Follows the move, so the new size is measured from the new corner. Negative sizes count as
    // 0, which keeps right and bottom from falling below left and top.
    if ((uFlags & SWP_NOSIZE) == 0) {
      rect.right = rect.left + std::max(cx, 0);
      rect.bottom = rect.top + std::max(cy, 0);
    }
    // An explicit move or resize ends the maximised state, so a later SW_RESTORE does not jump
    // back to normalRect.
    if ((uFlags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) window.maximized = false;
    if ((uFlags & SWP_SHOWWINDOW) != 0) SetVisibleLocked(window, true);
    // Applied last, so hiding wins when both flags are given.
    if ((uFlags & SWP_HIDEWINDOW) != 0) SetVisibleLocked(window, false);
    SetRectLocked(window, rect);
    // A new z-order can uncover pixels that other windows hid, so the whole window is repainted,
    // background included, once its visibility and rectangle are final.
    if ((uFlags & SWP_NOZORDER) == 0 && window.visible()) InvalidateLocked(window, nullptr, true);
    return TRUE;
  });
}

namespace {

// GetClientRect and GetWindowRect: the client rectangle in client coordinates,
// or the window rectangle in screen coordinates.
BOOL CopyWindowRect(HWND hwnd, LPRECT out, bool client) {
  if (out == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A window at {100, 50, 400, 250} gives {0, 0, 300, 200} as its client rectangle and its own
  // rectangle unchanged otherwise.
  return WithWindow<BOOL>(hwnd, FALSE, [&](Window& window) -> BOOL {
    *out = client ? RECT{0, 0, window.width(), window.height()} : window.rect;
    return TRUE;
  });
}

}  // namespace

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) { return CopyWindowRect(hWnd, lpRect, true); }

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) { return CopyWindowRect(hWnd, lpRect, false); }

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.lock);
  // Top of the z-order first, as Win32 searches.
  for (auto it = state.zOrder.rbegin(); it != state.zOrder.rend(); ++it) {
    std::shared_ptr<Window> window = LookupLocked(*it);
    // A window already in DestroyWindow is passed over, although its handle can still be looked
    // up.
    if (!window || window->destroying) continue;
    if (lpClassName != nullptr) {
      const WindowClass& windowClass = *window->windowClass;
      // An atom is a small number in a pointer's place and must not be read as text. The
      // comparison uses the window's own class, so a class registered by any module can match.
      bool match = IsAtomName(lpClassName)
                       ? windowClass.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(lpClassName))
                       : EqualNoCase(windowClass.name, lpClassName);
      if (!match) continue;
    }
    // The whole title must match, in any letter case; a null name accepts every title.
    if (lpWindowName != nullptr && !EqualNoCase(window->title, lpWindowName)) continue;
    return window->handle;
  }
  return nullptr;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  return WithWindow<DWORD>(hWnd, 0, [&](Window& window) -> DWORD {
    // Windows exist only inside this process, so its own id is the answer. The output stays
    // untouched when the window is not found.
    if (lpdwProcessId != nullptr) *lpdwProcessId = static_cast<DWORD>(::getpid());
    return window.queue->threadId;
  });
}

// Metrics other than the screen size report 0, without setting an error.
int WINAPI GetSystemMetrics(int nIndex) {
  const SIZE screen = vx::platform::GetScreenSize();
  switch (nIndex) {
    case SM_CXSCREEN:
      return static_cast<int>(screen.cx);
    case SM_CYSCREEN:
      return static_cast<int>(screen.cy);
    default:
      return 0;
  }
}
