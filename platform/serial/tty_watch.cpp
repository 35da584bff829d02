#include "serial/tty_watch.h"

#include "kernel/event_fd.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

namespace vx::platform {
namespace {

enum Tag : uint32_t { kStop, kTimer, kLine, kWake };

// Adds FD to the set EPOLL, reporting readiness to read; false when the system
// refused it.
bool Watch(int epoll, int fd, Tag tag) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u32 = tag;
  return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

// The same as one of the exclusive entries whose wake-up goes to the first set
// with a thread in its wait; a kernel without them takes a plain entry.
void WatchExclusively(int epoll, int fd, Tag tag) {
  epoll_event event{};
  event.events = EPOLLIN | EPOLLEXCLUSIVE;
  event.data.u32 = tag;
  if (epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) != 0) Watch(epoll, fd, tag);
}

void Unwatch(int epoll, int fd) { epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr); }

// epoll_pwait2 with the time LEFT (none for no limit); a kernel (or a tool
// running the program) without it gets epoll_wait with whole milliseconds,
// rounded up so that the wait never ends before its deadline.
[[gnu::cold, gnu::noinline]] int WaitForEventsInMs(int epoll, epoll_event* events, int capacity, const timespec* left) {
  long long ms = -1;
  if (left != nullptr) ms = left->tv_sec * 1000LL + (left->tv_nsec + 999'999) / 1'000'000;
  return epoll_wait(epoll, events, capacity, ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
}

inline int WaitForEvents(int epoll, epoll_event* events, int capacity, const timespec* left) {
  int count = epoll_pwait2(epoll, events, capacity, left, nullptr);
  if (count >= 0 || errno != ENOSYS) return count;
  return WaitForEventsInMs(epoll, events, capacity, left);
}

}  // namespace

inline TtyWatch::Ready TtyWatch::Sort(const epoll_event* events, int count) {
  Ready ready;
  for (int i = 0; i < count; ++i) {
    switch (events[i].data.u32) {
      case kStop:
        ready.stop = true;
        break;
      case kWake:
        ready.wake = true;
        break;
      case kTimer:
        ready.timer = true;
        break;
      case kLine:
        ready.line = events[i].events;
        break;
    }
  }
  return ready;
}

inline void TtyWatch::Serve(const Ready& ready) {
  // Deadlines first, then bytes, on either thread.
  if (ready.timer) sink_.OnDeadline();
  if (ready.line != 0) PullLine(ready.line);
}

TtyWatch::TtyWatch(Sink& sink, int timerFd)
    : sink_(sink),
      timerFd_(timerFd),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      driveEpoll_(epoll_create1(EPOLL_CLOEXEC)),
      stop_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!*this) return;
  Watch(epoll_.get(), stop_.get(), kStop);
  Watch(driveEpoll_.get(), stop_.get(), kStop);
}

bool TtyWatch::Start(int lineFd) {
  if (!*this) return false;
  DrainEventFd(stop_.get());  // the signal of the last Stop
  std::lock_guard<std::mutex> pulling(lineMutex_);
  std::lock_guard<std::mutex> lock(mutex_);
  lineFd_ = lineFd;
  lineEnded_ = lineFd < 0;  // no line: the timer alone
  drive_.store(kRunning, std::memory_order_release);
  // The drivers' set first: an exclusive wake-up goes to the first entry
  // whose set has a thread in its wait.
  WatchExclusively(driveEpoll_.get(), timerFd_, kTimer);
  if (!lineEnded_) WatchExclusively(driveEpoll_.get(), lineFd_, kLine);
  WatchExclusively(epoll_.get(), timerFd_, kTimer);
  if (!lineEnded_) WatchExclusively(epoll_.get(), lineFd_, kLine);
  return true;
}

void TtyWatch::Stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  if ((drive_.fetch_and(~kRunning, std::memory_order_acq_rel) & kRunning) == 0) return;
  SignalEventFd(stop_.get());
  // The driver that clears kDriving after this sees kStopWaits, and notifies
  // under mutex_: not before this thread waits.
  if (drive_.fetch_or(kStopWaits, std::memory_order_acq_rel) & kDriving)
    driveEnded_.wait(lock, [this] { return (drive_.load(std::memory_order_acquire) & kDriving) == 0; });
  drive_.store(0, std::memory_order_relaxed);
  // Out of the sets, so that the next Start adds them again, in order.
  for (int epoll : {epoll_.get(), driveEpoll_.get()}) {
    Unwatch(epoll, timerFd_);
    if (!lineEnded_) Unwatch(epoll, lineFd_);
  }
  if (wakeFdInSet_ >= 0) Unwatch(driveEpoll_.get(), wakeFdInSet_);
  wakeFdInSet_ = -1;
}

bool TtyWatch::ReplaceWakeFd(int wakeFd) {
  if (wakeFdInSet_ >= 0) Unwatch(driveEpoll_.get(), wakeFdInSet_);
  wakeFdInSet_ = -1;
  if (!Watch(driveEpoll_.get(), wakeFd, kWake)) return false;
  wakeFdInSet_ = wakeFd;
  return true;
}

bool TtyWatch::PullLine(unsigned revents) {
  std::lock_guard<std::mutex> pulling(lineMutex_);
  // Read even on a hang-up alone: bytes that are still there come first.
  // Until the line has no more: a wake-up that chose this thread went to
  // nobody else, so no byte it announced may be left behind.
  ssize_t got = read(lineFd_, buffer_, sizeof buffer_);
  if (got > 0) {
    do {
      sink_.OnBytes(buffer_, static_cast<std::size_t>(got));
    } while (static_cast<std::size_t>(got) == sizeof buffer_ && (got = read(lineFd_, buffer_, sizeof buffer_)) > 0);
    return true;
  }
  // Nothing there (a raw line reads 0 then): another thread took the bytes.
  const bool nothing = got == 0 || errno == EAGAIN || errno == EINTR;
  if (nothing && (revents & (EPOLLHUP | EPOLLERR)) == 0) return true;
  // The end of the line, or a hang-up or error without bytes: watched no more.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!lineEnded_) {
    Unwatch(epoll_.get(), lineFd_);
    Unwatch(driveEpoll_.get(), lineFd_);
  }
  lineEnded_ = true;
  return false;
}

void TtyWatch::Run() {
  epoll_event events[3];
  for (;;) {
    int count = epoll_wait(epoll_.get(), events, 3, -1);
    if (count < 0) {
      if (errno == EINTR) continue;
      return;
    }
    const Ready ready = Sort(events, count);
    if (ready.stop) return;
    Serve(ready);
  }
}

[[gnu::hot]] void TtyWatch::EndDrive() {
  if ((drive_.fetch_and(~kDriving, std::memory_order_acq_rel) & kStopWaits) == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  driveEnded_.notify_all();
}

[[gnu::hot]] bool TtyWatch::Drive(const std::atomic<uint32_t>& done, int wakeFd, const timespec* deadline) {
  // Running, and nobody else drives: this thread does, and owns the wake
  // descriptor's place in the set until it ends.
  uint32_t idle = kRunning;
  if (!drive_.compare_exchange_strong(idle, kRunning | kDriving, std::memory_order_acquire)) return false;
  if (wakeFd != wakeFdInSet_ && !ReplaceWakeFd(wakeFd)) {
    EndDrive();
    return false;
  }
  bool stopped = false;
  timespec left{};
  epoll_event events[4];
  while (!stopped && done.load(std::memory_order_acquire) == 0) {
    if (deadline != nullptr && !TimeLeft(*deadline, &left)) break;
    int count = WaitForEvents(driveEpoll_.get(), events, 4, deadline != nullptr ? &left : nullptr);
    if (count < 0) {
      stopped = errno != EINTR;
      continue;
    }
    const Ready ready = Sort(events, count);
    stopped = ready.stop;
    if (stopped) break;
    if (ready.wake) DrainEventFd(wakeFd);
    Serve(ready);
  }
  EndDrive();
  return !stopped;
}

}  // namespace vx::platform
