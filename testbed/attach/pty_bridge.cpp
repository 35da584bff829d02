/*
 * Carries bytes both ways between a pseudo-terminal master and the firmware. Pump reads the master
 * on its own thread and passes the bytes to HostWrite; the firmware's sink calls ToHost, which
 * writes them to the master. The destructor unmaps the port and detaches the sink, then stops the
 * thread before closing the descriptors. A master_ of -1 marks a failed setup, with nothing to
 * undo.
 */
#include "testbed/attach/pty_bridge.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/tty.h"

namespace vx::testbed {

PtyBridge::PtyBridge(std::shared_ptr<ControllerFirmware> firmware, const std::string& portName)
    : firmware_(std::move(firmware)), portName_(portName) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128] = {};
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
    if (master_ >= 0) close(master_);
    master_ = -1;
    return;
  }
  slavePath_ = name;
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ >= 0) {
    termios t{};
    if (tcgetattr(slave_, &t) == 0) {
      // Raw mode turns off echo and line editing, which would send bytes back or alter binary
      // data.
      cfmakeraw(&t);
      tcsetattr(slave_, TCSANOW, &t);
    }
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  firmware_->SetSink([this](const uint8_t* bytes, size_t count) { ToHost(bytes, count); });
  vx::platform::MapTty(portName_, slavePath_);
  pump_ = std::thread([this] { Pump(); });
}

PtyBridge::~PtyBridge() {
  if (master_ < 0) return;
  vx::platform::UnmapTty(portName_);
  firmware_->SetSink(nullptr);
  // An eventfd takes 8-byte writes. Pump never reads the value, so wake_ stays readable and
  // whichever poll comes next sees it.
  const uint64_t one = 1;
  (void)!write(wake_, &one, sizeof one);
  // The thread must be gone before the descriptors it polls are closed.
  pump_.join();
  close(wake_);
  if (slave_ >= 0) close(slave_);
  close(master_);
}

void PtyBridge::ToHost(const uint8_t* bytes, size_t count) {
  // The master never blocks the firmware: what the pty cannot take is lost, as
  // on a line nobody reads.
  while (count > 0) {
    const ssize_t n = write(master_, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

void PtyBridge::Pump() {
  pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
  uint8_t buffer[256];
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the data, so a steady stream from the host cannot delay the end.
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) firmware_->HostWrite(buffer, static_cast<size_t>(n));
    } else if (fds[0].revents) {
      // A hang-up with no reader: wait a little instead of spinning.
      poll(&fds[1], 1, 10);
      // The 10 ms wait watches wake_ as well, so the destructor can cut it short.
      if (fds[1].revents) return;
    }
  }
}

}  // namespace vx::testbed
