// Windows: why a port did not open, from the open's error code alone.
#include <string>

#include "host.h"

namespace vx::ctl {
namespace {

constexpr unsigned long kFileNotFound = 2, kPathNotFound = 3, kAccessDenied = 5, kSharingViolation = 32;
// How Wine reports a tty that another process holds exclusively (Windows itself
// reports a COM port in use as access denied).
constexpr unsigned long kLockViolation = 33;

}  // namespace

ExitCode DiagnoseOpenFailure(const std::string&, const std::string&, unsigned long error, std::string* why) {
  if (error == kAccessDenied || error == kSharingViolation || error == kLockViolation) {
    *why = "the port is busy: another program or a driver holds it open";
    return kPortBusy;
  }
  if (error == kFileNotFound || error == kPathNotFound) {
    *why = "no such port";
    return kNoSuchPort;
  }
  *why = "the port cannot be opened (error " + std::to_string(error) + ")";
  return kNoSuchPort;
}

}  // namespace vx::ctl
