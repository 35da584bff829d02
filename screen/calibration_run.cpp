/*
 * Carries a calibration run from target to target, with all progress kept in RunFields. StartRun
 * arms the timer, AddTouchSample sums the reports of a touch, and EndTouch stores their average
 * and moves on. BlinkTick redraws on each timer tick and closes the window once the wait has
 * lasted too long.
 */
#include "screen/calibration_run.h"

#include "Vantrix.h"
#include "screen/tool_drawing.h"
#include "screen/tool_window_messages.h"

void StartRun(HWND window, RunFields s) {
  SetTimer(window, kBlinkTimerId, kBlinkTimerPeriod, nullptr);
  s.awaitingTouch = 1;
  s.ticks = 0;
}

void AddTouchSample(RunFields s, uint32_t x, uint32_t y) {
  s.sumX += x;
  s.sumY += y;
  s.sampleCount += 1;
  // Equality makes the beep sound once per touch, however long it lasts. Phase -1 stops the ring
  // animation in BlinkTick.
  if (s.sampleCount == kReportsPerTarget) {
    WIN9XBeep();
    s.ringPhase = -1;
  }
  if (s.awaitingTouch == 1) s.awaitingTouch = 0;
}

ReleaseOutcome EndTouch(RunFields s) {
  ReleaseOutcome outcome = ReleaseOutcome::Discarded;
  // A touch with too few reports stores nothing, and pointIndex stays on the same target.
  if (s.sampleCount >= kReportsPerTarget && s.pointIndex >= 0 && s.pointIndex < s.targets) {
    // Averaging and scaling down share one division, so the fraction is dropped only once.
    s.sampleX[s.pointIndex] = static_cast<int16_t>(s.sumX / (s.sampleCount * kReportScale));
    s.sampleY[s.pointIndex] = static_cast<int16_t>(s.sumY / (s.sampleCount * kReportScale));
    s.pointIndex += 1;
    outcome = s.pointIndex == s.targets ? ReleaseOutcome::AllMeasured : ReleaseOutcome::NextTarget;
  }
  s.sampleCount = s.sumX = s.sumY = 0;
  return outcome;
}

void RestartTimeout(RunFields s) {
  // Does nothing while a touch is already awaited, so repeated calls cannot extend the timeout.
  if (s.awaitingTouch == 0) {
    s.awaitingTouch = 1;
    s.ticks = 0;
  }
}

void BlinkTick(HWND window, RunFields s, int ringX, int ringY) {
  s.ticks += 1;
  {
    const ScopedWindowDc dc(window, ScopedWindowDc::Area::Client);
    DrawRings(dc.get(), ringX, ringY, s.ringPhase);
    if (s.ringPhase != -1) s.ringPhase = (s.ringPhase + 1) % 5;
    RECT client;
    GetClientRect(window, &client);
    DrawTimeBar(dc.get(), client, s.ticks, kTimeoutTicks);
  }
  if (s.ticks >= kTimeoutTicks) PostMessageA(window, WM_CLOSE, 0, 0);
}

POINT TargetPosition(PanelPoint target, const RECT& area, double divisor) {
  const double w = area.right - area.left;
  const double h = area.bottom - area.top;
  // Target y counts upward from the bottom edge. In a 1920 x 1080 area at the origin with divisor
  // 128, target (64, 32) lands at (960, 1080 - 270 = 810).
  return {area.left + Trunc(target.x * (w / divisor)), area.bottom - Trunc(target.y * (h / divisor))};
}

// Targets already measured are green, the current one yellow and those still to come red.
COLORREF CrossColour(int k, int current) {
  if (k < current) return kGreen;
  if (k == current) return kYellow;
  return kRed;
}
