/*
 * Drives a calibration window from its messages, with the CalibrationWindow supplying what differs
 * between the tools. Start sets the run going, Tick blinks the current target and Report sums
 * touches until a release completes one; the last completed target leads to StoreRun and a posted
 * WM_CLOSE, which End answers. RunFields holds references, so even a copy passed by value changes
 * the run itself, and it must not be used once that run is gone.
 */
#include "screen/calibration_window.h"

#include "Vantrix.h"
#include "screen/calibration_mapping.h"
#include "screen/driver_panel_store.h"
#include "screen/screen_tool.h"
#include "screen/tool_drawing.h"
#include "screen/tool_window_messages.h"

namespace {

void Paint(const CalibrationWindow& kind, HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  // BeginPaint and EndPaint are called even without a run: they validate the window, and without
  // them WM_PAINT would keep coming.
  if (const std::optional<RunFields> run = kind.runOf(window)) {
    RECT client;
    GetClientRect(window, &client);
    for (int k = 0; k < run->targets; ++k) {
      const POINT p = TargetPosition(kind.target(k), client, kind.crossDivisor);
      DrawDiagonalCross(dc, p.x, p.y, CrossColour(k, run->pointIndex));
    }
    DrawPrompt(dc, client);
  }
  EndPaint(window, &ps);
}

void Tick(const CalibrationWindow& kind, HWND window) {
  const std::optional<RunFields> run = kind.runOf(window);
  if (!run) return;
  RECT area;
  if (kind.ringsInWindowRect) {
    GetWindowRect(window, &area);
  } else {
    GetClientRect(window, &area);
  }
  area.right -= area.left;  // ring positions count from the left edge
  area.left = 0;
  const int current = run->pointIndex;
  // After the last target pointIndex can equal the number of targets until the close is handled,
  // so a tick in between stays on the last one: with 25 targets, 25 becomes 24.
  const int target = current >= 0 && current < run->targets ? current : run->targets - 1;
  const POINT p = TargetPosition(kind.target(target), area, 2048.0);
  BlinkTick(window, *run, p.x, p.y);
}

void Start(const CalibrationWindow& kind, HWND window) {
  const ScreenTool* tool = ScreenTool::Of(window);
  if (tool == nullptr || tool->port == nullptr) return;
  if (const std::optional<RunFields> run = kind.runOf(window)) StartRun(window, *run);
}

void StoreRun(const CalibrationWindow& kind, HWND window, RunFields run) {
  if (kind.moduleWideRun) run.pointIndex = 0;
  ScreenTool* tool = ScreenTool::Of(window);
  DriverPanelStore store;
  run.resultOk = tool != nullptr ? kind.store(tool->panel, run.sampleX, run.sampleY, store) : 0;
  if (tool != nullptr) tool->mapping = PanelMapping(tool->panel);  // the store read the record again
}

void Report(const CalibrationWindow& kind, HWND window, WPARAM touching, LPARAM packed) {
  const std::optional<RunFields> run = kind.runOf(window);
  if (!run) return;
  if (touching != 0) {
    // x is the low word, y the high one: 0x00640032 gives (50, 100).
    PanelPoint p{LOWORD(packed), HIWORD(packed)};
    if (kind.samplesThroughGridCorrection) {
      if (const ScreenTool* tool = ScreenTool::Of(window)) p = tool->mapping.ThroughGridCorrection(p);
    }
    AddTouchSample(*run, static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y));
    return;
  }
  switch (EndTouch(*run)) {
    case ReleaseOutcome::AllMeasured:
      StoreRun(kind, window, *run);
      // Posted, not sent: End could otherwise destroy the tool before RestartTimeout below has
      // used the run.
      PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    case ReleaseOutcome::NextTarget:
      // The 50th sample stopped the rings with -1; 0 starts them again around the new target.
      run->ringPhase = 0;
      InvalidateRect(window, nullptr, TRUE);  // the crosses in their new colours
      break;
    case ReleaseOutcome::Discarded:
      break;
  }
  RestartTimeout(*run);
}

// The end of a run, from WM_CLOSE or from a window destroyed without it.
void End(const CalibrationWindow& kind, HWND window) {
  KillTimer(window, kBlinkTimerId);
  const std::optional<RunFields> run = kind.runOf(window);
  // A module-wide run outlives its window, so its progress is cleared for the next one; resultOk
  // stays, because NotifyCaller still needs it below.
  if (run && kind.moduleWideRun) {
    run->ringPhase = 0;
    run->pointIndex = 0;
    run->sampleCount = run->sumX = run->sumY = 0;
  }
  if (ScreenTool* tool = ScreenTool::Of(window)) {
    tool->DetachPort();
    tool->NotifyCaller(run ? run->resultOk : 0, kind.retriesNotification);
    ScreenTool::DestroyLinked(window);  // closes the port, waits 100 ms, hands the port back
  }
  kind.mouseMode->ShowIfHidden();
  if (kind.redrawsScreenAtClose) InvalidateRect(nullptr, nullptr, TRUE);  // what lay under the tool
}

}  // namespace

LRESULT CalibrationProcedure(const CalibrationWindow& kind, HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam) {
  if (HandleCommonToolMessage(window, message, wParam)) return 0;
  switch (message) {
    case WM_CREATE:
      kind.mouseMode->HideIfVisible();
      // Without this a cancelled run would report the success of the one before it.
      if (kind.moduleWideRun) {
        if (const std::optional<RunFields> run = kind.runOf(window)) run->resultOk = 0;
      }
      return 0;
    case WM_PAINT:
      Paint(kind, window);
      return 0;
    case WM_TIMER:
      if (wParam == kBlinkTimerId) Tick(kind, window);
      return 0;
    case WM_TOOL_START:
      Start(kind, window);
      return 0;
    case WM_TOOL_REPORT:
      Report(kind, window, wParam, lParam);
      return 0;
    case WM_RBUTTONDOWN:
      WIN9XBeep();
      return PostMessageA(window, WM_CLOSE, 0, 0);
    case WM_CLOSE:
      End(kind, window);
      // DefWindowProcA destroys the window, so WM_DESTROY arrives inside this call, after End has
      // run.
      return DefWindowProcA(window, WM_CLOSE, wParam, lParam);
    case WM_DESTROY:
      // Destroyed without WM_CLOSE: the run ends as a cancelled one.
      if (ScreenTool::Of(window) != nullptr) End(kind, window);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
