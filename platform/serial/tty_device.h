// A serial port on a real tty (termios), opened exclusively.
//
// Open takes the tty for this process alone: it opens the path with O_NOCTTY
// and O_NONBLOCK, takes flock(LOCK_EX | LOCK_NB) and TIOCEXCL against other
// processes, and claims the canonical path against a second open in this one
// (even as root, which TIOCEXCL does not stop). It then sets up a raw line with
// the DCB, discards what the tty received while nobody held it, and starts the
// port's only thread, which delivers what arrives and ends the reads whose
// time-outs expire (TtyWatch). A thread that waits for a pending read does that
// work itself while it waits, and the port's thread sleeps on. Close undoes all
// of it.
//
// Writes go out in full: when the tty's output buffer is full Transmit waits
// for room, bounded by the write total time-out (multiplier * n + constant)
// when one is set; without one it waits until the bytes are taken or the write
// is cancelled.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/serial_device.h"
#include "serial/tty_claims.h"
#include "serial/tty_watch.h"
#include "serial/unique_fd.h"

namespace vx::platform {

class TtyDevice : public SerialDevice, private TtyWatch::Sink {
 public:
  explicit TtyDevice(std::string path);
  ~TtyDevice() override;

  const std::string& path() const { return path_; }

 protected:
  DWORD OnOpen(const OpenParameters& parameters) override;
  void OnClose() override;
  DWORD OnCommStateChanged(const DCB& dcb) override;
  DWORD Transmit(const BYTE* bytes, DWORD count, DWORD* sent) override;
  void CancelTransmit() override;

 private:
  void OnBytes(const BYTE* bytes, std::size_t count) override;
  void OnDeadline() override;

  const std::string path_;
  std::unique_ptr<TtyClaim> claim_;
  UniqueFd fd_;
  // For the device's lifetime: a late signal, or a waiter still holding the
  // watch, finds them.
  UniqueFd cancelSignal_;  // eventfd: ends a Transmit that waits for room
  std::shared_ptr<TtyWatch> watch_;
  std::thread watcher_;
};

}  // namespace vx::platform
