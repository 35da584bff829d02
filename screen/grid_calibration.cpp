// The 25-point calibration window: a 5 x 5 grid of targets, measured raw one
// at a time as in the 4-point window, then fitted into the calibration frame
// and stored as the record's 25-point correction.
#include "Vantrix.h"
#include "screen/calibration_window.h"
#include "screen/screen_tool.h"
#include "screen/tool_launch.h"
#include "screen/tool_window_messages.h"

namespace {

MouseModeWindow g_mouseMode;
// The run is the module's own, shared by every 25-point window.
GridState g_run;

std::optional<RunFields> RunOf(HWND) { return FieldsOf(g_run); }

const CalibrationWindow kWindow = {
    GridTarget,
    RunOf,
    StoreGridResult,
    &g_mouseMode,
    /*crossDivisor=*/2048.0,
    /*ringsInWindowRect=*/false,
    /*samplesThroughGridCorrection=*/false,
    /*moduleWideRun=*/true,
    /*retriesNotification=*/true,
    /*redrawsScreenAtClose=*/false,
};

LRESULT CALLBACK GridProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CalibrationProcedure(kWindow, window, message, wParam, lParam);
}

const ToolKind kTool = {kGridClass, GridProcedure, /*newToolData=*/nullptr, /*postsStart=*/true};

}  // namespace

VANTRIX_API int VANTRIX_STDCALL Do25PtsCalibration(void* instance, const char* portName, int32_t device,
                                                   int32_t pnpPort, void* notifyWindow, uint32_t notifyMessage) {
  return LaunchScreenTool(kTool, {instance, portName, device, pnpPort, notifyWindow, notifyMessage});
}
