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
//
// Then, for the exports whose only fixed waits are interval time-outs, the
// library on a pty (its tty backend) against the design's floor on the same
// pty (tty_floor.h: the same exchanges done minimally on raw Linux, so the
// floor's fixed waits are the export's), answering at once, calls alternately
// library and floor, with every thread on four CPUs and then on one.
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Vantrix.h"
#include "figures_util.h"
#include "platform/serial_device.h"
#include "support/controller_fixture.h"
#include "tty_floor.h"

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

// ---- the design floor on a pty ----------------------------------------------------

using Packet = std::vector<uint8_t>;

// The packets of an export's exchanges, the bytes the library sends, so that
// the firmware answers the floor alike; none for an export without a floor.
std::vector<Packet> FloorPackets(const char* name) {
  auto words = [](std::initializer_list<int> indices) {
    std::vector<Packet> packets;
    for (int index : indices) packets.push_back({0x0A, 0x04, 'B', static_cast<uint8_t>(index), 0, 0});
    return packets;
  };
  const std::string n = name;
  if (n == "UpdateEEPROMContext") return words({5});
  if (n == "UpdateEEPROM4PtContext") return words({0, 1, 2, 3, 4, 5, 6, 7, 63});
  if (n == "UpdateEEPROMControlContext") return words({41, 57, 58, 59, 60, 61, 62, 63});
  if (n == "GetThreshold") return {{0x0A, 0x01, 'M'}};
  if (n == "HW4PtCalibration") return {{0x0A, 0x01, 'P', 0x00}};
  if (n == "StrayCollection") return {{0x0A, 0x01, 'Q', 0x00}};
  return {};
}

constexpr std::chrono::milliseconds kFloorAnswerWait{3000};
constexpr int kFloorPhases = 5;

// Medians of the library's and the floor's calls of one export.
struct FloorTiming {
  Timing library, floor;
  bool floorAnswered = true;  // every exchange of every floor call
  // The floor's phases (FloorCommandPort::Phases), medians in us: before the
  // first write, the answers' turnaround, the intervals' lateness, the
  // hand-offs, and from the last hand-off to the call's end.
  double phasesUs[kFloorPhases] = {};
};

FloorTiming TimeAgainstFloor(const Command& command, const std::vector<Packet>& packets,
                             vx::testing::ControllerFixture& pty, int runs) {
  std::vector<double> libraryMs, libraryFixed, floorMs, floorFixed, phasesUs[kFloorPhases];
  FloorTiming timing;
  const std::string path = pty.pty()->slavePath();
  auto library = [&] {
    const uint64_t before = vx::platform::CountSerialReadEndings().byInterval;
    const auto start = vx::figures::Clock::now();
    timing.library.result = command.call(pty.portName().c_str());
    libraryMs.push_back(vx::figures::Microseconds(vx::figures::Clock::now() - start) / 1e3);
    libraryFixed.push_back(static_cast<double>(vx::platform::CountSerialReadEndings().byInterval - before) *
                           kIntervalMs);
  };
  auto floor = [&] {
    uint64_t intervals = 0;
    vx::figures::FloorCommandPort::Phases phases;
    const auto start = vx::figures::Clock::now();
    {
      vx::figures::FloorCommandPort port(path);
      for (const Packet& packet : packets) {
        if (!port.ok() || !port.Exchange(packet.data(), packet.size(), kFloorAnswerWait)) timing.floorAnswered = false;
      }
      intervals = port.intervals();
      phases = port.phases();
    }
    const auto end = vx::figures::Clock::now();
    floorMs.push_back(vx::figures::Microseconds(end - start) / 1e3);
    const vx::figures::Clock::duration spans[kFloorPhases] = {phases.firstWrite - start, phases.answer, phases.late,
                                                              phases.handOff, end - phases.lastAnswer};
    for (int i = 0; i < kFloorPhases; ++i) phasesUs[i].push_back(vx::figures::Microseconds(spans[i]));
    floorFixed.push_back(static_cast<double>(intervals) * kIntervalMs);
  };
  for (int i = 0; i < runs; ++i) {
    // Alternately library first and floor first, so that a drift of the
    // machine falls on both alike.
    for (int side = 0; side < 2; ++side) {
      if ((side + i) % 2 == 0) {
        library();
      } else {
        floor();
      }
      pty.firmware().WaitIdle(std::chrono::seconds(2));
    }
  }
  timing.library.ms = vx::figures::Percentile(libraryMs, 50);
  timing.library.fixedMs = vx::figures::Percentile(libraryFixed, 50);
  timing.library.counted = timing.library.fixedMs / kIntervalMs;
  timing.floor.ms = vx::figures::Percentile(floorMs, 50);
  timing.floor.fixedMs = vx::figures::Percentile(floorFixed, 50);
  timing.floor.counted = timing.floor.fixedMs / kIntervalMs;
  timing.floor.result = timing.floorAnswered ? 1 : 0;
  for (int i = 0; i < kFloorPhases; ++i) timing.phasesUs[i] = vx::figures::Percentile(phasesUs[i], 50);
  return timing;
}

std::string CpuList(const cpu_set_t& set) {
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    if (!list.empty()) list += ",";
    list += std::to_string(cpu);
  }
  return list;
}

// The first COUNT of the CPUs this process may use (all of them if fewer).
cpu_set_t FirstCpus(int count) {
  cpu_set_t allowed, chosen;
  CPU_ZERO(&allowed);
  CPU_ZERO(&chosen);
  sched_getaffinity(0, sizeof allowed, &allowed);
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&chosen) < count; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &chosen);
  }
  return chosen;
}

void MeasureAgainstFloor(int argc, char** argv) {
  vx::testing::ControllerFixture pty(Attachment::Pty);
  if (pty.pty() == nullptr || !pty.pty()->ok()) {
    std::printf("pty: none could be made\n");
    return;
  }
  pty.firmware().SetProcedure('P', std::chrono::milliseconds(0), 1);
  pty.firmware().SetProcedure('Q', std::chrono::milliseconds(0), 1);
  std::printf(
      "\non a pty, answering at once: the library against the design floor (raw tty, a reader thread per call, "
      "3-byte reads ending 1 ms after their last byte, one hand-off an answer), calls alternately library and "
      "floor, medians (ms) of %s calls each;\nfixed = n clock-ended interval time-outs (the library's counted by "
      "the platform, the floor's by its reader); lib-floor in us;\nthe floor's phases, medians in us summed over "
      "its exchanges: open = from the call to the first write (open, termios, the reader's thread), answer = "
      "from the writes to the answers' first bytes (the pty and the simulated firmware), late = the intervals' "
      "ends beyond 1 ms, hand = from the end of each answer's last read to the caller running, close = from the "
      "last hand-off to the return (stop, join, close)\n",
      g_calls > 0 ? std::to_string(g_calls).c_str() : "11");
  std::printf("%-27s %-9s %14s %14s %8s %8s %8s %9s   %6s %6s %6s %6s %6s\n", "export", "CPUs", "library(n)",
              "floor(n)", "lib/fix", "flo/fix", "lib/flo", "lib-floor", "open", "answer", "late", "hand", "close");
  const cpu_set_t before = FirstCpus(CPU_SETSIZE);
  for (int cpus : {4, 1}) {
    const cpu_set_t set = FirstCpus(cpus);
    vx::figures::PinProcess(set);
    const std::string label = std::to_string(CPU_COUNT(&set)) + ":" + CpuList(set);
    double worstLibrary = 0, worstFloor = 0;
    for (const Command& command : Commands()) {
      const std::vector<Packet> packets = FloorPackets(command.name);
      if (packets.empty() || !Chosen(command, argc, argv)) continue;
      const FloorTiming t = TimeAgainstFloor(command, packets, pty, Runs(command));
      std::printf("%-27s %-9s %7.3f(%d)%4.0f %7.3f(%d)%4.0f %8.3f %8.3f %8.3f %+9.0f  ", command.name, label.c_str(),
                  t.library.ms, t.library.result, t.library.counted, t.floor.ms, t.floor.result, t.floor.counted,
                  t.library.ratio(), t.floor.ratio(), t.floor.ms > 0 ? t.library.ms / t.floor.ms : 0,
                  (t.library.ms - t.floor.ms) * 1e3);
      for (double us : t.phasesUs) std::printf(" %6.0f", us);
      std::printf("\n");
      worstLibrary = std::max(worstLibrary, t.library.ratio());
      worstFloor = std::max(worstFloor, t.floor.ratio());
    }
    std::printf("pty on %s CPU(s) %s: largest library/fixed %.3f, largest floor/fixed %.3f\n",
                std::to_string(CPU_COUNT(&set)).c_str(), CpuList(set).c_str(), worstLibrary, worstFloor);
  }
  vx::figures::PinProcess(before);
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
  MeasureAgainstFloor(argc, argv);
  return 0;
}
