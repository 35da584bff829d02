// Before a command runs, the port is opened once the way the library opens it,
// so that a port that does not exist, one that is busy and one the user may not
// open can be told apart (the host back-end says which, host.h).
#pragma once

#include <string>

#include "exit_codes.h"

namespace vx::ctl {

// kOk when PORTNAME (given as ARGUMENT) can be opened now; otherwise the exit
// code of the case, with a sentence for the user in *why.
ExitCode CheckPortOpens(const std::string& argument, const std::string& portName, std::string* why);

}  // namespace vx::ctl
