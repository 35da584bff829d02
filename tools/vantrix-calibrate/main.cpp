// vantrix-calibrate: the library's 4-point (or, with --25, 25-point)
// calibration on the X display, against the touch driver, or against a
// simulated one for a try-out when none runs.
// Exit code 0 when the calibration was stored, 1 when it was cancelled or
// timed out, 2 for bad arguments, 3 when the display or the driver is missing.
#include <cstdio>
#include <cstring>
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
  using namespace display_tools;
  bool grid = false;
  int32_t device = 0;
  std::string port;
  for (int i = 1; i < argc; ++i) {
    bool bad = false;
    if (std::strcmp(argv[i], "--25") == 0) {
      grid = true;
    } else if (ReadDeviceOption(argc, argv, &i, &device, &bad)) {
      if (bad) return Usage(stderr), kUsage;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      return Usage(stdout), kDone;
    } else if (port.empty() && argv[i][0] != '-') {
      port = argv[i];
    } else {
      return Usage(stderr), kUsage;
    }
  }
  if (port.empty()) return Usage(stderr), kUsage;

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
