#include "serial/tty_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>

#include "kernel/event_fd.h"
#include "serial/tty_line.h"

namespace vx::platform {
namespace {

using Clock = std::chrono::steady_clock;

DWORD OpenError(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_FILE_NOT_FOUND;  // ENOENT, ENXIO, ENODEV, EIO (pty without master), ...
  }
}

UniqueFd MakeEvent() { return UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)); }

std::optional<Clock::time_point> WriteDeadline(const COMMTIMEOUTS& t, DWORD count) {
  if (t.WriteTotalTimeoutMultiplier == 0 && t.WriteTotalTimeoutConstant == 0) return std::nullopt;
  // Widened to 64 bits because the product can exceed 32: multiplier 2, count 50 and constant 100
  // give 200 ms.
  uint64_t ms = uint64_t{t.WriteTotalTimeoutMultiplier} * count + t.WriteTotalTimeoutConstant;
  constexpr uint64_t kLongest = 1'000'000'000'000;  // keeps the clock arithmetic in range
  return Clock::now() + std::chrono::milliseconds(ms < kLongest ? ms : kLongest);
}

int PollTimeout(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  // Rounded up, so that the wait never ends before the deadline.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

}  // namespace

TtyDevice::TtyDevice(std::string path)
    : SerialDevice(Deadlines::Subclass),
      path_(std::move(path)),
      cancelSignal_(MakeEvent()),
      watch_(std::make_shared<TtyWatch>(static_cast<TtyWatch::Sink&>(*this), deadlineTimer())) {
  // A read left pending is offered to the threads that wait for it.
  OfferReadsTo(watch_);
}

// Closed here because OnClose is virtual: by the time the base destructor runs, this override and
// its members are gone.
TtyDevice::~TtyDevice() { Close(); }

DWORD TtyDevice::OnOpen(const OpenParameters&) {
  if (!cancelSignal_ || !*watch_) return ERROR_NOT_ENOUGH_MEMORY;
  char* resolved = realpath(path_.c_str(), nullptr);
  if (resolved == nullptr) return OpenError(errno);
  std::string canonical = resolved;
  std::free(resolved);

  // Claimed by resolved path, so that two links to one tty collide here. The claim and fd stay
  // local until the line is configured, so each error return below releases them.
  std::unique_ptr<TtyClaim> claim = TtyClaim::Take(canonical);
  if (!claim) return ERROR_ACCESS_DENIED;

  UniqueFd fd(open(canonical.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return OpenError(errno);
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return ERROR_ACCESS_DENIED;
  termios probe;
  if (tcgetattr(fd.get(), &probe) != 0) return ERROR_FILE_NOT_FOUND;  // not a tty
  ioctl(fd.get(), TIOCEXCL);  // best effort: the flock and the claim still hold

  if (DWORD error = ApplyLine(fd.get(), commState()); error != ERROR_SUCCESS) {
    // Exclusive mode belongs to the tty rather than to this descriptor, so it is cleared
    // explicitly.
    ioctl(fd.get(), TIOCNXCL);
    return error;
  }
  tcflush(fd.get(), TCIFLUSH);

  DrainEventFd(cancelSignal_.get());  // a signal left from the last open
  claim_ = std::move(claim);
  fd_ = std::move(fd);
  watch_->Start(fd_.get());
  watcher_ = std::thread([this] { watch_->Run(); });
  return ERROR_SUCCESS;
}

void TtyDevice::OnBytes(const BYTE* bytes, std::size_t count) { Receive(bytes, count); }

[[gnu::hot]] void TtyDevice::OnDeadline() { ExpireDeadlines(); }

void TtyDevice::OnClose() {
  // The watcher must have ended before fd_ is closed, or it could poll a descriptor number that
  // has been reused. The base's Close has already waited for a running write.
  watch_->Stop();
  if (watcher_.joinable()) watcher_.join();
  if (fd_) {
    ioctl(fd_.get(), TIOCNXCL);
    flock(fd_.get(), LOCK_UN);
  }
  fd_.reset();
  claim_.reset();
}

DWORD TtyDevice::OnCommStateChanged(const DCB& dcb) {
  if (!fd_) {
    // Applied at the next open; checked now so that a bad DCB fails here.
    termios scratch{};
    return ConfigureRawLine(scratch, dcb);
  }
  return ApplyLine(fd_.get(), dcb);
}

DWORD TtyDevice::Transmit(const BYTE* bytes, DWORD count, DWORD* sent) {
  const std::optional<Clock::time_point> deadline = WriteDeadline(commTimeouts(), count);
  DWORD done = 0;
  DWORD result = ERROR_SUCCESS;
  while (done < count) {
    ssize_t wrote = write(fd_.get(), bytes + done, count - done);
    if (wrote > 0) {
      done += static_cast<DWORD>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno != EAGAIN) {
      result = ERROR_GEN_FAILURE;  // the line is gone
      break;
    }
    pollfd fds[2] = {{fd_.get(), POLLOUT, 0}, {cancelSignal_.get(), POLLIN, 0}};
    int ready = poll(fds, 2, PollTimeout(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // A time-out leaves ERROR_SUCCESS with a short count; for a cancel, SubmitWrite turns the
    // short count into ERROR_OPERATION_ABORTED.
    if (ready <= 0 || fds[1].revents != 0) break;  // timed out or cancelled
    if ((fds[0].revents & POLLOUT) == 0) {
      result = ERROR_GEN_FAILURE;
      break;
    }
  }
  DrainEventFd(cancelSignal_.get());  // a cancel meant for this write must not end the next one
  *sent = done;
  return result;
}

void TtyDevice::CancelTransmit() { SignalEventFd(cancelSignal_.get()); }

}  // namespace vx::platform
