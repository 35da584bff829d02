// Each controller command export's duration against the waits that it must
// make on its line, which no implementation could shorten ("fixed"), on a
// simulated controller on an in-process serial port, three ways:
//   - answering at once: the export's pauses, plus the reads that only the
//     clock ended on their 1 ms interval time-out before an awaited answer was
//     complete (an answer whose last read got fewer bytes than it asked for),
//     counted by the platform;
//   - answering at the line rate of 9600 baud: the pauses, the awaited
//     answers' time on the line (1.04 ms a byte) and the 1 ms interval
//     time-out after each answer's last byte. Its bytes come 1.04 ms apart, so
//     every read ends on its interval with one byte; the intervals before the
//     last byte pass while the next byte is on the line and add nothing;
//   - silent (the requests only): the request's time-out plus the pauses
//     before it.
// An export that sends without awaiting an answer (the settings, raw bytes)
// has its pause only: an answer it provokes arrives during the pause.
// Arguments: the exports to measure (all by default); --calls=N takes the
// median of N calls of each instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "Vantrix.h"
#include "figures_util.h"
#include "platform/serial_device.h"
#include "support/controller_fixture.h"

namespace {

using vx::testing::Attachment;
using vx::testbed::ControllerFirmware;

struct Command {
  const char* name;
  double pausesMs;      // the pauses of an answered call
  double silentMs;      // time-out and pauses of a silent call; < 0: not measured silent
  bool awaitsAnswers;   // false: the export only sends, then pauses
  std::function<int(const char* port)> call;
};

VantrixString g_text = {};
WORD g_words[64] = {};
uint8_t g_bytes[8] = {};
const uint8_t kFour[4] = {1, 2, 3, 4};
const uint8_t kRaw[3] = {0x0A, 0x01, 'A'};

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"IsControllerOnCommPort", 0, 1500, true, [](const char* p) { return IsControllerOnCommPort(p); }},
      {"GetFirmwareVersion", 20, 2000 + 20, true, [](const char* p) { return GetFirmwareVersion(p, 0, &g_text); }},
      {"GetControllerModel", 20, -1, true, [](const char* p) { return GetControllerModel(p, 0, &g_text); }},
      {"GetControllerType", 20, -1, true, [](const char* p) { return GetControllerType(p, 0, &g_text); }},
      {"GetAuthenicationInfo", 100 + 64 * 20, 100 + 2000, true,
       [](const char* p) { return GetAuthenicationInfo(p, g_words, 0); }},
      {"GetAuthenicationInfoSecondBlock", 0, 2000, true,
       [](const char* p) { return GetAuthenicationInfoSecondBlock(p, g_words, 0); }},
      {"UpdateEEPROMContext", 0, 50, true, [](const char* p) { return UpdateEEPROMContext(p, 5, 0x1234, 0); }},
      {"UpdateEEPROM4PtContext", 0, 60, true, [](const char* p) { return UpdateEEPROM4PtContext(p, g_words, 0); }},
      {"UpdateEEPROM25PtContext", 300 + 41 * 10 + 50 + 100, 300 + 200, true,
       [](const char* p) { return UpdateEEPROM25PtContext(p, g_words, 0); }},
      {"UpdateEEPROMControlContext", 0, 60, true,
       [](const char* p) { return UpdateEEPROMControlContext(p, g_words, 0); }},
      {"ValidateThouchThreshold", 0, 2000, true, [](const char* p) { return ValidateThouchThreshold(p, 0, g_bytes); }},
      {"GetThreshold", 0, 3000, true, [](const char* p) { return GetThreshold(p, 0, g_bytes); }},
      {"GetEEPROM", 0, 2000, true, [](const char* p) { return GetEEPROM(p, 0, 5, g_bytes); }},
      {"SetThreshold", 100, -1, false, [](const char* p) { return SetThreshold(p, 0, kFour); }},
      {"SetAGCLimit", 100, -1, false, [](const char* p) { return SetAGCLimit(p, 0, kFour); }},
      {"SetAGCGain", 100, -1, false, [](const char* p) { return SetAGCGain(p, 0, 1, 300); }},
      {"WriteTouchCmd", 100, -1, false, [](const char* p) { return WriteTouchCmd(p, 0, kRaw, 3); }},
      {"HW4PtCalibration", 0, -1, true, [](const char* p) { return HW4PtCalibration(p, 0); }},
      {"StrayCollection", 0, -1, true, [](const char* p) { return StrayCollection(p, 0); }},
  };
  return commands;
}

constexpr double kIntervalMs = 1;  // the port's read interval time-out
// Calls per median: more for the short exports, whose few milliseconds a
// busy machine's scheduling easily doubles.
int g_calls = 0;  // --calls=N
int Runs(const Command& command) {
  if (g_calls > 0) return g_calls;
  return command.pausesMs >= 100 ? 3 : 11;
}
const double kByteMs = std::chrono::duration<double, std::milli>(ControllerFirmware::kByteTime).count();

enum class Line { AtOnce, Paced, Silent };

struct Timing {
  double ms = 0;       // median duration of the calls
  double fixedMs = 0;  // the median call's fixed waits
  double counted = 0;  // at once: clock-ended intervals; paced: answers; median per call
  int result = 0;      // the last call's result
  double ratio() const { return fixedMs > 0 ? ms / fixedMs : 0; }
};

// Median of RUNS calls of COMMAND on a line that answers as LINE says.
Timing Time(const Command& command, Line line, const char* port, ControllerFirmware& firmware, int runs) {
  std::vector<double> ms, fixed, counted;
  Timing timing;
  for (int i = 0; i < runs; ++i) {
    const uint64_t intervalsBefore = vx::platform::CountSerialReadEndings().byInterval;
    const ControllerFirmware::AnswerTotals answersBefore = firmware.Answered();
    const auto start = vx::figures::Clock::now();
    timing.result = command.call(port);
    ms.push_back(vx::figures::Microseconds(vx::figures::Clock::now() - start) / 1e3);
    const auto intervals = static_cast<double>(vx::platform::CountSerialReadEndings().byInterval - intervalsBefore);
    const ControllerFirmware::AnswerTotals answersAfter = firmware.Answered();
    const auto answers = static_cast<double>(answersAfter.answers - answersBefore.answers);
    const auto bytes = static_cast<double>(answersAfter.bytes - answersBefore.bytes);
    double waits = 0;
    switch (line) {
      case Line::AtOnce:
        waits = command.pausesMs + (command.awaitsAnswers ? intervals * kIntervalMs : 0);
        counted.push_back(intervals);
        break;
      case Line::Paced:
        waits = command.pausesMs + (command.awaitsAnswers ? bytes * kByteMs + answers * kIntervalMs : 0);
        counted.push_back(answers);
        break;
      case Line::Silent:
        waits = command.silentMs;
        counted.push_back(0);
        break;
    }
    fixed.push_back(waits);
    firmware.WaitIdle(std::chrono::seconds(2));
  }
  timing.ms = vx::figures::Percentile(ms, 50);
  timing.fixedMs = vx::figures::Percentile(fixed, 50);
  timing.counted = vx::figures::Percentile(counted, 50);
  return timing;
}

void Print(const Timing& t) {
  std::printf(" %8.2f(%d) %7.2f(%3.0f)", t.ms, t.result, t.fixedMs, t.counted);
  if (t.fixedMs > 0) {
    std::printf(" %6.3f", t.ratio());
  } else {
    std::printf(" %6s", "-");
  }
  std::printf(" %+6.2f", t.ms - t.fixedMs);
}

struct Worst {
  double ratio = 0, excess = 0;
  const char* ratioName = "";
  const char* excessName = "";
  void Track(const char* name, const Timing& t) {
    if (t.fixedMs > 0 && t.ratio() > ratio) {
      ratio = t.ratio();
      ratioName = name;
    }
    if (t.ms - t.fixedMs > excess) {
      excess = t.ms - t.fixedMs;
      excessName = name;
    }
  }
  void Print(const char* line) const {
    std::printf("%s: largest ratio %.3f (%s), largest excess %.2f ms (%s)\n", line, ratio, ratioName, excess,
                excessName);
  }
};

constexpr char kCallsOption[] = "--calls=";

bool Chosen(const Command& command, int argc, char** argv) {
  bool named = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kCallsOption, sizeof kCallsOption - 1) == 0) continue;
    named = true;
    if (std::strcmp(argv[i], command.name) == 0) return true;
  }
  return !named;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kCallsOption, sizeof kCallsOption - 1) == 0)
      g_calls = std::atoi(argv[i] + sizeof kCallsOption - 1);
  }
  vx::testing::ControllerFixture controller(Attachment::Serial);
  const char* port = controller.portName().c_str();
  ControllerFirmware& firmware = controller.firmware();
  firmware.SetProcedure('P', std::chrono::milliseconds(0), 1);
  firmware.SetProcedure('Q', std::chrono::milliseconds(0), 1);

  std::printf("machine: %s\n", vx::figures::MachineLine().c_str());
  std::printf(
      "command export durations (ms), median of 11 calls (3 where the pauses reach 100 ms; silent: 1 call), each "
      "as: duration(result) fixed(n) "
      "ratio excess\nfixed at once = pauses + n clock-ended interval time-outs; fixed at 9600 Bd = pauses + the n "
      "awaited answers' bytes at %.3f ms + n x 1 ms;\nfixed silent = time-out + pauses; ratio = duration / fixed; "
      "excess = duration - fixed\n",
      kByteMs);
  std::printf("%-31s %32s %32s %32s\n", "export", "at once", "9600 Bd", "silent");
  Worst atOnce, paced, silent;
  for (const Command& command : Commands()) {
    if (!Chosen(command, argc, argv)) continue;
    firmware.SetLinePacing(false);
    const Timing instant = Time(command, Line::AtOnce, port, firmware, Runs(command));
    firmware.SetLinePacing(true);
    const Timing line = Time(command, Line::Paced, port, firmware, Runs(command));
    firmware.SetLinePacing(false);
    atOnce.Track(command.name, instant);
    paced.Track(command.name, line);
    std::printf("%-31s", command.name);
    Print(instant);
    Print(line);
    if (command.silentMs >= 0) {
      firmware.SetSilent(true);
      const Timing quiet = Time(command, Line::Silent, port, firmware, 1);
      firmware.SetSilent(false);
      silent.Track(command.name, quiet);
      Print(quiet);
    }
    std::printf("\n");
  }
  atOnce.Print("at once");
  paced.Print("9600 Bd");
  silent.Print("silent");
  return 0;
}
