// vantrixctl COMMAND PORT [ARGUMENTS]: a controller on a serial port, from the
// command line, through the touch library's exports. PORT is a port name (COM3)
// or a tty path (/dev/ttyUSB0). Exit codes are in exit_codes.h and the manual.
#include <cstdio>
#include <cstring>
#include <string>

#include "Vantrix.h"
#include "commands.h"
#include "exit_codes.h"
#include "host.h"
#include "port_target.h"

namespace {

using ctl::Command;

void Usage(FILE* to) {
  std::fprintf(to, "usage: vantrixctl COMMAND PORT [ARGUMENTS]\n"
                   "       vantrixctl help [COMMAND]\n"
                   "       vantrixctl --version\n"
                   "PORT is a port name (COM3, PS2AUX) or a tty path (/dev/ttyUSB0).\n\ncommands:\n");
  for (const Command& c : ctl::Commands()) {
    const std::string call = std::string(c.name) + (c.synopsis[0] != '\0' ? " " : "") + c.synopsis;
    std::fprintf(to, "  %-40s %s\n", call.c_str(), c.summary);
  }
  std::fprintf(to, "\nexit codes: 0 ok, 1 usage, 2 no such port, 3 port busy, 4 no controller answers,\n"
                   "            5 the command failed\n");
}

void CommandHelp(const Command& c) {
  std::printf("usage: vantrixctl %s PORT%s%s\n%s\n", c.name, c.synopsis[0] != '\0' ? " " : "", c.synopsis, c.details);
}

bool IsHelp(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "help") == 0;
}

int UsageError(const std::string& why) {
  std::fprintf(stderr, "vantrixctl: %s (vantrixctl help for usage)\n", why.c_str());
  return ctl::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return ctl::kUsage;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vantrixctl %s\n", VANTRIX_VERSION_STRING);
    return ctl::kOk;
  }
  if (IsHelp(argv[1])) {
    if (argc == 2) {
      Usage(stdout);
      return ctl::kOk;
    }
    const Command* command = ctl::FindCommand(argv[2]);
    if (command == nullptr) return UsageError(std::string("no command '") + argv[2] + "'");
    CommandHelp(*command);
    return ctl::kOk;
  }
  const Command* command = ctl::FindCommand(argv[1]);
  if (command == nullptr) return UsageError(std::string("no command '") + argv[1] + "'");
  for (int i = 2; i < argc; ++i) {
    if (IsHelp(argv[i]) && std::strcmp(argv[i], "help") != 0) {
      CommandHelp(*command);
      return ctl::kOk;
    }
  }
  if (argc < 3) return UsageError(std::string(command->name) + " needs a PORT");
  const std::string portArgument = argv[2];
  const ctl::Arguments arguments(argv + 3, argv + argc);
  std::string why;
  if (!command->check(arguments, &why)) return UsageError(why);

  const std::string portName = ctl::PortNameFor(portArgument);
  if (const ctl::ExitCode opens = ctl::CheckPortOpens(portName, &why); opens != ctl::kOk) {
    std::fprintf(stderr, "vantrixctl: %s: %s\n", portArgument.c_str(), why.c_str());
    return opens;
  }
  if (command->probeFirst && IsControllerOnCommPort(portName.c_str()) != 1) {
    std::fprintf(stderr, "vantrixctl: %s: no controller answers on the port\n", portArgument.c_str());
    return ctl::kNoAnswer;
  }
  return command->run(portName, arguments);
}
