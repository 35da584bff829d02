// vantrixctl's exit codes, for scripts.
#pragma once

namespace ctl {

enum ExitCode : int {
  kOk = 0,
  kUsage = 1,          // bad command line
  kNoSuchPort = 2,     // the port does not exist (or is not a serial port)
  kPortBusy = 3,       // another handle holds the port
  kNoAnswer = 4,       // no controller answers on the port
  kCommandFailed = 5,  // the controller answered the probe but the command failed
};

}  // namespace ctl
