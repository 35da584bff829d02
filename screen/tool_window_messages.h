// Private messages of the full-screen tool windows, and their timers.
#pragma once

#include "Win32Api.h"

// A touch report from the port's reader thread: wParam 1 touching, 0 released;
// lParam X in the low and Y in the high 16 bits, report units.
constexpr UINT WM_TOOL_REPORT = WM_USER + 2;
// Begin the calibration run (posted after WM_TOOL_ATTACH).
constexpr UINT WM_TOOL_START = WM_USER + 4;
// Open the port and register for touch reports.
constexpr UINT WM_TOOL_ATTACH = WM_USER + 5;

constexpr UINT_PTR kFrameTimerId = 2;
constexpr UINT kFrameTimerPeriod = 300;
constexpr UINT_PTR kBlinkTimerId = 1;
constexpr UINT kBlinkTimerPeriod = 200;

constexpr char kFourPointClass[] = "Calibration4Points";
constexpr char kGridClass[] = "Calibration25Points";
constexpr char kDrawTestClass[] = "ScreenDrawTestClass";
constexpr char kPivotTestClass[] = "PivotTestClass";
constexpr char kMouseModeClass[] = "MOUSEMODEWINDOW";
