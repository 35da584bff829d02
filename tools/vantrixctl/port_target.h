// The PORT argument: a port name the library opens as it stands (COM3, PS2AUX),
// or a tty path, which is mapped to an internal port name first. Before a
// command runs, the port is opened once the way the library opens it, so that
// a port that does not exist and one that is busy can be told apart.
#pragma once

#include <string>

#include "exit_codes.h"

namespace ctl {

// The name the library is to be given for ARGUMENT.
std::string PortNameFor(const std::string& argument);

// kOk when the port can be opened now; otherwise kNoSuchPort or kPortBusy, with
// a sentence for the user in *why.
ExitCode CheckPortOpens(const std::string& portName, std::string* why);

}  // namespace ctl
