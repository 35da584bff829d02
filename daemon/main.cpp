// vantrixd: see daemon.h and docs/vantrixd.md.
#include <signal.h>

#include <cstdio>
#include <string>

#include "daemon/options.h"

int main(int argc, char** argv) {
  vx::daemon::CommandLine line;
  std::string message;
  if (!vx::daemon::ParseCommandLine(argc, argv, &line, &message)) {
    std::fputs(message.c_str(), stderr);
    return message == vx::daemon::kUsage ? 0 : 2;
  }
  const std::string uinput = line.uinputPath;
  line.daemon.sinks = [uinput] { return vx::daemon::MakeUinputSink(uinput); };

  // The signals that end the daemon are taken by sigwait below, on this thread
  // only: every thread started from here on has them blocked.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  vx::daemon::Daemon daemon(std::move(line.daemon));
  if (!daemon.Start(&message)) {
    std::fprintf(stderr, "vantrixd: %s\n", message.c_str());
    return 1;
  }
  std::fprintf(stderr, "vantrixd: serving\n");
  int signal = 0;
  sigwait(&ending, &signal);
  daemon.Stop();
  return 0;
}
