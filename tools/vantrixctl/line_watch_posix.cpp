// Linux: the line of an open port hangs up when its other end closes (a pty's
// master) or its device goes (a USB adapter unplugged). The platform holds the
// tty's descriptor in this process; polling it for POLLHUP takes nothing from
// the line. A device node that is gone or replaced counts as hung up too.
#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>

#include <string>

#include "host.h"
#include "platform/tty.h"

namespace vx::ctl {

struct LineWatch::State {
  std::string path;
  dev_t rdev = 0;
  int fd = -1;  // this process's descriptor of the tty, or -1 when not found
};

namespace {

// This process's descriptor of the character device RDEV, or -1.
int DescriptorOf(dev_t rdev) {
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  int found = -1;
  while (const dirent* entry = readdir(fds)) {
    struct stat target {};
    if (entry->d_name[0] == '.') continue;
    if (stat((std::string("/proc/self/fd/") + entry->d_name).c_str(), &target) == 0 && S_ISCHR(target.st_mode) &&
        target.st_rdev == rdev) {
      found = std::stoi(entry->d_name);
      break;
    }
  }
  closedir(fds);
  return found;
}

}  // namespace

LineWatch::LineWatch(const std::string& portName) : state_(new State) {
  state_->path = vx::platform::ResolveTtyPath(portName);
  struct stat device {};
  if (state_->path.empty() || stat(state_->path.c_str(), &device) != 0) return;
  state_->rdev = device.st_rdev;
  state_->fd = DescriptorOf(device.st_rdev);
}

LineWatch::~LineWatch() { delete state_; }

bool LineWatch::HungUp() {
  if (state_->path.empty()) return false;
  struct stat device {};
  if (stat(state_->path.c_str(), &device) != 0 || device.st_rdev != state_->rdev) return true;
  if (state_->fd < 0) return false;
  pollfd line{state_->fd, 0, 0};
  return poll(&line, 1, 0) == 1 && (line.revents & (POLLHUP | POLLERR)) != 0;
}

}  // namespace vx::ctl
