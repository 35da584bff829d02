// Each controller command export's duration against the sum of the fixed
// waits and pauses it makes, on a simulated controller on an in-process serial
// port: answering at once, answering at the line rate (9600 baud), and, for
// the requests, silent (where the request's time-out is the fixed wait). The
// reads that only the clock ended on their 1 ms interval time-out during a
// call (an answer whose last read got fewer bytes than it asked for) are
// counted from the platform and added to the fixed waits of that call.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "Vantrix.h"
#include "figures_util.h"
#include "platform/serial_device.h"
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

constexpr double kIntervalMs = 1;  // the port's read interval time-out

struct Timing {
  double ms;         // median duration of the calls
  double fixedMs;    // FIXED plus the median clock-ended interval time-outs
  double intervals;  // median number of them per call
};

// Median of RUNS calls; RESULT receives the last call's result.
Timing Time(const Command& command, double fixed, const char* port, int runs, int* result) {
  std::vector<double> ms, intervals;
  for (int i = 0; i < runs; ++i) {
    const uint64_t before = vx::platform::CountSerialReadEndings().byInterval;
    const auto start = vx::figures::Clock::now();
    *result = command.call(port);
    ms.push_back(vx::figures::Microseconds(vx::figures::Clock::now() - start) / 1e3);
    intervals.push_back(static_cast<double>(vx::platform::CountSerialReadEndings().byInterval - before));
  }
  const double n = vx::figures::Percentile(intervals, 50);
  return {vx::figures::Percentile(ms, 50), fixed + n * kIntervalMs, n};
}

double Ratio(const Timing& t) { return t.fixedMs > 0 ? t.ms / t.fixedMs : 0; }

}  // namespace

int main() {
  vx::testing::ControllerFixture controller(Attachment::Serial);
  const char* port = controller.portName().c_str();
  controller.firmware().SetProcedure('P', std::chrono::milliseconds(0), 1);
  controller.firmware().SetProcedure('Q', std::chrono::milliseconds(0), 1);

  std::printf("machine: %s\n", vx::figures::MachineLine().c_str());
  std::printf("command export durations, median of 3 (ms); fixed = the pauses and clock-ended waits it makes,\n"
              "interval time-outs counted per call (i); ratio = duration / fixed, shown where fixed > 0\n");
  std::printf("%-32s %18s %7s %18s %7s %18s %7s\n", "export", "instant   fixed(i)", "ratio", "9600 Bd   fixed(i)",
              "ratio", "silent   fixed(i)", "ratio");
  double worst = 0;
  const char* worstName = "";
  auto track = [&](const Command& command, const Timing& t) {
    if (t.fixedMs > 0 && Ratio(t) > worst) {
      worst = Ratio(t);
      worstName = command.name;
    }
  };
  for (const Command& command : Commands()) {
    int instantResult = 0, pacedResult = 0, silentResult = 0;
    controller.firmware().SetLinePacing(false);
    const Timing instant = Time(command, command.fixedAnsweredMs, port, 3, &instantResult);
    controller.firmware().SetLinePacing(true);
    const Timing paced = Time(command, command.fixedAnsweredMs, port, 3, &pacedResult);
    controller.firmware().SetLinePacing(false);
    track(command, instant);
    std::printf("%-32s %6.1f(%d) %6.0f(%.0f) %7.3f %6.1f(%d) %6.0f(%.0f) %7.3f", command.name, instant.ms,
                instantResult, instant.fixedMs, instant.intervals, Ratio(instant), paced.ms, pacedResult, paced.fixedMs,
                paced.intervals, Ratio(paced));
    if (command.fixedSilentMs >= 0) {
      controller.firmware().SetSilent(true);
      const Timing silent = Time(command, command.fixedSilentMs, port, 1, &silentResult);
      controller.firmware().SetSilent(false);
      track(command, silent);
      std::printf(" %6.0f(%d) %6.0f(%.0f) %7.3f", silent.ms, silentResult, silent.fixedMs, silent.intervals,
                  Ratio(silent));
    }
    std::printf("\n");
    controller.firmware().WaitIdle(std::chrono::seconds(2));
  }
  std::printf("(n) after a duration is the export's result; silent runs are single calls\n");
  std::printf("largest ratio at once or silent (the line-rate runs add the bytes' time on the line): %.3f, %s\n",
              worst, worstName);
  return 0;
}
