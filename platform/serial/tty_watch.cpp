#include "serial/tty_watch.h"

#include "kernel/event_fd.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vx::platform {
namespace {

enum Tag : uint32_t { kStop, kTimer, kLine };

// OPERATION on FD in the set EPOLL: added, or changed to report readiness or
// nothing. A change allocates nothing (an addition does) and does not wake the
// sleeping thread unless FD is ready for what it now reports.
void Control(int epoll, int operation, int fd, Tag tag, bool readiness) {
  epoll_event event{};
  event.events = readiness ? static_cast<uint32_t>(EPOLLIN) : 0u;
  event.data.u32 = tag;
  epoll_ctl(epoll, operation, fd, &event);
}

void Unwatch(int epoll, int fd) { epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr); }

}  // namespace

TtyWatch::TtyWatch(Sink& sink, int timerFd)
    : sink_(sink),
      timerFd_(timerFd),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      stop_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (*this) Control(epoll_.get(), EPOLL_CTL_ADD, stop_.get(), kStop, true);
}

bool TtyWatch::Start(int lineFd) {
  if (!*this) return false;
  DrainEventFd(stop_.get());  // the signal of the last Stop
  std::lock_guard<std::mutex> pulling(lineMutex_);
  std::lock_guard<std::mutex> lock(mutex_);
  lineFd_ = lineFd;
  lineEnded_ = false;
  running_ = true;
  Control(epoll_.get(), EPOLL_CTL_ADD, timerFd_, kTimer, true);
  Control(epoll_.get(), EPOLL_CTL_ADD, lineFd_, kLine, true);
  return true;
}

void TtyWatch::Stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!running_) return;
  running_ = false;
  SignalEventFd(stop_.get());
  driveEnded_.wait(lock, [this] { return !driving_; });
  // Out of the set, so that the next Start adds them again.
  Unwatch(epoll_.get(), timerFd_);
  if (!lineEnded_) Unwatch(epoll_.get(), lineFd_);
}

// Lent, the line and the timer stay in the set but report nothing (a line's
// hang-up is reported regardless, and ends the line for both threads).
void TtyWatch::LendLocked() {
  Control(epoll_.get(), EPOLL_CTL_MOD, timerFd_, kTimer, false);
  if (!lineEnded_) Control(epoll_.get(), EPOLL_CTL_MOD, lineFd_, kLine, false);
}

void TtyWatch::ReturnLocked() {
  Control(epoll_.get(), EPOLL_CTL_MOD, timerFd_, kTimer, true);
  if (!lineEnded_) Control(epoll_.get(), EPOLL_CTL_MOD, lineFd_, kLine, true);
}

bool TtyWatch::PullLine(unsigned revents) {
  std::lock_guard<std::mutex> pulling(lineMutex_);
  // Read even on a hang-up alone (a lent line reports nothing else): bytes
  // that are still there come first.
  ssize_t got = read(lineFd_, buffer_, sizeof buffer_);
  if (got > 0) {
    sink_.OnBytes(buffer_, static_cast<std::size_t>(got));
    return true;
  }
  // Nothing there (a raw line reads 0 then): another thread took the bytes.
  const bool nothing = got == 0 || errno == EAGAIN || errno == EINTR;
  if (nothing && (revents & (POLLHUP | POLLERR)) == 0) return true;
  // The end of the line, or a hang-up or error without bytes: watched no more.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!lineEnded_) Unwatch(epoll_.get(), lineFd_);
  lineEnded_ = true;
  return false;
}

void TtyWatch::Run() {
  epoll_event events[3];
  for (;;) {
    int ready = epoll_wait(epoll_.get(), events, 3, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    unsigned line = 0;
    bool timer = false;
    for (int i = 0; i < ready; ++i) {
      switch (events[i].data.u32) {
        case kStop:
          return;
        case kTimer:
          timer = true;
          break;
        case kLine:
          line = events[i].events;
          break;
      }
    }
    // Deadlines first, then bytes, as the drives do.
    if (timer) sink_.OnDeadline();
    if (line != 0) PullLine(line);
  }
}

bool TtyWatch::Drive(const std::atomic<uint32_t>& done, int wakeFd, const timespec* deadline) {
  int lineFd;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_ || driving_) return false;
    driving_ = true;
    LendLocked();
    lineFd = lineEnded_ ? -1 : lineFd_;
  }
  pollfd fds[4] = {{stop_.get(), POLLIN, 0}, {wakeFd, POLLIN, 0}, {timerFd_, POLLIN, 0}, {lineFd, POLLIN, 0}};
  bool stopped = false;
  timespec left{};
  while (done.load(std::memory_order_acquire) == 0) {
    if (deadline != nullptr && !TimeLeft(*deadline, &left)) break;
    int ready = ppoll(fds, 4, deadline != nullptr ? &left : nullptr, nullptr);
    if (ready < 0 && errno != EINTR) {
      stopped = true;
      break;
    }
    if (ready <= 0) continue;
    if (fds[0].revents != 0) {
      stopped = true;
      break;
    }
    if (fds[1].revents != 0) DrainEventFd(wakeFd);
    if (fds[2].revents != 0) sink_.OnDeadline();
    if (fds[3].revents != 0 && !PullLine(fds[3].revents)) fds[3].fd = -1;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  driving_ = false;
  if (running_) ReturnLocked();
  driveEnded_.notify_all();
  return !stopped;
}

}  // namespace vx::platform
