// Device contexts: GetDC/GetWindowDC/ReleaseDC and the DC's text settings.
//
// Every GetDC returns a DC of its own, reset to the defaults (BLACK_PEN,
// WHITE_BRUSH, SYSTEM_FONT, black text on white, OPAQUE, TA_LEFT | TA_TOP, current
// position (0, 0)). ReleaseDC must name the window the DC was taken for (null for
// the screen); otherwise the DC is not released and 0 is returned.
#include <mutex>

#include "gdi/gdi_state.h"
#include "gdi/window_link.h"
#include "win32/api.h"

namespace vx::platform::gdi {
namespace {

HDC NewDc(HWND hwnd, bool wholeWindow) {
  WindowPlacement placement{};
  if (hwnd != nullptr && !QueryWindowPlacement(hwnd, &placement)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  GdiState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  Entry e{Kind::DeviceContext};
  e.dc.hwnd = hwnd;
  e.dc.wholeWindow = wholeWindow;
  e.dc.pen = state.stockHandles[BLACK_PEN];
  e.dc.brush = state.stockHandles[WHITE_BRUSH];
  e.dc.font = state.stockHandles[SYSTEM_FONT];
  const uint32_t handle = state.Insert(e);
  if (handle == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  for (uint32_t selected : {e.dc.pen, e.dc.brush, e.dc.font}) ++state.FindValue(selected)->selections;
  return ToHandle<HDC>(handle);
}

// Runs SET on HDC's state under the lock; FAILED when HDC is not a DC.
template <class T, class F>
T WithDc(HDC hdc, T failed, F set) {
  GdiState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  Entry* e = state.Find(hdc, Kind::DeviceContext);
  if (e == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failed;
  }
  return set(e->dc);
}

}  // namespace
}  // namespace vx::platform::gdi

using namespace vx::platform::gdi;

HDC WINAPI GetDC(HWND hWnd) { return NewDc(hWnd, false); }

HDC WINAPI GetWindowDC(HWND hWnd) { return NewDc(hWnd, true); }

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  GdiState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  Entry* e = state.Find(hDC, Kind::DeviceContext);
  if (e == nullptr || e->dc.hwnd != hWnd) return 0;
  const DeviceContext dc = e->dc;
  state.Erase(HandleValue(hDC));
  for (uint32_t selected : {dc.pen, dc.brush, dc.font}) state.Unselect(selected);
  return 1;
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  return WithDc(hdc, static_cast<UINT>(GDI_ERROR), [&](DeviceContext& dc) {
    const UINT previous = dc.textAlign;
    dc.textAlign = align;
    return previous;
  });
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, static_cast<COLORREF>(CLR_INVALID), [&](DeviceContext& dc) {
    const COLORREF previous = dc.textColor;
    dc.textColor = color & 0xFFFFFFu;
    return previous;
  });
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, static_cast<COLORREF>(CLR_INVALID), [&](DeviceContext& dc) {
    const COLORREF previous = dc.bkColor;
    dc.bkColor = color & 0xFFFFFFu;
    return previous;
  });
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  if (mode != OPAQUE && mode != TRANSPARENT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WithDc(hdc, 0, [&](DeviceContext& dc) {
    const int previous = dc.bkMode;
    dc.bkMode = mode;
    return previous;
  });
}
