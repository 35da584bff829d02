// Each controller command export's duration against the sum of the fixed
// waits and pauses it makes, on a simulated controller on an in-process serial
// port: answering at once, answering at the line rate (9600 baud), and, for
// the requests, silent (where the request's time-out is the fixed wait).
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "Vantrix.h"
#include "figures_util.h"
#include "support/controller_fixture.h"

namespace {

using vx::testing::Attachment;

struct Command {
  const char* name;
  double fixedAnsweredMs;  // pauses (and waits ended only by the clock) when answered
  double fixedSilentMs;    // the same when the controller is silent; < 0: not measured silent
  std::function<int(const char* port)> call;
};

VantrixString g_text = {};
WORD g_words[64] = {};
uint8_t g_bytes[8] = {};
const uint8_t kFour[4] = {1, 2, 3, 4};
const uint8_t kRaw[3] = {0x0A, 0x01, 'A'};

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"IsControllerOnCommPort", 0, 1500, [](const char* p) { return IsControllerOnCommPort(p); }},
      {"GetFirmwareVersion", 20, 2000 + 20, [](const char* p) { return GetFirmwareVersion(p, 0, &g_text); }},
      {"GetControllerModel", 20, -1, [](const char* p) { return GetControllerModel(p, 0, &g_text); }},
      {"GetControllerType", 20, -1, [](const char* p) { return GetControllerType(p, 0, &g_text); }},
      {"GetAuthenicationInfo", 100 + 64 * 20, 100 + 2000, [](const char* p) { return GetAuthenicationInfo(p, g_words, 0); }},
      {"GetAuthenicationInfoSecondBlock", 0, 2000,
       [](const char* p) { return GetAuthenicationInfoSecondBlock(p, g_words, 0); }},
      {"UpdateEEPROMContext", 0, 50, [](const char* p) { return UpdateEEPROMContext(p, 5, 0x1234, 0); }},
      {"UpdateEEPROM4PtContext", 0, 60, [](const char* p) { return UpdateEEPROM4PtContext(p, g_words, 0); }},
      {"UpdateEEPROM25PtContext", 300 + 41 * 10 + 50 + 100, 300 + 200,
       [](const char* p) { return UpdateEEPROM25PtContext(p, g_words, 0); }},
      {"UpdateEEPROMControlContext", 0, 60, [](const char* p) { return UpdateEEPROMControlContext(p, g_words, 0); }},
      {"ValidateThouchThreshold", 0, 2000, [](const char* p) { return ValidateThouchThreshold(p, 0, g_bytes); }},
      {"GetThreshold", 0, 3000, [](const char* p) { return GetThreshold(p, 0, g_bytes); }},
      {"GetEEPROM", 0, 2000, [](const char* p) { return GetEEPROM(p, 0, 5, g_bytes); }},
      {"SetThreshold", 100, -1, [](const char* p) { return SetThreshold(p, 0, kFour); }},
      {"SetAGCLimit", 100, -1, [](const char* p) { return SetAGCLimit(p, 0, kFour); }},
      {"SetAGCGain", 100, -1, [](const char* p) { return SetAGCGain(p, 0, 1, 300); }},
      {"WriteTouchCmd", 100, -1, [](const char* p) { return WriteTouchCmd(p, 0, kRaw, 3); }},
      {"HW4PtCalibration", 0, -1, [](const char* p) { return HW4PtCalibration(p, 0); }},
      {"StrayCollection", 0, -1, [](const char* p) { return StrayCollection(p, 0); }},
  };
  return commands;
}

// Median of RUNS calls, in ms; RESULT receives the last call's result.
double MedianMs(const Command& command, const char* port, int runs, int* result) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = figures::Clock::now();
    *result = command.call(port);
    ms.push_back(figures::Microseconds(figures::Clock::now() - start) / 1e3);
  }
  return figures::Percentile(ms, 50);
}

}  // namespace

int main() {
  vx::testing::ControllerFixture controller(Attachment::Serial);
  const char* port = controller.portName().c_str();
  controller.firmware().SetProcedure('P', std::chrono::milliseconds(0), 1);
  controller.firmware().SetProcedure('Q', std::chrono::milliseconds(0), 1);

  std::printf("machine: %s\n", figures::MachineLine().c_str());
  std::printf("command export durations, median of 3 (ms); fixed = the pauses and clock-ended waits it makes\n");
  std::printf("%-32s %8s %10s %10s %8s %10s\n", "export", "fixed", "instant", "9600 Bd", "silent", "fixed");
  for (const Command& command : Commands()) {
    int instantResult = 0, pacedResult = 0, silentResult = 0;
    controller.firmware().SetLinePacing(false);
    const double instant = MedianMs(command, port, 3, &instantResult);
    controller.firmware().SetLinePacing(true);
    const double paced = MedianMs(command, port, 3, &pacedResult);
    controller.firmware().SetLinePacing(false);
    std::printf("%-32s %8.0f %7.1f(%d) %7.1f(%d)", command.name, command.fixedAnsweredMs, instant, instantResult,
                paced, pacedResult);
    if (command.fixedSilentMs >= 0) {
      controller.firmware().SetSilent(true);
      const double silent = MedianMs(command, port, 1, &silentResult);
      controller.firmware().SetSilent(false);
      std::printf(" %5.0f(%d) %10.0f", silent, silentResult, command.fixedSilentMs);
    }
    std::printf("\n");
    controller.firmware().WaitIdle(std::chrono::seconds(2));
  }
  std::printf("(n) is the export's result; silent runs are single calls\n");
  return 0;
}
