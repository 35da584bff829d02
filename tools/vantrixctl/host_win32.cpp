// Windows: PORT is a device name (COM3, or \\.\COM12 as Windows spells device
// paths); stop requests are the console's Ctrl-C, Ctrl-Break and close events.
#include <windows.h>

#include "host.h"

namespace vx::ctl {
namespace {

constexpr char kDevicePrefix[] = "\\\\.\\";

void (*g_stop)() = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  g_stop();
  return TRUE;
}

}  // namespace

const char* PortHelp() { return "PORT is a port name (COM3, or \\\\.\\COM12), or PS2AUX for the PS/2 port."; }

ExitCode CheckPortKind(const std::string&, std::string*) { return kOk; }

std::string PortNameFor(const std::string& argument) {
  // The library puts the device prefix in front of the name itself.
  if (argument.rfind(kDevicePrefix, 0) == 0) return argument.substr(sizeof kDevicePrefix - 1);
  return argument;
}

void OnStopRequest(void (*stop)()) {
  g_stop = stop;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace vx::ctl
