// POSIX hosts: PORT may be a tty path, mapped to an internal port name of the
// platform; stop requests are SIGINT and SIGTERM; there is no PS/2 port.
#include <strings.h>

#include <csignal>
#include <cstdlib>

#include "host.h"
#include "platform/tty.h"

namespace vx::ctl {
namespace {

// The name a tty path is opened under. Its environment variable is cleared so
// that the mapping made here is the one that counts.
constexpr char kMappedName[] = "COM250";

bool IsPath(const std::string& argument) { return argument.find('/') != std::string::npos; }

void (*g_stop)() = nullptr;
void OnSignal(int) { g_stop(); }

}  // namespace

const char* PortHelp() { return "PORT is a tty path (/dev/ttyUSB0) or a port name (COM1 is /dev/ttyS0)."; }

std::string PortNameFor(const std::string& argument) {
  if (!IsPath(argument)) return argument;
  unsetenv((std::string("VANTRIX_TTY_") + kMappedName).c_str());
  vx::platform::MapTty(kMappedName, argument);
  return kMappedName;
}

ExitCode CheckPortKind(const std::string& argument, std::string* why) {
  if (strcasecmp(argument.c_str(), "PS2AUX") != 0) return kOk;
  *why = "no such port: the PS/2 port exists only on Windows; on Linux give a serial port";
  return kNoSuchPort;
}

void OnStopRequest(void (*stop)()) {
  g_stop = stop;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace vx::ctl
