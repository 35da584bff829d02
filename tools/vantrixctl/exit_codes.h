// vantrixctl's exit codes, for scripts.
#pragma once

namespace vx::ctl {

enum ExitCode : int {
  kOk = 0,
  kUsage = 1,             // bad command line or file (nothing is sent)
  kNoSuchPort = 2,        // the port does not exist, or is not offered on this system
  kPortBusy = 3,          // another handle holds the port
  kNoAnswer = 4,          // no controller answers on the port
  kCommandFailed = 5,     // the controller answered the probe but the command failed
  kNotATty = 6,           // the path exists but is not a serial port
  kPermissionDenied = 7,  // the user may not open the port
  kHungUp = 8,            // monitor: the line hung up (the other end closed, the adapter went)
};

}  // namespace vx::ctl
