// The 25-point calibration window: a 5 x 5 grid of targets, measured raw one
// at a time as in the 4-point window, then fitted into the calibration frame
// and stored as the record's 25-point correction.
//
// The run's state is the module's own, shared by every 25-point window.
#include "Vantrix.h"
#include "driver/library_objects.h"
#include "screen/calibration_run.h"
#include "screen/calibration_store.h"
#include "screen/driver_panel_store.h"
#include "screen/mouse_mode_window.h"
#include "screen/screen_tool.h"
#include "screen/tool_drawing.h"
#include "screen/tool_window_messages.h"

namespace screen {
namespace {

MouseModeWindow g_mouseMode;
GridState g_run;

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  for (int k = 0; k < kGridTargets; ++k) {
    const POINT p = TargetPosition(GridTarget(k), client, 2048.0);
    DrawDiagonalCross(dc, p.x, p.y, CrossColour(k, g_run.pointIndex));
  }
  DrawPrompt(dc, client);
  EndPaint(window, &ps);
}

void Tick(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  client.right -= client.left;
  client.left = 0;
  const int target = g_run.pointIndex >= 0 && g_run.pointIndex < kGridTargets ? g_run.pointIndex : 0;
  const POINT p = TargetPosition(GridTarget(target), client, 2048.0);
  BlinkTick(window, FieldsOf(g_run), p.x, p.y);
}

void Report(HWND window, WPARAM touching, LPARAM packed) {
  const RunFields run = FieldsOf(g_run);
  if (touching != 0) {  // always measured raw
    AddTouchSample(run, LOWORD(packed), HIWORD(packed));
    return;
  }
  switch (EndTouch(run)) {
    case ReleaseOutcome::AllMeasured: {
      g_run.pointIndex = 0;
      ScreenTool* tool = ScreenTool::Of(window);
      DriverPanelStore store;
      g_run.resultOk = tool != nullptr ? StoreGridResult(tool->panel, g_run.sampleX, g_run.sampleY, store) : 0;
      PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    }
    case ReleaseOutcome::NextTarget:
      g_run.ringPhase = 0;
      InvalidateRect(window, nullptr, TRUE);
      break;
    case ReleaseOutcome::Discarded:
      break;
  }
  RestartTimeout(run);
}

LRESULT Close(HWND window, WPARAM wParam, LPARAM lParam) {
  KillTimer(window, kBlinkTimerId);
  g_run.ringPhase = 0;
  g_run.pointIndex = 0;
  g_run.sampleCount = g_run.sumX = g_run.sumY = 0;
  if (ScreenTool* tool = ScreenTool::Of(window)) {
    if (tool->port != nullptr) tool->DetachPort();
    if (tool->notifyWindow != nullptr &&
        !PostMessageA(tool->notifyWindow, tool->notifyMessage, g_run.resultOk, 0)) {
      Sleep(10);
      PostMessageA(tool->notifyWindow, tool->notifyMessage, g_run.resultOk, 0);
    }
    ScreenTool::Unlink(window);
    delete tool;  // closes the port, waits 100 ms, hands the port back
  }
  g_mouseMode.ShowIfHidden();
  return DefWindowProcA(window, WM_CLOSE, wParam, lParam);
}

LRESULT CALLBACK GridProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      g_mouseMode.HideIfVisible();
      g_run.resultOk = 0;
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_TIMER:
      if (wParam == kBlinkTimerId) Tick(window);
      return 0;
    case WM_TOOL_START: {
      ScreenTool* tool = ScreenTool::Of(window);
      if (tool != nullptr && tool->port != nullptr) StartRun(window, FieldsOf(g_run));
      return 0;
    }
    case WM_TOOL_ATTACH:
      if (ScreenTool* tool = ScreenTool::Of(window)) tool->AttachPort();
      return 0;
    case WM_TOOL_REPORT:
      Report(window, wParam, lParam);
      return 0;
    case WM_CHAR:
      if (wParam == 27) PostMessageA(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_RBUTTONDOWN:
      WIN9XBeep();
      return PostMessageA(window, WM_CLOSE, 0, 0);
    case WM_CLOSE:
      return Close(window, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace
}  // namespace screen

VANTRIX_API int VANTRIX_STDCALL Do25PtsCalibration(void* instance, const char* portName, int32_t device,
                                                   int32_t pnpPort, void* notifyWindow, uint32_t notifyMessage) {
  using namespace screen;
  AFX_MAINTAIN_STATE2 moduleState(&LibraryModuleState());
  const HINSTANCE module = static_cast<HINSTANCE>(instance);
  RegisterToolClass(module, kGridClass, GridProcedure);
  ScreenTool* tool = NewScreenTool(device, portName, pnpPort);
  if (tool == nullptr) return 1;
  if (tool->CreateToolWindow(kGridClass, module) == 0) {
    delete tool;  // gives the port back to the driver
    return 1;
  }
  tool->notifyWindow = static_cast<HWND>(notifyWindow);
  tool->notifyMessage = notifyMessage;
  tool->Start(kGridClass, module);
  PostMessageA(tool->window, WM_TOOL_START, 0, 0);
  return 1;
}
