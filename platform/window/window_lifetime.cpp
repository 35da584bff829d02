// CreateWindowExA, DestroyWindow and DefWindowProcA.
#include "platform/screen.h"
#include "win32/api.h"
#include "window/window_classes.h"

namespace vx::platform::window {
namespace {

// CW_USEDEFAULT: overlapped windows get a cascade-free default of three
// quarters of the screen at (0, 0); popup and child windows get 0, as in Win32.
RECT InitialRect(DWORD style, int x, int y, int width, int height) {
  const bool overlapped = (style & (WS_POPUP | WS_CHILD)) == 0;
  const SIZE screen = GetScreenSize();
  if (x == CW_USEDEFAULT) x = y = 0;
  if (y == CW_USEDEFAULT) y = 0;
  if (width == CW_USEDEFAULT) {
    width = overlapped ? screen.cx * 3 / 4 : 0;
    height = overlapped ? screen.cy * 3 / 4 : 0;
  }
  if (height == CW_USEDEFAULT) height = overlapped ? screen.cy * 3 / 4 : 0;
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  return RECT{x, y, x + width, y + height};
}

std::shared_ptr<Window> MakeWindowLocked(const std::shared_ptr<WindowClass>& windowClass,
                                         const std::shared_ptr<Queue>& queue, DWORD exStyle, LPCSTR title,
                                         DWORD style, const RECT& rect, HINSTANCE instance) {
  State& state = GetState();
  auto window = std::make_shared<Window>();
  // Handles are never reused; the range outlives any test or tool run.
  do {
    window->handle = HandleFromValue(state.nextHandle);
    state.nextHandle += 4;
    if (state.nextHandle < 0x00010010) state.nextHandle = 0x00010010;
  } while (state.windows.count(ValueOfHandle(window->handle)) != 0);
  window->windowClass = windowClass;
  window->queue = queue;
  window->procedure = windowClass->procedure;
  window->instance = instance;
  window->title = title != nullptr ? title : "";
  window->style = style & ~static_cast<DWORD>(WS_VISIBLE);
  window->exStyle = exStyle;
  window->rect = rect;
  window->normalRect = rect;
  ++windowClass->windows;
  state.windows[ValueOfHandle(window->handle)] = window;
  RaiseLocked(*window);
  return window;
}

void Forget(const std::shared_ptr<Window>& window) {
  std::lock_guard<std::mutex> lock(GetState().lock);
  if (LookupLocked(window->handle) == window) ForgetWindowLocked(*window);
}

}  // namespace

}  // namespace vx::platform::window

using namespace vx::platform::window;

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  std::shared_ptr<Queue> queue = CurrentQueue();
  const RECT rect = InitialRect(dwStyle, X, Y, nWidth, nHeight);
  std::shared_ptr<Window> window;
  {
    std::lock_guard<std::mutex> lock(GetState().lock);
    std::shared_ptr<WindowClass> windowClass = FindClassLocked(lpClassName, hInstance, true);
    if (!windowClass) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // A parent must exist; the window is still kept like a top-level one
    // (nothing here positions or clips by parent).
    if (hWndParent != nullptr && !LookupLocked(hWndParent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    window = MakeWindowLocked(windowClass, queue, dwExStyle, lpWindowName, dwStyle, rect, hInstance);
  }

  CREATESTRUCTA create{};
  create.lpCreateParams = lpParam;
  create.hInstance = hInstance;
  create.hMenu = hMenu;
  create.hwndParent = hWndParent;
  create.cy = static_cast<int>(window->height());
  create.cx = static_cast<int>(window->width());
  create.y = static_cast<int>(rect.top);
  create.x = static_cast<int>(rect.left);
  create.style = static_cast<LONG>(dwStyle);
  create.lpszName = lpWindowName;
  create.lpszClass = lpClassName;
  create.dwExStyle = dwExStyle;
  const HWND hwnd = window->handle;
  const LPARAM createParam = reinterpret_cast<LPARAM>(&create);

  if (CallProcedure(*window, WM_NCCREATE, 0, createParam) == FALSE) {
    Forget(window);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The proposed client area, asked for between WM_NCCREATE and WM_CREATE as on
  // Win32. Windows here have no frame, so the answer changes nothing.
  RECT proposed = rect;
  CallProcedure(*window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
  if (CallProcedure(*window, WM_CREATE, 0, createParam) == -1) {
    // Creation refused: the window is destroyed with the usual messages.
    DestroyWindow(hwnd);
    Forget(window);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(GetState().lock);
    if (LookupLocked(hwnd) != window) return nullptr;  // destroyed inside WM_CREATE
    if ((dwStyle & WS_VISIBLE) != 0) SetVisibleLocked(*window, true);
  }
  return hwnd;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  std::shared_ptr<Window> window;
  {
    std::lock_guard<std::mutex> lock(GetState().lock);
    window = LookupLocked(hWnd);
    if (!window) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (window->queue->threadId != GetCurrentThreadId()) {
      // Only the thread that made a window destroys it.
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A second DestroyWindow from inside WM_DESTROY has nothing left to do.
    if (window->destroying) return TRUE;
    SetVisibleLocked(*window, false);
    window->destroying = true;
    PurgeWindowLocked(*window);
  }
  CallProcedure(*window, WM_DESTROY, 0, 0);
  CallProcedure(*window, WM_NCDESTROY, 0, 0);
  std::lock_guard<std::mutex> lock(GetState().lock);
  // Whatever WM_DESTROY queued or started goes with the window.
  if (LookupLocked(hWnd) == window) ForgetWindowLocked(*window);
  return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (Msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_PAINT: {
      // Validates the window, so an unhandled WM_PAINT does not come back.
      PAINTSTRUCT paint;
      if (BeginPaint(hWnd, &paint) != nullptr) EndPaint(hWnd, &paint);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH background = nullptr;
      {
        std::lock_guard<std::mutex> lock(GetState().lock);
        std::shared_ptr<Window> window = LookupLocked(hWnd);
        if (window && window->windowClass) background = window->windowClass->background;
      }
      RECT client;
      if (background == nullptr || wParam == 0 || !GetClientRect(hWnd, &client)) return 0;
      FillRect(reinterpret_cast<HDC>(wParam), &client, background);
      return 1;
    }
    default:
      return 0;
  }
}
