// vantrixctl against the simulated controller on a pseudo-terminal, as a
// separate process: each command's output and exit code, ports that do not
// exist, are not ttys, are busy or may not be opened, a silent controller,
// command-line conventions, live reports and a line that hangs up.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "Vantrix.h"
#include "Win32Api.h"
#include "child_process.h"
#include "support/controller_fixture.h"

namespace vx::tools_test {
namespace {

using vx::testbed::ControllerFirmware;
using vx::testing::Attachment;
using vx::testing::ControllerFixture;

// The exit codes that vantrixctl is expected to return. They are written out as numbers here, so a
// code renumbered in the program shows up as a failing test. A run killed at its time-out gives
// -1, which equals none of them.
enum Exit {
  kOk = 0, kUsage = 1, kNoSuchPort = 2, kBusy = 3, kNoAnswer = 4, kFailed = 5, kNotATty = 6, kDenied = 7, kHungUp = 8
};

// A run of the program that ends on its own (its seconds out, the line hung
// up) has ended within this, its start-up under the sanitizers included.
constexpr std::chrono::seconds kEndsOnItsOwnWithin{5};

ProcessResult Ctl(const std::vector<std::string>& arguments, int timeoutMs = 30000) {
  return RunProgram(VANTRIXCTL_EXE, arguments, timeoutMs);
}

// Builds the exact text expected of eeprom-dump from the simulated words: 16 lines of 8 words,
// each line led by the decimal index of its first word. With the fill used in the dump case, word
// 8 is 8 * 0x0301 + 7 = 0x180F, so the second line begins "008: 180F".
std::string DumpOf(const ControllerFirmware& firmware) {
  std::ostringstream text;
  char line[64];
  for (int row = 0; row < 128; row += 8) {
    std::snprintf(line, sizeof line, "%03d:", row);
    text << line;
    for (int i = row; i < row + 8; ++i) {
      std::snprintf(line, sizeof line, " %04X", firmware.EepromWord(i));
      text << line;
    }
    text << "\n";
  }
  return text.str();
}

// Gives each test a new simulated controller on a pseudo-terminal. vantrixctl runs as another
// process on the tty, while the firmware object lives in this one, so a test can prepare the
// controller before a run and look at what reached it afterwards.
class VantrixctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller_ = std::make_unique<ControllerFixture>(Attachment::Pty);
    // A fatal failure in SetUp keeps the test body from running, so no test works with a
    // pseudo-terminal that did not open.
    ASSERT_TRUE(controller_->pty()->ok());
  }
  ControllerFirmware& firmware() { return controller_->firmware(); }
  // The tty path, as a user would give it.
  const std::string& tty() const { return controller_->pty()->slavePath(); }
  // The port name this process has mapped to the tty.
  const std::string& portName() const { return controller_->portName(); }
  // Touches at raw (300, 1700) until MONITOR has ended (those sent before its
  // port is open are not heard); its result.
  ProcessResult TouchUntilItEnds(ChildProcess& monitor) {
    // The limit keeps a monitor that never ends from holding up the suite: the touches stop after
    // 15 s, and Wait then kills it after 5 s more, giving exit code -1.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!monitor.Exited() && std::chrono::steady_clock::now() < deadline) {
      firmware().Touch(300, 1700, 2);
      firmware().Release();
      // A sleep: a touch every 100 ms, as a finger would, until the monitor
      // (another process, which says nothing) has heard enough of them.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return monitor.Wait(5000);
  }
  // Closes the pty's master: the controller's end of the line goes away.
  void HangUp() { controller_.reset(); }

 private:
  // Null after HangUp, so firmware(), tty() and portName() may not be called from then on.
  std::unique_ptr<ControllerFixture> controller_;
};

// Runs a table of commands against one controller. Each row prepares the firmware, then states the
// exit code, the exact standard output and, where the command changes something, the state it must
// leave in the controller.
TEST_F(VantrixctlTest, EachCommandPrintsItsResultAndExits) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // after PORT
    std::function<void(ControllerFirmware&)> setup;
    int exit;
    std::function<std::string(ControllerFirmware&)> out;  // the exact standard output
    std::function<bool(ControllerFirmware&)> effect;      // on the controller
  };
  // The expected output is a function of the firmware because DumpOf has to compute its text; this
  // wraps a fixed string in the same shape.
  auto text = [](std::string s) { return [s](ControllerFirmware&) { return s; }; };
  auto none = [](ControllerFirmware&) {};
  // Numbers are given in decimal and in hexadecimal, so 0x0B must arrive as 11 and be echoed as
  // 11. Failing rows expect an empty standard output: a dump that meets one silent word must print
  // none of the words it did read.
  const std::vector<Case> cases = {
      {"probe", {"probe"}, none, kOk, text("a controller answers\n"), nullptr},
      {"version", {"version"}, [](ControllerFirmware& f) { f.SetVersion("3.14"); }, kOk, text("3.14\n"), nullptr},
      {"model", {"model"}, [](ControllerFirmware& f) { f.SetModel("VT-9"); }, kOk, text("VT-9\n"), nullptr},
      {"type", {"type"}, [](ControllerFirmware& f) { f.SetType("SERIAL 4W"); }, kOk, text("SERIAL 4W\n"), nullptr},
      {"threshold", {"threshold"}, [](ControllerFirmware& f) { f.SetThreshold({5, 6, 7, 200}); }, kOk,
       text("5 6 7 200\n"), nullptr},
      {"threshold-set", {"threshold-set", "9", "10", "0x0B", "255"}, none, kOk, text("threshold 9 10 11 255 sent\n"),
       [](ControllerFirmware& f) { return f.Threshold() == vx::testbed::Bytes{9, 10, 11, 255}; }},
      {"eeprom-write", {"eeprom-write", "70", "0xBEEF"}, none, kOk, text("word 70 = 0xBEEF written\n"),
       [](ControllerFirmware& f) { return f.EepromWord(70) == 0xBEEF; }},
      {"eeprom-write unacknowledged", {"eeprom-write", "3", "17"},
       [](ControllerFirmware& f) { f.DropWriteAcknowledgement(3); }, kFailed, text(""), nullptr},
      {"eeprom-dump",
       {"eeprom-dump"},
       [](ControllerFirmware& f) {
         // The factor is odd, so all 128 words differ and a swapped or repeated one shows in the
         // dump. High values wrap to 16 bits: word 127 is 97670, stored as 0x7D86.
         for (int i = 0; i < 128; ++i) f.SetEepromWord(i, static_cast<uint16_t>(i * 0x0301 + 7));
       },
       kOk, DumpOf, nullptr},
      {"eeprom-read", {"eeprom-read", "70"}, [](ControllerFirmware& f) { f.SetEepromWord(70, 0xBEEF); }, kOk,
       text("word 70 = 0xBEEF\n"), nullptr},
      {"eeprom-read of a zero word", {"eeprom-read", "0x05"}, [](ControllerFirmware& f) { f.SetEepromWord(5, 0); },
       kOk, text("word 5 = 0x0000\n"), nullptr},
      {"eeprom-read of a silent word", {"eeprom-read", "90"}, [](ControllerFirmware& f) { f.SilenceWordRead(90); },
       kFailed, text(""), nullptr},
      {"eeprom-dump with a silent word", {"eeprom-dump"}, [](ControllerFirmware& f) { f.SilenceWordRead(90); },
       kFailed, text(""), nullptr},
      {"hw-calibrate", {"hw-calibrate"},
       [](ControllerFirmware& f) { f.SetProcedure('P', std::chrono::milliseconds(30), 1); }, kOk,
       text("hardware calibration done\n"), nullptr},
      {"hw-calibrate failing", {"hw-calibrate"},
       [](ControllerFirmware& f) { f.SetProcedure('P', std::chrono::milliseconds(30), 0); }, kFailed, text(""),
       nullptr},
      {"stray-collection", {"stray-collection"},
       [](ControllerFirmware& f) { f.SetProcedure('Q', std::chrono::milliseconds(30), 1); }, kOk,
       text("stray collection done\n"), nullptr},
      {"silent controller: probe", {"probe"}, [](ControllerFirmware& f) { f.SetSilent(true); }, kNoAnswer, text(""),
       nullptr},
      {"silent controller: version", {"version"}, [](ControllerFirmware& f) { f.SetSilent(true); }, kNoAnswer,
       text(""), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one controller, so faults set by an earlier row have to go before the next
    // setup runs.
    firmware().ClearFaults();
    c.setup(firmware());
    // The tty goes in right after the command name: {"eeprom-write", "70", "0xBEEF"} is run as
    // eeprom-write TTY 70 0xBEEF.
    std::vector<std::string> arguments = {c.arguments[0], tty()};
    arguments.insert(arguments.end(), c.arguments.begin() + 1, c.arguments.end());
    const ProcessResult r = Ctl(arguments);
    EXPECT_EQ(r.exitCode, c.exit) << r.err;
    // The expected text is computed after the run, from the words the controller holds by then.
    EXPECT_EQ(r.out, c.out(firmware()));
    if (c.exit != kOk) {
      EXPECT_NE(r.err.find("vantrixctl: "), std::string::npos) << "no message for the failure";
    }
    if (c.effect) {
      EXPECT_TRUE(c.effect(firmware()));
    }
  }
}

// Checks the message as well as the code, since different causes can share a code: PS2AUX exits
// like a missing port but has to say why. /dev/null and /tmp exist, so they must be told apart
// from a missing port, and an empty name counts as a usage error.
TEST_F(VantrixctlTest, APortThatCannotBeUsedIsNamedForWhatItIs) {
  const struct {
    std::string port;
    int exit;
    const char* says;
  } cases[] = {
      {"/dev/vantrix-no-such-tty", kNoSuchPort, "no such port"},
      {"NOSUCHPORT", kNoSuchPort, "no such port"},
      {"PS2AUX", kNoSuchPort, "only on Windows"},
      {"/etc/hostname", kNotATty, "not a tty"},
      {"/dev/null", kNotATty, "not a tty"},
      {"/tmp", kNotATty, "not a tty"},
      {"", kUsage, "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    const ProcessResult r = Ctl({"version", c.port});
    EXPECT_EQ(r.exitCode, c.exit);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Gives the tty the ownership of a serial device node, then runs vantrixctl as a user outside its
// group. Changing the owner and switching the user both need root, so the test is skipped without
// it, or when the user, the group or setpriv is absent.
TEST_F(VantrixctlTest, APortTheUserMayNotOpenNamesTheGroupThatMay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run vantrixctl as another user";
  const passwd* nobody = getpwnam("nobody");
  const group* dialout = getgrnam("dialout");
  if (nobody == nullptr || dialout == nullptr || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs the user nobody, the group dialout and setpriv";
  // The tty as a serial port's device node is: the group dialout may use it.
  ASSERT_EQ(chown(tty().c_str(), 0, dialout->gr_gid), 0);
  // Mode 0660 leaves nothing for others. The user nobody is not the owner, and --clear-groups
  // below drops the supplementary groups, so the open is refused.
  ASSERT_EQ(chmod(tty().c_str(), 0660), 0);
  // setpriv replaces itself with the program it is given, so the exit code and messages captured
  // here are those of vantrixctl.
  const ProcessResult r = RunProgram("/usr/bin/setpriv", {"--reuid=" + std::to_string(nobody->pw_uid),
                                                          "--regid=" + std::to_string(nobody->pw_gid),
                                                          "--clear-groups", VANTRIXCTL_EXE, "version", tty()});
  EXPECT_EQ(r.exitCode, kDenied) << r.err;
  EXPECT_NE(r.err.find("permission denied"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("group 'dialout'"), std::string::npos) << r.err;
  // The refusal has to come from the open itself, with nothing sent to the controller.
  EXPECT_TRUE(firmware().ReceivedBytes().empty());
}

// Holds the port from this process in two ways, through the library's own working port and through
// a bare handle. Each time vantrixctl must exit as busy, name this process as the holder and send
// nothing, and it must reach the controller again after the release.
TEST_F(VantrixctlTest, ABusyPortIsToldApartAndLeftAlone) {
  struct Holder {
    const char* name;
    // Takes the port and returns a closure that lets it go. The closure keeps the key or handle by
    // value, as the local variable is gone by the time it runs.
    std::function<std::function<void()>(const std::string& port)> hold;  // returns the release
  } holders[] = {
      {"a working port",
       [](const std::string& port) -> std::function<void()> {
         int32_t key = 0;
         EXPECT_EQ(CreateWorkingCommPort(port.c_str(), &key, 0), 1);
         return [key] { EXPECT_EQ(CloseWorkingCommPort(key), 1); };
       }},
      {"another handle",
       [](const std::string& port) -> std::function<void()> {
         // Share mode 0 refuses other opens for as long as this handle is open.
         HANDLE h = CreateFileA(("\\\\.\\" + port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                0, nullptr);
         EXPECT_NE(h, INVALID_HANDLE_VALUE);
         return [h] { CloseHandle(h); };
       }},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.name);
    const auto release = holder.hold(portName());
    // Cleared after the port is taken, so that only commands sent during the busy run can show up
    // in the check below.
    firmware().ClearLog();
    const ProcessResult busy = Ctl({"version", tty()});
    EXPECT_EQ(busy.exitCode, kBusy);
    EXPECT_NE(busy.err.find("busy"), std::string::npos) << busy.err;
    EXPECT_NE(busy.err.find("process " + std::to_string(getpid())), std::string::npos) << "the holder: " << busy.err;
    EXPECT_TRUE(firmware().Commands().empty()) << "a busy port was written to";
    // Called after the checks on the busy run, because the probe that follows needs the port free.
    release();
    EXPECT_EQ(Ctl({"probe", tty()}).exitCode, kOk) << "the port stays usable once released";
  }
}

// Each line is wrong in one way: a missing or surplus argument, an unknown command, an option that
// belongs to another command, or the port given twice. Numbers are tried just past their limits:
// 128 for a word index that ends at 127, 65536 for a 16-bit value and 256 for a threshold byte.
TEST_F(VantrixctlTest, BadCommandLinesAreRefusedBeforeThePortIsTouched) {
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"frobnicate", tty()},
      {"version"},
      {"version", tty(), "extra"},
      {"eeprom-write", tty(), "128", "1"},
      {"eeprom-write", tty(), "1", "65536"},
      {"eeprom-write", tty(), "1", "-1"},
      {"eeprom-write", tty(), "1"},
      {"threshold-set", tty(), "1", "2", "3"},
      {"threshold-set", tty(), "1", "2", "3", "256"},
      {"monitor", tty(), "--count"},
      {"monitor", tty(), "--count", "0"},
      {"monitor", tty(), "--count=x"},
      {"monitor", tty(), "--speed", "3"},
      {"version", tty(), "--timestamps"},
      {"eeprom-read", tty()},
      {"eeprom-read", tty(), "128"},
      {"eeprom-restore", tty(), "/nonexistent/dump.txt"},
      {"--port", tty(), "version", tty()},
      {"list", tty()},
  };
  for (const auto& arguments : refused) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    // The log is cleared for each command line, so a byte that does arrive is blamed on the right
    // one.
    firmware().ClearLog();
    const ProcessResult r = Ctl(arguments);
    EXPECT_EQ(r.exitCode, kUsage);
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(firmware().ReceivedBytes().empty());
  }
}

// Checks the general help for a few commands and the exit codes, then asks for help on one command
// in three ways that must give the same usage line.
TEST_F(VantrixctlTest, HelpListsTheCommandsAndExplainsEach) {
  const ProcessResult all = Ctl({"--help"});
  EXPECT_EQ(all.exitCode, kOk);
  for (const char* command : {"probe", "eeprom-dump", "threshold-set", "monitor", "exit codes"})
    EXPECT_NE(all.out.find(command), std::string::npos) << command;
  for (const std::vector<std::string>& asked : {std::vector<std::string>{"help", "monitor"},
                                                std::vector<std::string>{"monitor", "--help"},
                                                std::vector<std::string>{"-h", "monitor"}}) {
    const ProcessResult one = Ctl(asked);
    EXPECT_EQ(one.exitCode, kOk);
    // rfind with position 0 can match at the start alone, so the usage line must come first; more
    // text may follow it.
    EXPECT_EQ(one.out.rfind("usage: vantrixctl monitor PORT [-c N] [-s S] [-t]\n", 0), 0u) << one.out;
  }
}

// The expected text is joined at compile time from the version in the library's header, so the
// test follows a new version without an edit. The controller must receive nothing, as no port is
// named.
TEST_F(VantrixctlTest, VersionIsTheLibrarysAndOpensNoPort) {
  const ProcessResult r = Ctl({"--version"});
  EXPECT_EQ(r.exitCode, kOk);
  EXPECT_EQ(r.out, "vantrixctl " VANTRIX_VERSION_STRING "\n");
  EXPECT_TRUE(firmware().ReceivedBytes().empty());
}

// The count must end the run, well before the 20 s limit. The monitor is started without waiting
// for its port to open, so the touches are repeated until it exits.
TEST_F(VantrixctlTest, MonitorPrintsOneLinePerReportUntilTheCount) {
  ChildProcess monitor(VANTRIXCTL_EXE, {"monitor", tty(), "--count", "5", "--seconds", "20"});
  ASSERT_TRUE(monitor.started());
  const ProcessResult r = TouchUntilItEnds(monitor);
  EXPECT_EQ(r.exitCode, kOk) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  int count = 0, touching = 0;
  while (std::getline(lines, line)) {
    ++count;
    // A release is printed with the position of the touch it ends, so both kinds of line carry the
    // same coordinates.
    EXPECT_TRUE(line == "touching 300 1700" || line == "released 300 1700") << line;
    touching += line.rfind("touching", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(count, 5);
  // Without this, five lines that all say "released" would pass.
  EXPECT_GE(touching, 1);
}

// No touch is sent, so the time limit alone can end the run, and running out of time counts as
// success. The run must take at least 0.9 s, a tenth less than asked, and less than 5 s, which
// leaves room for starting the process.
TEST_F(VantrixctlTest, MonitorEndsAfterItsSecondsWithoutReports) {
  constexpr auto kMonitorTime = std::chrono::seconds(1);
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = Ctl({"monitor", tty(), "--seconds", std::to_string(kMonitorTime.count())}, 10000);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exitCode, kOk) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_GE(took, kMonitorTime - std::chrono::milliseconds(100));
  EXPECT_LT(took, kEndsOnItsOwnWithin);
}

// One command in five spellings must give one result: the port as an argument, as a long option
// before or after the command, as -p, and after the "--" that ends the options.
TEST_F(VantrixctlTest, CommandLinesFollowGetoptConventions) {
  firmware().SetVersion("7.1");
  const std::vector<std::vector<std::string>> same = {
      {"version", tty()},
      {"--port", tty(), "version"},
      {"version", "--port=" + tty()},
      {"-p", tty(), "version"},
      {"version", "--", tty()},
  };
  for (const auto& arguments : same) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProcessResult r = Ctl(arguments);
    EXPECT_EQ(r.exitCode, kOk) << r.err;
    EXPECT_EQ(r.out, "7.1\n");
  }
  // VANTRIX_PORT names the port when the command line does not.
  setenv("VANTRIX_PORT", tty().c_str(), 1);
  const ProcessResult fromEnvironment = Ctl({"eeprom-write", "70", "0x1234"});
  // The variable still names the working tty here, so the "no such port" code can come only from
  // the path on the command line.
  const ProcessResult overridden = Ctl({"version", "/dev/vantrix-no-such-tty"});
  unsetenv("VANTRIX_PORT");
  EXPECT_EQ(fromEnvironment.exitCode, kOk) << fromEnvironment.err;
  EXPECT_EQ(firmware().EepromWord(70), 0x1234);
  EXPECT_EQ(overridden.exitCode, kNoSuchPort) << "the command line's PORT comes first";
}

// Saves a dump, spoils four words and restores them, then repeats the restore with a write that
// goes unacknowledged and with a file that is cut short.
TEST_F(VantrixctlTest, EepromRestoreWritesADumpBackAndVerifiesIt) {
  for (int i = 0; i < 128; ++i) firmware().SetEepromWord(i, static_cast<uint16_t>(0x1000 + i * 7));
  // The process id in the name keeps test processes running side by side from sharing the file.
  const std::string dump = ::testing::TempDir() + "vantrixctl_dump_" + std::to_string(getpid()) + ".txt";
  const ProcessResult dumped = Ctl({"eeprom-dump", tty()});
  ASSERT_EQ(dumped.exitCode, kOk) << dumped.err;
  // The temporary stream closes at the end of the statement, so the file is complete before
  // vantrixctl reads it. The line added in front checks that a comment is accepted in a dump.
  std::ofstream(dump) << "# saved before the change\n" << dumped.out;
  // Four words now differ from the dump, among them the first and the last. The report must say 4
  // written, not 128, so words that already match must be left alone.
  for (int i : {0, 63, 64, 127}) firmware().SetEepromWord(i, 0xDEAD);

  const ProcessResult restored = Ctl({"eeprom-restore", tty(), dump}, 60000);
  EXPECT_EQ(restored.exitCode, kOk) << restored.err;
  EXPECT_EQ(restored.out, "4 words written, all 128 verified\n");
  for (int i = 0; i < 128; ++i) EXPECT_EQ(firmware().EepromWord(i), 0x1000 + i * 7) << "word " << i;

  // Word 64 is again the one word that differs, so its missing acknowledgement is what the restore
  // runs into, and the message has to name it.
  firmware().SetEepromWord(64, 0xDEAD);
  firmware().DropWriteAcknowledgement(64);
  const ProcessResult unacknowledged = Ctl({"eeprom-restore", tty(), dump}, 60000);
  EXPECT_EQ(unacknowledged.exitCode, kFailed);
  EXPECT_NE(unacknowledged.err.find("word 64"), std::string::npos) << unacknowledged.err;

  // A file that is not a whole dump is refused before the port is touched.
  firmware().ClearFaults();
  firmware().ClearLog();
  // Cuts the text at the label of its last line, which leaves 15 of the 16 lines, or 120 of the
  // 128 words. Opening the file again replaces the earlier contents.
  std::ofstream(dump) << dumped.out.substr(0, dumped.out.rfind("120:"));
  const ProcessResult partial = Ctl({"eeprom-restore", tty(), dump});
  std::remove(dump.c_str());
  EXPECT_EQ(partial.exitCode, kUsage);
  EXPECT_NE(partial.err.find("missing"), std::string::npos) << partial.err;
  EXPECT_TRUE(firmware().ReceivedBytes().empty());
}

// Also mixes short options, placed before the port, with a long one behind it.
TEST_F(VantrixctlTest, MonitorTimestampsAreMonotonicSeconds) {
  ChildProcess monitor(VANTRIXCTL_EXE, {"monitor", "-t", "-c", "3", tty(), "--seconds=20"});
  ASSERT_TRUE(monitor.started());
  const ProcessResult r = TouchUntilItEnds(monitor);
  EXPECT_EQ(r.exitCode, kOk) << r.err;
  std::istringstream lines(r.out);
  double previous = 0;
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    double seconds = -1;
    char state[16] = {};
    int x = 0, y = 0;
    // All four fields must convert. The width 15 leaves room in state for the closing null.
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf %15s %d %d", &seconds, state, &x, &y), 4) << line;
    // Equal times pass, since two reports may fall within one printed step of the clock.
    EXPECT_GE(seconds, previous) << line;
    EXPECT_EQ(x, 300);
    previous = seconds;
  }
  EXPECT_EQ(count, 3);
}

// Cuts the line under a running monitor and expects an exit code of its own. The monitor was given
// 30 s and Wait allows 10, so running out its time cannot pass for noticing the hang-up.
TEST_F(VantrixctlTest, MonitorEndsWithItsOwnCodeWhenTheLineHangsUp) {
  ChildProcess monitor(VANTRIXCTL_EXE, {"monitor", tty(), "--seconds", "30"});
  ASSERT_TRUE(monitor.started());
  // Until the monitor's first report, its port is known to be open.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // A command in the log proves that the monitor has opened the port and written to it. After 10 s
  // the test goes on regardless, and the exit code decides.
  while (firmware().Commands().empty() && std::chrono::steady_clock::now() < deadline)
    // A sleep between two looks at another process's effect, which sends no message.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // A sleep: the monitor, another process, is in its read of the line when it hangs up.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Taken before the line is cut, so the time checked at the end includes the hang-up itself.
  const auto closed = std::chrono::steady_clock::now();
  // Destroys the fixture, firmware included, so the checks that follow use the monitor's result
  // alone.
  HangUp();
  const ProcessResult r = monitor.Wait(10000);
  EXPECT_EQ(r.exitCode, kHungUp) << r.err;
  EXPECT_NE(r.err.find("hung up"), std::string::npos) << r.err;
  EXPECT_LT(std::chrono::steady_clock::now() - closed, kEndsOnItsOwnWithin) << "not noticed at once";
}

}  // namespace
}  // namespace vx::tools_test
