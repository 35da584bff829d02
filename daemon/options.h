// vantrixd's command line.
#pragma once

#include <string>

#include "daemon/daemon.h"

namespace vx::daemon {

struct CommandLine {
  DaemonOptions daemon;
  std::string uinputPath = "/dev/uinput";
};

// False with a message for a command line that is not right.
bool ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* message);
extern const char kUsage[];

}  // namespace vx::daemon
