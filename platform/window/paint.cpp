// InvalidateRect, UpdateWindow, BeginPaint and EndPaint: each window keeps its
// update region as a bounding rectangle, plus whether it is to be erased.
#include <vector>

#include "win32/api.h"
#include "window/window_state.h"

using namespace vx::platform::window;

namespace {

// Invalidates every window of every thread (RECT in screen coordinates) and
// returns those now waiting to be erased.
std::vector<HWND> InvalidateAllLocked(const RECT* screenRect, bool erase) {
  std::vector<HWND> toErase;
  for (auto& entry : GetState().windows) {
    Window& window = *entry.second;
    if (screenRect == nullptr) {
      InvalidateLocked(window, nullptr, erase);
    } else {
      RECT local{screenRect->left - window.rect.left, screenRect->top - window.rect.top,
                 screenRect->right - window.rect.left, screenRect->bottom - window.rect.top};
      InvalidateLocked(window, &local, erase);
    }
    if (window.invalid && window.erase) toErase.push_back(window.handle);
  }
  return toErase;
}

// Erases a window's background at once, in its own thread through WM_ERASEBKGND,
// instead of at its next BeginPaint; a window that leaves the background
// unerased keeps the request for BeginPaint (fErase).
void EraseNow(HWND hwnd) {
  {
    std::lock_guard<std::mutex> lock(GetState().lock);
    std::shared_ptr<Window> window = LookupLocked(hwnd);
    if (!window || !window->erase) return;
    window->erase = false;
  }
  HDC dc = GetDC(hwnd);
  const bool erased = dc != nullptr && SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
  if (dc != nullptr) ReleaseDC(hwnd, dc);
  if (erased) return;
  std::lock_guard<std::mutex> lock(GetState().lock);
  std::shared_ptr<Window> window = LookupLocked(hwnd);
  if (window && window->invalid) window->erase = true;
}

}  // namespace

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  if (hWnd == nullptr) {
    // As on Win32, the backgrounds of all windows are erased before the call
    // returns; each window still gets its WM_PAINT.
    std::vector<HWND> toErase;
    {
      std::lock_guard<std::mutex> lock(GetState().lock);
      toErase = InvalidateAllLocked(lpRect, bErase != FALSE);
    }
    for (HWND hwnd : toErase) EraseNow(hwnd);
    return TRUE;
  }
  return WithWindow<BOOL>(hWnd, FALSE, [&](Window& window) -> BOOL {
    InvalidateLocked(window, lpRect, bErase != FALSE);
    return TRUE;
  });
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  enum class Need { Error, Nothing, Paint };
  const Need need = WithWindow<Need>(hWnd, Need::Error, [](Window& window) {
    return window.invalid && window.visible() ? Need::Paint : Need::Nothing;
  });
  if (need == Need::Error) return FALSE;
  if (need == Need::Paint) SendMessageA(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (lpPaint == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *lpPaint = PAINTSTRUCT{};
  bool erase;
  {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.lock);
    std::shared_ptr<Window> window = LookupLocked(hWnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // Validated here, so that a failing GetDC does not leave WM_PAINT coming back.
    if (window->invalid) lpPaint->rcPaint = window->update;
    erase = window->invalid && window->erase;
    window->invalid = false;
    window->erase = false;
    UpdateSignalLocked(*window->queue);
  }
  HDC dc = GetDC(hWnd);
  lpPaint->hdc = dc;
  // fErase tells the procedure that WM_ERASEBKGND left the background to it.
  if (erase) lpPaint->fErase = dc != nullptr && SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0
                                   ? FALSE
                                   : TRUE;
  return dc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (lpPaint == nullptr) return FALSE;
  if (lpPaint->hdc != nullptr) ReleaseDC(hWnd, lpPaint->hdc);
  return TRUE;
}
