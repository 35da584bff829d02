// Before a command runs, the port is opened once the way the library opens it,
// so that a port that does not exist and one that is busy can be told apart.
// (The PORT argument becomes a port name through PortNameFor, host.h: on POSIX
// hosts a tty path is mapped to an internal port name first.)
#pragma once

#include <string>

#include "exit_codes.h"

namespace ctl {

// kOk when the port can be opened now; otherwise kNoSuchPort or kPortBusy, with
// a sentence for the user in *why.
ExitCode CheckPortOpens(const std::string& portName, std::string* why);

}  // namespace ctl
