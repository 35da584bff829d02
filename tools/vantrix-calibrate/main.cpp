// vantrix-calibrate: the library's 4-point (or, with --25, 25-point)
// calibration on the X display, against the touch driver, or against a
// simulated one for a try-out when none runs.
// Exit code 0 when the calibration was stored, 1 when it was cancelled or
// timed out, 2 for bad arguments, 3 when the display or the driver is missing.
#include <cstdio>
#include <string>

#include "Vantrix.h"
#include "tools/display/tool_session.h"

namespace {

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: vantrix-calibrate [--25] [--device N] PORT\n"
               "Calibrates the touch screen on the X display named by DISPLAY: touch each\n"
               "target as it blinks until it beeps. Escape or the right mouse button cancels.\n"
               "PORT is the controller's port (COM1, PS2AUX, ...); N the driver's device (0).\n");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vx::display_tools;
  const PortArguments arguments = ReadPortArguments(argc, argv, "--25");
  if (arguments.outcome == PortArguments::Outcome::Help) return Usage(stdout), kDone;
  if (arguments.outcome == PortArguments::Outcome::Bad) return Usage(stderr), kUsage;
  const std::string& port = arguments.port;
  const int32_t device = arguments.device;
  const bool grid = arguments.flag;

  ToolSession session("vantrix-calibrate", port, device);
  if (!session.Ready()) return kNoSetup;
  const char* className = grid ? "Calibration25Points" : "Calibration4Points";
  auto start = grid ? Do25PtsCalibration : Do4PtsCalibration;
  start(GetModuleHandleA(nullptr), port.c_str(), device, 0, session.receiver(), ToolSession::kDoneMessage);
  if (!session.RunUntilClosed(className, true)) {
    std::fprintf(stderr, "vantrix-calibrate: the calibration window did not open\n");
    return kNoSetup;
  }
  if (session.result() == WPARAM{1}) {
    std::printf("vantrix-calibrate: %s calibration stored in the driver\n", grid ? "25-point" : "4-point");
    return kDone;
  }
  std::printf("vantrix-calibrate: cancelled or timed out; the driver's calibration is unchanged\n");
  return kNotDone;
}
