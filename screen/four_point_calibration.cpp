// The 4-point calibration window: four corner targets, each measured by a
// touch of at least 50 reports; the four averages become the record's
// fourPointCorners.
#include <new>

#include "Vantrix.h"
#include "screen/calibration_window.h"
#include "screen/screen_tool.h"
#include "screen/tool_launch.h"
#include "screen/tool_window_messages.h"

namespace {

MouseModeWindow g_mouseMode;

// Each window has its own run, the state of its tool.
std::optional<RunFields> RunOf(HWND window) {
  const ScreenTool* tool = ScreenTool::Of(window);
  FourPointState* s = tool != nullptr ? tool->data<FourPointState>() : nullptr;
  if (s == nullptr) return std::nullopt;
  return FieldsOf(*s);
}

const CalibrationWindow kWindow = {
    CornerTarget,
    RunOf,
    StoreFourPointResult,
    &g_mouseMode,
    /*crossDivisor=*/2047.0,
    /*ringsInWindowRect=*/true,
    /*samplesThroughGridCorrection=*/true,
    /*moduleWideRun=*/false,
    /*retriesNotification=*/false,
    /*redrawsScreenAtClose=*/true,
};

LRESULT CALLBACK FourPointProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CalibrationProcedure(kWindow, window, message, wParam, lParam);
}

ToolData* NewFourPointState() { return new (std::nothrow) FourPointState(); }

const ToolKind kTool = {kFourPointClass, FourPointProcedure, NewFourPointState, /*postsStart=*/true};

}  // namespace

VANTRIX_API int VANTRIX_STDCALL Do4PtsCalibration(void* instance, const char* portName, int32_t device,
                                                  int32_t pnpPort, void* notifyWindow, uint32_t notifyMessage) {
  return LaunchScreenTool(kTool, {instance, portName, device, pnpPort, notifyWindow, notifyMessage});
}
