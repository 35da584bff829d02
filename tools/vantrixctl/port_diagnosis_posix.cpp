// Linux: why a port did not open, told from the tty it names. The platform
// reports every refusal as "not found" or "access denied"; the device itself
// says which case it is: missing, not a tty, not permitted (with the group that
// may open it), or held (with the process that holds it, as fuser finds it).
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "host.h"
#include "platform/tty.h"

namespace vx::ctl {
namespace {

std::string GroupName(gid_t gid) {
  const group* g = getgrgid(gid);
  return g != nullptr ? g->gr_name : std::to_string(gid);
}

std::string UserName(uid_t uid) {
  const passwd* p = getpwuid(uid);
  return p != nullptr ? p->pw_name : std::to_string(uid);
}

std::string PermissionHint(const struct stat& device) {
  if ((device.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
    const std::string group = GroupName(device.st_gid);
    return "permission denied: the group '" + group + "' may open it; join it (sudo usermod -aG " + group +
           " $USER) and log in again";
  }
  return "permission denied: only its owner (" + UserName(device.st_uid) + ") may open it";
}

// Another process that has the character device RDEV open, as "process 123
// (name)", or "" when none is visible to this user.
std::string Holder(dev_t rdev) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return {};
  std::string found;
  const std::string self = std::to_string(getpid());
  while (const dirent* entry = readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    const std::string fdDir = "/proc/" + pid + "/fd";
    DIR* fds = opendir(fdDir.c_str());
    if (fds == nullptr) continue;
    while (const dirent* fd = readdir(fds)) {
      struct stat target {};
      if (fd->d_name[0] == '.' || stat((fdDir + "/" + fd->d_name).c_str(), &target) != 0) continue;
      if (S_ISCHR(target.st_mode) && target.st_rdev == rdev) {
        std::string name;
        std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
        found = "process " + pid + " (" + name + ")";
        break;
      }
    }
    closedir(fds);
    if (!found.empty()) break;
  }
  closedir(proc);
  return found;
}

std::string Busy(dev_t rdev) {
  const std::string holder = Holder(rdev);
  if (!holder.empty()) return "the port is busy: " + holder + " holds it open";
  return "the port is busy: another program or a driver holds it open";
}

}  // namespace

ExitCode DiagnoseOpenFailure(const std::string& argument, const std::string& portName, unsigned long,
                             std::string* why) {
  const std::string path = vx::platform::ResolveTtyPath(portName);
  if (path.empty()) {
    *why = "no such port: '" + argument + "' is neither a tty path nor a port name this system maps to one";
    return kNoSuchPort;
  }
  const std::string named = path == argument ? std::string() : " (" + path + ")";
  struct stat device {};
  if (stat(path.c_str(), &device) != 0) {
    *why = "no such port" + named + ": " + std::strerror(errno);
    return kNoSuchPort;
  }
  if (!S_ISCHR(device.st_mode)) {
    *why = "not a tty" + named + ": not a serial port";
    return kNotATty;
  }
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EACCES || error == EPERM) {
      *why = PermissionHint(device) + named;
      return kPermissionDenied;
    }
    if (error == EBUSY) {
      *why = Busy(device.st_rdev) + named;
      return kPortBusy;
    }
    *why = "the port cannot be opened" + named + ": " + std::strerror(error);
    return kNoSuchPort;
  }
  const bool tty = isatty(fd) == 1;
  close(fd);
  if (!tty) {
    *why = "not a tty" + named + ": not a serial port";
    return kNotATty;
  }
  // A tty that opens here but not for the library is held: exclusively by
  // another process, or by a handle of this process.
  *why = Busy(device.st_rdev) + named;
  return kPortBusy;
}

}  // namespace vx::ctl
