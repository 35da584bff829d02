// Watching an open tty: its line (bytes to deliver) and its read deadline
// timer, by the port's own thread or by a thread that waits for one of the
// port's reads.
//
// The port's thread sleeps in epoll_wait on the line, the timer and a stop
// signal. A waiting thread that drives (WaitDriver) takes the line and the
// timer out of that set, which needs no wake of the sleeping port thread,
// polls them itself together with its own wake descriptor, and puts them back
// when its wait ends; the set is level-triggered, so what arrived in between
// wakes the port thread at once. One thread drives at a time. Whoever reads
// the line does so under one lock, so bytes reach the device in line order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "kernel/wait_driver.h"
#include "serial/unique_fd.h"
#include "win32/types.h"

namespace vx::platform {

class TtyWatch : public WaitDriver {
 public:
  // What the watch delivers, on whichever thread watches.
  class Sink {
   public:
    virtual void OnBytes(const BYTE* bytes, std::size_t count) = 0;
    virtual void OnDeadline() = 0;

   protected:
    ~Sink() = default;
  };

  // TIMER_FD (readable once a deadline passed) and SINK must stay valid while
  // the watch is started.
  TtyWatch(Sink& sink, int timerFd);

  // False when the system gave no descriptors.
  explicit operator bool() const { return epoll_ && stop_; }

  // Starts watching LINE_FD (kept open by the caller until Stop returned).
  bool Start(int lineFd);
  // The port thread's loop; returns once Stop is called.
  void Run();
  // Ends Run and any drive, and waits until no waiter drives any more.
  void Stop();

  bool Drive(const std::atomic<uint32_t>& done, int wakeFd, const timespec* deadline) override;

 private:
  // Reads what the line has (REVENTS: what poll or epoll reported for it) and
  // delivers it; false once the line has ended (a pty whose far end closed).
  bool PullLine(unsigned revents);
  // With mutex_ held: the line and the timer into the port thread's set, or out.
  void LendLocked();
  void ReturnLocked();

  Sink& sink_;
  const int timerFd_;
  UniqueFd epoll_;
  UniqueFd stop_;  // eventfd: ends Run and drives
  int lineFd_ = -1;  // set by Start under both locks below

  std::mutex lineMutex_;  // held while the line is read and its bytes delivered
  BYTE buffer_[4096];     // guarded by lineMutex_

  std::mutex mutex_;
  std::condition_variable driveEnded_;
  bool running_ = false;    // between Start and Stop
  bool driving_ = false;    // a waiter has the line and the timer
  bool lineEnded_ = false;  // no longer watched by anyone
};

}  // namespace vx::platform
