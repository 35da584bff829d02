#include "tty_floor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "figures_util.h"

namespace vx::figures {

namespace {

constexpr uint8_t kPacketStart = 0x0A;
constexpr size_t kPiece = 3;         // the reader's read size
constexpr int kIntervalMs = 1;       // a piece ends 1 ms after its last byte
constexpr int kIdleWaitMs = 500 + 3;  // a piece with no byte: 500 ms + 3 x 1 ms

void Signal(int eventFd) {
  const uint64_t one = 1;
  (void)!write(eventFd, &one, sizeof one);
}

}  // namespace

int OpenRawTty(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios tio{};
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || tcgetattr(fd, &tio) != 0) {
    close(fd);
    return -1;
  }
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    close(fd);
    return -1;
  }
  tcflush(fd, TCIFLUSH);
  return fd;
}

// ---- a command export's port -------------------------------------------------------

FloorCommandPort::FloorCommandPort(const std::string& path) : fd_(OpenRawTty(path)) {
  if (fd_ < 0) return;
  stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_ < 0) return;
  reader_ = std::thread([this] { Read(); });
}

FloorCommandPort::~FloorCommandPort() {
  if (reader_.joinable()) {
    Signal(stop_);
    reader_.join();
  }
  if (stop_ >= 0) close(stop_);
  if (fd_ >= 0) close(fd_);
}

bool FloorCommandPort::Exchange(const uint8_t* packet, size_t size, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t before = answers_;
  lock.unlock();
  const Clock::time_point now = Clock::now();
  if (phases_.firstWrite == Clock::time_point{}) phases_.firstWrite = now;
  writtenAt_ = now.time_since_epoch().count();
  if (write(fd_, packet, size) != static_cast<ssize_t>(size)) return false;
  lock.lock();
  if (!answered_.wait_for(lock, timeout, [&] { return answers_ != before; })) return false;
  phases_.lastAnswer = Clock::now();
  phases_.handOff += phases_.lastAnswer - handedAt_;
  return true;
}

void FloorCommandPort::Read() {
  // The 1 ms is waited exactly, as the platform's timer descriptor waits it:
  // poll would otherwise end up to the default timer slack (50 us) late.
  prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0);
  uint8_t piece[kPiece];
  size_t got = 0;
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
    const int ready = poll(fds, 2, got > 0 ? kIntervalMs : kIdleWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[1].revents != 0) return;
    if (ready == 0) {
      if (got > 0) {
        const Clock::time_point now = Clock::now();
        ++intervals_;
        phases_.late += now - lastByte_ - std::chrono::milliseconds(kIntervalMs);
        EndPiece(piece, got, now);
        got = 0;
      }
      continue;
    }
    const ssize_t n = read(fd_, piece + got, kPiece - got);
    if (n <= 0) continue;
    lastByte_ = Clock::now();
    if (const Clock::rep written = writtenAt_.exchange(0); written != 0)
      phases_.answer += lastByte_ - Clock::time_point(Clock::duration(written));
    got += static_cast<size_t>(n);
    if (got == kPiece) {
      EndPiece(piece, got, lastByte_);
      got = 0;
    }
  }
}

void FloorCommandPort::EndPiece(const uint8_t* bytes, size_t count, Clock::time_point ended) {
  bool complete = false;
  for (size_t i = 0; i < count; ++i) {
    if (left_ > 0) {
      complete = --left_ == 0;
    } else if (started_) {
      started_ = false;
      left_ = static_cast<signed char>(bytes[i]) > 0 ? bytes[i] : 0;
    } else {
      started_ = bytes[i] == kPacketStart;
    }
  }
  if (!complete) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++answers_;
    handedAt_ = ended;
  }
  // Woken after the lock is released, so that the caller does not wake into it.
  answered_.notify_one();
}

// ---- an idle port's reader ---------------------------------------------------------

FloorIdleReader::FloorIdleReader(int ttyFd, Way way, std::chrono::milliseconds period, const cpu_set_t& cpu)
    : epoll_(epoll_create1(EPOLL_CLOEXEC)),
      timer_(way == Way::TimerFd ? timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC) : -1),
      stop_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  auto watch = [this](int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
  };
  if (epoll_ < 0 || stop_ < 0 || (way == Way::TimerFd && timer_ < 0) || !watch(ttyFd) || !watch(stop_) ||
      (timer_ >= 0 && !watch(timer_))) {
    ok_ = false;
    return;
  }
  thread_ = std::thread([this, ttyFd, way, period, cpu] {
    sched_setaffinity(0, sizeof cpu, &cpu);
    tid_ = static_cast<int>(gettid());
    Run(ttyFd, way, period);
  });
  while (tid_.load() == 0 && ok_.load()) usleep(1000);
}

FloorIdleReader::~FloorIdleReader() {
  if (thread_.joinable()) {
    Signal(stop_);
    thread_.join();
  }
  for (int fd : {epoll_, timer_, stop_}) {
    if (fd >= 0) close(fd);
  }
}

void FloorIdleReader::Run(int ttyFd, Way way, std::chrono::milliseconds period) {
  const timespec wait{static_cast<time_t>(period.count() / 1000), static_cast<long>(period.count() % 1000) * 1000000L};
  for (;;) {
    epoll_event events[3];
    int count = 0;
    if (way == Way::TimerFd) {
      itimerspec deadline{};
      deadline.it_value = wait;
      timerfd_settime(timer_, 0, &deadline, nullptr);  // also clears the last expiry
      count = epoll_wait(epoll_, events, 3, -1);
    } else {
      count = epoll_pwait2(epoll_, events, 3, &wait, nullptr);
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      ok_ = false;
      return;
    }
    for (int i = 0; i < count; ++i) {
      if (events[i].data.fd == stop_) return;
      if (events[i].data.fd == ttyFd) {
        uint8_t bytes[kPiece];
        (void)!read(ttyFd, bytes, sizeof bytes);
      }
    }
  }
}

// ---- pinning -------------------------------------------------------------------------

void PinProcess(const cpu_set_t& set) {
  for (int tid : TaskIds()) sched_setaffinity(tid, sizeof set, &set);
}

}  // namespace vx::figures
