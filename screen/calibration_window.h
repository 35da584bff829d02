// The window procedure of the two calibration tools. Both show their targets
// as crosses, blink rings around the current one, accept a touch of at least
// 50 reports as its measurement and store all of them after the last; what
// differs between them is described by a CalibrationWindow.
#pragma once

#include <optional>

#include "Win32Api.h"
#include "screen/calibration_run.h"
#include "screen/calibration_store.h"
#include "screen/mouse_mode_window.h"

struct CalibrationWindow {
  // Target K in calibrated coordinates.
  PanelPoint (*target)(int k);
  // The run WINDOW works on, or none (a 4-point window without its tool).
  std::optional<RunFields> (*runOf)(HWND window);
  // Writes the measurements to the driver's record; 1 when stored.
  int (*store)(PanelRecord& panel, const int16_t* sampleX, const int16_t* sampleY,
               PanelRecordStore& store);
  MouseModeWindow* mouseMode;
  // Divisor of the crosses' positions in the client area (2047 or 2048).
  double crossDivisor;
  // Rings are placed in the window rectangle, or else in the client area.
  bool ringsInWindowRect;
  // Touches are measured through an existing 25-point correction, or raw.
  bool samplesThroughGridCorrection;
  // One run for the whole module: its result is cleared at WM_CREATE, its
  // progress at every close.
  bool moduleWideRun;
  // A failed notification post is repeated once.
  bool retriesNotification;
  // Closing invalidates every window of the screen.
  bool redrawsScreenAtClose;
};

LRESULT CalibrationProcedure(const CalibrationWindow& kind, HWND window, UINT message, WPARAM wParam,
                             LPARAM lParam);
