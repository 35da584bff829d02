// InvalidateRect, UpdateWindow, BeginPaint and EndPaint: each window keeps its
// update region as a bounding rectangle, plus whether it is to be erased.
#include "win32/api.h"
#include "window/window_state.h"

using namespace vx::platform::window;

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.lock);
  if (hWnd == nullptr) {
    // Every window of every thread. The rectangle is in screen coordinates then.
    for (auto& entry : state.windows) {
      Window& window = *entry.second;
      if (lpRect == nullptr) {
        InvalidateLocked(window, nullptr, bErase != FALSE);
        continue;
      }
      RECT local{lpRect->left - window.rect.left, lpRect->top - window.rect.top, lpRect->right - window.rect.left,
                 lpRect->bottom - window.rect.top};
      InvalidateLocked(window, &local, bErase != FALSE);
    }
    return TRUE;
  }
  std::shared_ptr<Window> window = LookupLocked(hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  InvalidateLocked(*window, lpRect, bErase != FALSE);
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  bool paint;
  {
    std::lock_guard<std::mutex> lock(GetState().lock);
    std::shared_ptr<Window> window = LookupLocked(hWnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    paint = window->invalid && window->visible();
  }
  if (paint) SendMessageA(hWnd, WM_PAINT, 0, 0);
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
