// The 4-point calibration window: four corner targets, each measured by a
// touch of at least 50 reports; the four averages become the record's
// fourPointCorners.
#include <new>

#include "Vantrix.h"
#include "driver/library_objects.h"
#include "screen/calibration_mapping.h"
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

FourPointState* StateOf(ScreenTool* tool) { return tool != nullptr ? tool->data<FourPointState>() : nullptr; }

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (FourPointState* s = StateOf(ScreenTool::Of(window))) {
    RECT client;
    GetClientRect(window, &client);
    for (int k = 0; k < kCornerTargets; ++k) {
      const POINT p = TargetPosition(CornerTarget(k), client, 2047.0);
      DrawDiagonalCross(dc, p.x, p.y, CrossColour(k, s->pointIndex));
    }
    DrawPrompt(dc, client);
  }
  EndPaint(window, &ps);
}

void Tick(HWND window) {
  FourPointState* s = StateOf(ScreenTool::Of(window));
  if (s == nullptr) return;
  RECT frame;
  GetWindowRect(window, &frame);
  frame.right -= frame.left;  // ring positions count from the screen's left edge
  frame.left = 0;
  const int target = s->pointIndex < kCornerTargets ? s->pointIndex : kCornerTargets - 1;
  const POINT p = TargetPosition(CornerTarget(target), frame, 2048.0);
  BlinkTick(window, FieldsOf(*s), p.x, p.y);
}

void Report(HWND window, WPARAM touching, LPARAM packed) {
  ScreenTool* tool = ScreenTool::Of(window);
  FourPointState* s = StateOf(tool);
  if (s == nullptr) return;
  const RunFields run = FieldsOf(*s);
  if (touching != 0) {
    PanelPoint p{LOWORD(packed), HIWORD(packed)};
    if ((tool->panel.flags & PANEL_FLAG_25PT) != 0) {
      p = MapThroughCorners(p, tool->panel.gridCorners, nullptr);
      p = ApplyGridCorrection(p, tool->panel.gridDeltaX, tool->panel.gridDeltaY);
    }
    AddTouchSample(run, static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y));
    return;
  }
  switch (EndTouch(run)) {
    case ReleaseOutcome::AllMeasured: {
      DriverPanelStore store;
      s->resultOk = StoreFourPointResult(tool->panel, s->sampleX, s->sampleY, store);
      PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    }
    case ReleaseOutcome::NextTarget:
      s->ringPhase = 0;
      InvalidateRect(window, nullptr, TRUE);
      break;
    case ReleaseOutcome::Discarded:
      break;
  }
  RestartTimeout(run);
}

LRESULT Close(HWND window, WPARAM wParam, LPARAM lParam) {
  KillTimer(window, kBlinkTimerId);
  if (ScreenTool* tool = ScreenTool::Of(window)) {
    if (tool->port != nullptr) tool->DetachPort();
    const FourPointState* s = StateOf(tool);
    if (tool->notifyWindow != nullptr) {
      PostMessageA(tool->notifyWindow, tool->notifyMessage, s != nullptr ? s->resultOk : 0, 0);
    }
    ScreenTool::Unlink(window);
    delete tool;  // closes the port, waits 100 ms, hands the port back
  }
  g_mouseMode.ShowIfHidden();
  InvalidateRect(nullptr, nullptr, TRUE);  // what lay under the tool is redrawn
  return DefWindowProcA(window, WM_CLOSE, wParam, lParam);
}

LRESULT CALLBACK FourPointProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      g_mouseMode.HideIfVisible();
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_TIMER:
      if (wParam == kBlinkTimerId) Tick(window);
      return 0;
    case WM_TOOL_START: {
      ScreenTool* tool = ScreenTool::Of(window);
      FourPointState* s = StateOf(tool);
      if (s != nullptr && tool->port != nullptr) StartRun(window, FieldsOf(*s));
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

VANTRIX_API int VANTRIX_STDCALL Do4PtsCalibration(void* instance, const char* portName, int32_t device,
                                                  int32_t pnpPort, void* notifyWindow, uint32_t notifyMessage) {
  using namespace screen;
  AFX_MAINTAIN_STATE2 moduleState(&LibraryModuleState());
  const HINSTANCE module = static_cast<HINSTANCE>(instance);
  RegisterToolClass(module, kFourPointClass, FourPointProcedure);
  ScreenTool* tool = NewScreenTool(device, portName, pnpPort);
  if (tool == nullptr) return 1;
  tool->toolData.reset(new (std::nothrow) FourPointState());
  if (tool->toolData == nullptr || tool->CreateToolWindow(kFourPointClass, module) == 0) {
    delete tool;  // gives the port back to the driver
    return 1;
  }
  tool->notifyWindow = static_cast<HWND>(notifyWindow);
  tool->notifyMessage = notifyMessage;
  tool->Start(kFourPointClass, module);
  PostMessageA(tool->window, WM_TOOL_START, 0, 0);
  return 1;
}
