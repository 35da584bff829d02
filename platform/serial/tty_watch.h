// Watching an open tty: its line (bytes to deliver) and its read deadline
// timer, by the port's own thread or by a thread that waits for one of the
// port's reads.
//
// The line and the timer are in two epoll sets for as long as the watch runs:
// the port thread's and the drivers' (the set a waiting thread that drives,
// WaitDriver, sleeps on), the drivers' entered first, both as exclusive
// entries. A wake-up of the line or the timer goes to the first of the two
// sets that has a thread in its wait: to the driver while one waits, else to
// the port thread, which then reads the bytes or ends the reads itself. So a
// drive changes neither set, and the port thread sleeps through it without
// being woken; what arrives while no driver waits wakes the port thread, and
// nothing is left unwatched. (A kernel that wakes both sets only costs a wake
// of the port thread: whoever reads the line finds what the other left.) One
// thread drives at a time. Whoever reads the line does so under one lock, so
// bytes reach the device in line order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "kernel/wait_driver.h"
#include "serial/unique_fd.h"
#include "win32/types.h"

struct epoll_event;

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
  explicit operator bool() const { return epoll_ && driveEpoll_ && stop_; }

  // Starts watching LINE_FD (kept open by the caller until Stop returned), or
  // the timer alone for -1 (a device whose bytes come from another thread).
  bool Start(int lineFd);
  // The port thread's loop; returns once Stop is called.
  void Run();
  // Ends Run and any drive, and waits until no waiter drives any more.
  void Stop();

  // WAKE_FD stays in the drivers' set until another thread's wake descriptor
  // replaces it or the watch stops: it must not be closed meanwhile (a
  // waiter's wake descriptor never is).
  bool Drive(const std::atomic<uint32_t>& done, int wakeFd, const timespec* deadline) override;

 private:
  // What one wait of either thread reported.
  struct Ready {
    bool stop = false;
    bool wake = false;  // the driver's wake descriptor
    bool timer = false;
    unsigned line = 0;  // the line's events, if it reported any
  };
  static inline Ready Sort(const epoll_event* events, int count);
  // Ends the reads whose deadlines passed, then delivers the line's bytes.
  inline void Serve(const Ready& ready);
  // Reads what the line has (REVENTS: what epoll reported for it) and
  // delivers it; false once the line has ended (a pty whose far end closed).
  bool PullLine(unsigned revents);
  // By the driver: makes WAKE_FD the drivers' wake descriptor in place of the
  // last driver's; false when the system refused it.
  bool ReplaceWakeFd(int wakeFd);
  // Ends a drive, and wakes a Stop that waits for it.
  void EndDrive();

  Sink& sink_;
  const int timerFd_;
  UniqueFd epoll_;       // the port thread's set
  UniqueFd driveEpoll_;  // the drivers' set
  UniqueFd stop_;        // eventfd: ends Run and drives
  int lineFd_ = -1;      // set by Start under both locks below

  // A drive begins and ends on drive_ alone; mutex_ serialises Start, Stop and
  // the line's end, and a Stop that waits for a drive sleeps on driveEnded_.
  enum : uint32_t { kRunning = 1, kDriving = 2, kStopWaits = 4 };
  std::atomic<uint32_t> drive_{0};  // kRunning between Start and Stop; kDriving while a waiter drives
  int wakeFdInSet_ = -1;            // the wake descriptor in the drivers' set: the driver's, else Stop's
  bool lineEnded_ = false;          // no longer watched by anyone
  // What a drive touches is above, together.
  std::mutex mutex_;
  std::condition_variable driveEnded_;

  std::mutex lineMutex_;  // held while the line is read and its bytes delivered
  BYTE buffer_[4096];     // guarded by lineMutex_; last, after what a drive touches
};

}  // namespace vx::platform
