// The pivot test: a mark in the lower-right quarter of the screen; the
// quarter in which the user's press lands says by how many quarter turns the
// driver's rotation setting is off. No port, only mouse input.
#include <cstring>

#include "Vantrix.h"
#include "framework/export_fence.h"
#include "framework/module_state_scope.h"
#include "screen/mouse_mode_window.h"
#include "screen/screen_tool.h"
#include "screen/tool_classes.h"
#include "screen/tool_drawing.h"
#include "screen/tool_windows.h"
#include "screen/tool_window_messages.h"
#include "screen/whole_rotation.h"

namespace {

constexpr uint32_t kPivotTimeoutTicks = 30;

// One pivot test at a time; the ring phase carries over to the next one.
uint32_t g_ticks = 0;
UINT_PTR g_timerId = 1;
int g_ringPhase = 0;
MouseModeWindow g_mouseMode;

RECT WindowArea(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return r;
}

// The mark's centre: (1647, 400) of a 2048 x 2048 square with y upward.
POINT MarkCentre(const RECT& r) {
  const double w = r.right - r.left, h = r.bottom - r.top;
  return {r.left + Trunc(1647 * (w / 2048)), r.bottom - Trunc(400 * (h / 2048))};
}

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  const RECT r = WindowArea(window);
  const POINT m = MarkCentre(r);
  DrawDiagonalCross(dc, m.x, m.y, kYellow);
  DrawPrompt(dc, r);
  EndPaint(window, &ps);
}

void Tick(HWND window) {
  g_ticks += 1;
  {
    const ScopedWindowDc dc(window, ScopedWindowDc::Area::Client);
    const RECT r = WindowArea(window);
    const POINT m = MarkCentre(r);
    DrawRings(dc.get(), m.x, m.y, g_ringPhase);
    g_ringPhase = (g_ringPhase + 1) % 5;
    DrawTimeBar(dc.get(), r, g_ticks, kPivotTimeoutTicks);
  }
  if (g_ticks >= kPivotTimeoutTicks) PostMessageA(window, WM_CLOSE, 0, 0);
}

// Quarter turns to add for a press at (x, y): none at the mark's quarter.
uint32_t QuarterTurns(unsigned x, unsigned y) {
  const unsigned halfWidth = static_cast<unsigned>(GetSystemMetrics(SM_CXSCREEN)) / 2;
  const unsigned halfHeight = static_cast<unsigned>(GetSystemMetrics(SM_CYSCREEN)) / 2;
  const bool left = x < halfWidth, upper = y < halfHeight;
  if (left) return upper ? 2 : 3;
  return upper ? 1 : 0;
}

void Press(HWND window, LPARAM lParam) {
  const uint32_t turns = QuarterTurns(LOWORD(lParam), HIWORD(lParam));
  // A setting that could not be read whole is not corrected: a guess written
  // back would overwrite the driver's real value.
  uint32_t rotation = 0;
  if (ReadWholeRotation(rotation)) SetTouchRotation((rotation + turns) % 4);
  WIN9XBeep();
  PostMessageA(window, WM_CLOSE, 0, 0);
}

// The end of the test, from WM_CLOSE or from a window destroyed without it;
// a second time does nothing.
void End(HWND window) {
  KillTimer(window, g_timerId);
  g_mouseMode.ShowIfHidden();
}

LRESULT CALLBACK PivotProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TrackToolWindow(window, message);
  switch (message) {
    case WM_CREATE:
      g_ticks = 0;
      g_mouseMode.HideIfVisible();
      SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW);
      ShowWindow(window, SW_SHOWMAXIMIZED);
      g_timerId = SetTimer(window, g_timerId, kBlinkTimerPeriod, nullptr);
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_TIMER:
      if (wParam == g_timerId) Tick(window);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      Press(window, lParam);
      return 0;
    case WM_CLOSE:
      End(window);
      return DefWindowProcA(window, WM_CLOSE, wParam, lParam);
    case WM_DESTROY:
      End(window);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

// Always 1, as the other tools' exports.
VANTRIX_API int VANTRIX_STDCALL DoPivotTest(void* instance) {
  return Guarded(
      [&] {
        ModuleStateScope moduleState;
        const HINSTANCE module = static_cast<HINSTANCE>(instance);
        RegisterToolClass(module, kPivotTestClass, PivotProcedure);
        HWND window = CreateWindowExA(0, kPivotTestClass, nullptr, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, module, nullptr);
        if (window != nullptr) ShowWindow(window, SW_SHOWMAXIMIZED);
        return 1;
      },
      1);
}
