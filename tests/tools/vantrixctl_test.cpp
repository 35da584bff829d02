// vantrixctl against the simulated controller on a pseudo-terminal, as a
// separate process: each command's output and exit code, ports that do not
// exist or are busy, a silent controller, bad command lines, live reports.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "Vantrix.h"
#include "Win32Api.h"
#include "child_process.h"
#include "support/controller_fixture.h"

namespace tools_test {
namespace {

using vx::testbed::ControllerFirmware;
using vx::testing::Attachment;
using vx::testing::ControllerFixture;

enum Exit { kOk = 0, kUsage = 1, kNoSuchPort = 2, kBusy = 3, kNoAnswer = 4, kFailed = 5 };

ProcessResult Ctl(const std::vector<std::string>& arguments, int timeoutMs = 30000) {
  return RunProgram(VANTRIXCTL_EXE, arguments, timeoutMs);
}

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

class VantrixctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller_ = std::make_unique<ControllerFixture>(Attachment::Pty);
    ASSERT_TRUE(controller_->pty()->ok());
  }
  ControllerFirmware& firmware() { return controller_->firmware(); }
  // The tty path, as a user would give it.
  const std::string& tty() const { return controller_->pty()->slavePath(); }
  // The port name this process has mapped to the tty.
  const std::string& portName() const { return controller_->portName(); }

 private:
  std::unique_ptr<ControllerFixture> controller_;
};

TEST_F(VantrixctlTest, EachCommandPrintsItsResultAndExits) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // after PORT
    std::function<void(ControllerFirmware&)> setup;
    int exit;
    std::function<std::string(ControllerFirmware&)> out;  // the exact standard output
    std::function<bool(ControllerFirmware&)> effect;      // on the controller
  };
  auto text = [](std::string s) { return [s](ControllerFirmware&) { return s; }; };
  auto none = [](ControllerFirmware&) {};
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
         for (int i = 0; i < 128; ++i) f.SetEepromWord(i, static_cast<uint16_t>(i * 0x0301 + 7));
       },
       kOk, DumpOf, nullptr},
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
    firmware().ClearFaults();
    c.setup(firmware());
    std::vector<std::string> arguments = {c.arguments[0], tty()};
    arguments.insert(arguments.end(), c.arguments.begin() + 1, c.arguments.end());
    const ProcessResult r = Ctl(arguments);
    EXPECT_EQ(r.exitCode, c.exit) << r.err;
    EXPECT_EQ(r.out, c.out(firmware()));
    if (c.exit != kOk) {
      EXPECT_NE(r.err.find("vantrixctl: "), std::string::npos) << "no message for the failure";
    }
    if (c.effect) {
      EXPECT_TRUE(c.effect(firmware()));
    }
  }
}

TEST_F(VantrixctlTest, APortThatDoesNotExistIsNamedAsSuch) {
  for (const std::string& port : {std::string("/dev/vantrix-no-such-tty"), std::string("/etc/hostname"),
                                 std::string("NOSUCHPORT")}) {
    SCOPED_TRACE(port);
    const ProcessResult r = Ctl({"version", port});
    EXPECT_EQ(r.exitCode, kNoSuchPort);
    EXPECT_NE(r.err.find("no such port"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(VantrixctlTest, ABusyPortIsToldApartAndLeftAlone) {
  struct Holder {
    const char* name;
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
         HANDLE h = CreateFileA(("\\\\.\\" + port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                0, nullptr);
         EXPECT_NE(h, INVALID_HANDLE_VALUE);
         return [h] { CloseHandle(h); };
       }},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.name);
    const auto release = holder.hold(portName());
    firmware().ClearLog();
    const ProcessResult busy = Ctl({"version", tty()});
    EXPECT_EQ(busy.exitCode, kBusy);
    EXPECT_NE(busy.err.find("busy"), std::string::npos) << busy.err;
    EXPECT_TRUE(firmware().Commands().empty()) << "a busy port was written to";
    release();
    EXPECT_EQ(Ctl({"probe", tty()}).exitCode, kOk) << "the port stays usable once released";
  }
}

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
      {"monitor", tty(), "--speed", "3"},
  };
  for (const auto& arguments : refused) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    firmware().ClearLog();
    const ProcessResult r = Ctl(arguments);
    EXPECT_EQ(r.exitCode, kUsage);
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(firmware().ReceivedBytes().empty());
  }
}

TEST_F(VantrixctlTest, HelpListsTheCommandsAndExplainsEach) {
  const ProcessResult all = Ctl({"--help"});
  EXPECT_EQ(all.exitCode, kOk);
  for (const char* command : {"probe", "eeprom-dump", "threshold-set", "monitor", "exit codes"})
    EXPECT_NE(all.out.find(command), std::string::npos) << command;
  for (const std::vector<std::string>& asked : {std::vector<std::string>{"help", "monitor"},
                                                std::vector<std::string>{"monitor", "--help"}}) {
    const ProcessResult one = Ctl(asked);
    EXPECT_EQ(one.exitCode, kOk);
    EXPECT_EQ(one.out.rfind("usage: vantrixctl monitor PORT [--count N] [--seconds S]\n", 0), 0u) << one.out;
  }
}

TEST_F(VantrixctlTest, VersionIsTheLibrarysAndOpensNoPort) {
  const ProcessResult r = Ctl({"--version"});
  EXPECT_EQ(r.exitCode, kOk);
  EXPECT_EQ(r.out, "vantrixctl " VANTRIX_VERSION_STRING "\n");
  EXPECT_TRUE(firmware().ReceivedBytes().empty());
}

TEST_F(VantrixctlTest, MonitorPrintsOneLinePerReportUntilTheCount) {
  ChildProcess monitor(VANTRIXCTL_EXE, {"monitor", tty(), "--count", "5", "--seconds", "20"});
  ASSERT_TRUE(monitor.started());
  // Touches until the monitor has had its five reports: those sent before its
  // port is open are not heard.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!monitor.Exited() && std::chrono::steady_clock::now() < deadline) {
    firmware().Touch(300, 1700, 2);
    firmware().Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const ProcessResult r = monitor.Wait(5000);
  EXPECT_EQ(r.exitCode, kOk) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  int count = 0, touching = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_TRUE(line == "touching 300 1700" || line == "released 300 1700") << line;
    touching += line.rfind("touching", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(count, 5);
  EXPECT_GE(touching, 1);
}

TEST_F(VantrixctlTest, MonitorEndsAfterItsSecondsWithoutReports) {
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = Ctl({"monitor", tty(), "--seconds", "1"}, 10000);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exitCode, kOk) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
}  // namespace tools_test
