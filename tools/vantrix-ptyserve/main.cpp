// vantrix-ptyserve: serves the simulated touch controller on a pseudo-terminal,
// so that a program that only knows serial ports (a Windows program under Wine,
// say) can talk to it. Prints the terminal's slave path on its first line, then
// serves until SIGTERM or SIGINT, or until its standard input closes.
//
// A host packet with the private letter 'z' makes the controller play touches
// (see touch_script.h); --touch-every plays one short touch periodically.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "testbed/attach/pty_bridge.h"
#include "testbed/controller/controller_firmware.h"
#include "touch_script.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnStopSignal(int) { g_stop = 1; }

struct Options {
  std::string portName = "COM5";
  std::string version, model, type;
  int reportMs = -1;
  int touchEveryMs = 0;
  bool pacing = false;
  bool watchStdin = true;
};

void Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--version TEXT] [--model TEXT] [--type TEXT] [--report-ms N]\n"
               "          [--touch-every MS] [--pacing] [--port NAME] [--ignore-stdin]\n",
               program);
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    auto number = [&](int& out) {
      std::string text;
      if (!value(text)) return false;
      char* end = nullptr;
      const long n = std::strtol(text.c_str(), &end, 10);
      if (end == text.c_str() || *end != '\0' || n < 0 || n > 3600000) return false;
      out = static_cast<int>(n);
      return true;
    };
    bool ok = true;
    if (arg == "--version") ok = value(options.version);
    else if (arg == "--model") ok = value(options.model);
    else if (arg == "--type") ok = value(options.type);
    else if (arg == "--port") ok = value(options.portName);
    else if (arg == "--report-ms") ok = number(options.reportMs);
    else if (arg == "--touch-every") ok = number(options.touchEveryMs);
    else if (arg == "--pacing") options.pacing = true;
    else if (arg == "--ignore-stdin") options.watchStdin = false;
    else ok = false;
    if (!ok) return false;
  }
  return true;
}

// True once standard input has reached its end.
bool StdinClosed(int timeoutMs) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, timeoutMs) <= 0) return false;
  char buffer[256];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  return n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    Usage(argv[0]);
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  auto firmware = std::make_shared<vx::testbed::ControllerFirmware>();
  if (!options.version.empty()) firmware->SetVersion(options.version);
  if (!options.model.empty()) firmware->SetModel(options.model);
  if (!options.type.empty()) firmware->SetType(options.type);
  if (options.reportMs >= 0) firmware->SetReportPeriod(std::chrono::milliseconds(options.reportMs));
  firmware->SetLinePacing(options.pacing);

  vx::testbed::PtyBridge bridge(firmware, options.portName);
  if (!bridge.ok()) {
    std::fprintf(stderr, "vantrix-ptyserve: no pseudo-terminal available\n");
    return 1;
  }
  std::printf("%s\n", bridge.slavePath().c_str());
  std::fflush(stdout);

  vx::ptyserve::TouchPlayer player(*firmware);
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::milliseconds(options.touchEveryMs);
  Clock::time_point nextPeriodicTouch = Clock::now() + period;
  size_t seen = 0;
  constexpr int kPollMs = 20;

  while (!g_stop) {
    if (options.watchStdin) {
      if (StdinClosed(kPollMs)) break;
    } else {
      poll(nullptr, 0, kPollMs);
    }
    // Only the commands that came since the last look.
    for (const auto& command : firmware->CommandsFrom(seen, &seen)) {
      if (command.letter != vx::ptyserve::kTouchScriptLetter) continue;
      if (auto script = vx::ptyserve::ParseTouchScript(command.payload)) player.Play(std::move(*script));
    }
    if (options.touchEveryMs > 0 && Clock::now() >= nextPeriodicTouch) {
      player.Play(vx::ptyserve::TouchScript{std::chrono::milliseconds(0), {{1024, 1024, 5}}});
      nextPeriodicTouch += period;
    }
  }
  return 0;
}
