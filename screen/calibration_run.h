// The run of a calibration window, shared by the 4-point and 25-point tools:
// one target at a time; a touch of at least 50 reports is averaged into the
// current target's measurement; 100 blink ticks (20 s) without a completed
// touch end the run.
#pragma once

#include <cstdint>

#include "Win32Api.h"
#include "screen/device_panel_parameter.h"
#include "screen/screen_tool.h"

constexpr uint32_t kReportsPerTarget = 50;
constexpr uint32_t kTimeoutTicks = 100;

template <int N>
struct CalibrationState : ToolData {
  static constexpr int kTargets = N;
  int32_t resultOk = 0;   // 1 once the measurements are stored
  int32_t ringPhase = 0;  // ring drawn red at the next tick; -1: rings stopped
  int32_t pointIndex = 0;
  int16_t sampleX[N] = {};
  int16_t sampleY[N] = {};
  uint32_t sampleCount = 0;
  uint32_t sumX = 0;  // report units
  uint32_t sumY = 0;
  int32_t awaitingTouch = 0;
  uint32_t ticks = 0;
};

using FourPointState = CalibrationState<kCornerTargets>;
using GridState = CalibrationState<kGridTargets>;

// The fields every step below works on, whatever the number of targets.
struct RunFields {
  int32_t& resultOk;
  int32_t& ringPhase;
  int32_t& pointIndex;
  int16_t* sampleX;
  int16_t* sampleY;
  uint32_t& sampleCount;
  uint32_t& sumX;
  uint32_t& sumY;
  int32_t& awaitingTouch;
  uint32_t& ticks;
  int targets;
};

template <int N>
RunFields FieldsOf(CalibrationState<N>& s) {
  return {s.resultOk, s.ringPhase, s.pointIndex, s.sampleX, s.sampleY, s.sampleCount, s.sumX, s.sumY, s.awaitingTouch, s.ticks, N};
}

// WM_TOOL_START: the blink timer, and the time-out counted from now.
void StartRun(HWND window, RunFields s);

// A touching report at (x, y), report units: summed; the 50th beeps and stops
// the rings.
void AddTouchSample(RunFields s, uint32_t x, uint32_t y);

enum class ReleaseOutcome { Discarded, NextTarget, AllMeasured };

// A release report. A touch of fewer than 50 reports is discarded; a longer
// one becomes the current target's measurement and pointIndex advances (to the
// number of targets after the last). The sums are cleared either way.
ReleaseOutcome EndTouch(RunFields s);

// After a release that ended a touch the time-out counts from zero again.
void RestartTimeout(RunFields s);

// A blink tick: the rings around (ringX, ringY), the time bar along the client
// area's bottom, and WM_CLOSE posted after 100 ticks.
void BlinkTick(HWND window, RunFields s, int ringX, int ringY);

// The screen position of a target in calibrated coordinates (Y upward) within
// AREA, with the given divisor (2047 or 2048).
POINT TargetPosition(PanelPoint target, const RECT& area, double divisor);

// Colour of target K's cross while target CURRENT is measured.
COLORREF CrossColour(int k, int current);
