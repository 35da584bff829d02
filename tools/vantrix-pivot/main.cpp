// vantrix-pivot: the library's pivot test on the X display: touch the mark,
// and the driver's rotation setting is corrected by the quarter of the screen
// where the touch arrived. Against the touch driver, or a simulated one for a
// try-out when none runs (a mouse click stands for the touch).
// Exit code 0 when the test ended (answered or timed out), 2 for bad
// arguments, 3 when the display or the driver is missing.
#include <cstdio>
#include <cstring>

#include "Vantrix.h"
#include "tools/display/tool_session.h"

int main(int argc, char** argv) {
  using namespace vx::display_tools;
  for (int i = 1; i < argc; ++i) {
    const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
    std::fprintf(help ? stdout : stderr,
                 "usage: vantrix-pivot\n"
                 "Shows the pivot test on the X display named by DISPLAY: touch the yellow mark.\n");
    return help ? kDone : kUsage;
  }
  ToolSession session("vantrix-pivot", "", 0);
  if (!session.Ready()) return kNoSetup;
  uint32_t before = 0;
  GetTouchRotation(&before);
  DoPivotTest(GetModuleHandleA(nullptr));
  if (!session.RunUntilClosed("PivotTestClass", false)) {
    std::fprintf(stderr, "vantrix-pivot: the pivot test window did not open\n");
    return kNoSetup;
  }
  uint32_t after = 0;
  GetTouchRotation(&after);
  std::printf("vantrix-pivot: rotation %u quarter turns before, %u after\n", before, after);
  return kDone;
}
