// vantrix-drawtest: the library's draw test on the X display, against the
// touch driver, or against a simulated one for a try-out when none runs.
// Exit code 0 when the test ended, 2 for bad arguments, 3 when the display or
// the driver is missing.
#include <cstdio>
#include <string>

#include "Vantrix.h"
#include "tools/display/tool_session.h"

namespace {

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: vantrix-drawtest [--device N] PORT\n"
               "Shows the draw test on the X display named by DISPLAY: draw with a finger to\n"
               "judge the calibration; CLEAR wipes, QUIT, Escape or the right button end it.\n"
               "PORT is the controller's port (COM1, PS2AUX, ...); N the driver's device (0).\n");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vx::display_tools;
  const PortArguments arguments = ReadPortArguments(argc, argv, nullptr);
  if (arguments.outcome == PortArguments::Outcome::Help) return Usage(stdout), kDone;
  if (arguments.outcome == PortArguments::Outcome::Bad) return Usage(stderr), kUsage;
  const std::string& port = arguments.port;
  const int32_t device = arguments.device;

  ToolSession session("vantrix-drawtest", port, device);
  if (!session.Ready()) return kNoSetup;
  DoDrawTest(GetModuleHandleA(nullptr), port.c_str(), device, 0, session.receiver(), ToolSession::kDoneMessage);
  if (!session.RunUntilClosed("ScreenDrawTestClass", true)) {
    std::fprintf(stderr, "vantrix-drawtest: the draw test window did not open\n");
    return kNoSetup;
  }
  std::printf("vantrix-drawtest: ended\n");
  return kDone;
}
