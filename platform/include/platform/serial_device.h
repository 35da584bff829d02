// A device that behaves like a Win32 serial port.
//
// SerialDevice keeps the line settings (DCB) and time-outs (COMMTIMEOUTS) of the
// port, buffers the bytes the line delivers, and serves ReadFile requests from
// that buffer in the order they were issued, with the Win32 read time-out rules:
//
//   - all time-outs 0: a read waits until all its bytes are there;
//   - interval MAXDWORD, both totals 0: a read returns at once with what is there;
//   - interval MAXDWORD, multiplier MAXDWORD, 0 < constant < MAXDWORD: a read
//     returns at once if bytes are there, otherwise with the first bytes that
//     arrive, or with none after the constant;
//   - otherwise a total time-out of multiplier * n + constant (when either is
//     non-zero), counted from the moment the read starts being served, and an
//     interval time-out (when non-zero) between two received bytes, counted only
//     after the first byte arrived. The read completes successfully with what it
//     has when either expires (possibly 0 bytes), or when all n bytes arrived.
//
// Time-outs are taken when a read starts being served (a read queued behind
// another starts when that one completes); changing them affects later reads.
//
// Reads complete on the thread that ends them: the one whose bytes (Receive)
// or whose submission (buffered bytes, ReadFile) satisfy them, the one that
// cancels them, or the one that watches the device's deadline timer. That
// timer is set by whichever thread learns of a new deadline, so nobody is
// woken just to learn it; it is watched by a thread of the device's own
// (started by the first open and kept while the device exists), or by the
// subclass's own thread, which polls deadlineTimer() along with its line. With
// the device's own thread, a thread that waits for a pending read watches the
// timer itself while it waits (see the platform's WaitDriver), so that a read
// it waits for ends on its own thread, not on one that then has to wake it. A
// read whose deadline has passed ends at its deadline, however late the
// watcher wakes: a byte that arrives after it goes to the next read.
// Completions are delivered in the order the reads ended.
//
// Writes are handed to Transmit on the submitting thread, one at a time in the
// order they arrive, and complete when Transmit returns; a WriteFile therefore
// completes at once, also when overlapped. Write time-outs are left to the
// subclass: a line that can block (a tty) honours the write total time-out
// itself; a line that never blocks ignores them.
//
// A cancelled read (CancelIo, CloseHandle, PurgeComm with PURGE_RXABORT)
// completes with ERROR_OPERATION_ABORTED; the bytes it already took out of the
// receive buffer are in its buffer and in its completion count.
//
// The device serves one open at a time: a second open while it is open fails
// with ERROR_ACCESS_DENIED, as Win32 reports for a COM port in use. Line
// settings and time-outs persist across opens; the receive buffer starts empty
// at every open.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/device.h"

namespace vx::platform {

// How many reads of the process's serial devices only the clock ended: for
// measuring programs, which count such waits as fixed cost.
struct SerialReadEndings {
  uint64_t byInterval = 0;  // the interval time-out after a byte
  uint64_t byTotal = 0;     // the total time-out (WaitForAny's constant included)
};
SerialReadEndings CountSerialReadEndings();

class SerialDevice : public Device {
 public:
  // Who watches the read deadlines: a thread of the device's own, or the
  // subclass (see deadlineTimer()).
  enum class Deadlines { OwnThread, Subclass };

  explicit SerialDevice(Deadlines deadlines = Deadlines::OwnThread);
  ~SerialDevice() override;
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  DWORD Open(const OpenParameters& parameters) final;
  void Close() final;
  // Reads are queued, writes go to Transmit; device-control requests fail with
  // ERROR_INVALID_FUNCTION. A subclass with control requests of its own
  // overrides Submit and passes the rest on.
  void Submit(const IoRequestPtr& request) override;

  DWORD GetCommState(DCB* dcb) final;
  DWORD SetCommState(const DCB& dcb) final;
  DWORD GetCommTimeouts(COMMTIMEOUTS* timeouts) final;
  DWORD SetCommTimeouts(const COMMTIMEOUTS& timeouts) final;
  DWORD PurgeComm(DWORD flags) final;

  // The settings in force (also while closed).
  DCB commState() const;
  COMMTIMEOUTS commTimeouts() const;
  bool isOpen() const;

 protected:
  // ---- for subclasses ---------------------------------------------------------

  // Delivers bytes that arrived on the line to the host's reads. Any thread, any
  // time; bytes that arrive while the device is closed are dropped, as a closed
  // port drops them. The receive buffer holds up to kReceiveBufferSize bytes;
  // beyond that new bytes are dropped (an overrun).
  void Receive(const void* bytes, size_t count);
  // The same for bytes that arrived on the line at ARRIVED and are delivered
  // only now (a simulated line whose thread woke late): the read time-outs
  // count from ARRIVED, as they would have had the bytes come in time.
  void Receive(const void* bytes, size_t count, std::chrono::steady_clock::time_point arrived);
  static constexpr size_t kReceiveBufferSize = 1 << 20;

  // Sends bytes the host wrote. Called on the writing thread, never two at a
  // time and never with the device's lock held (Receive may be called from
  // inside). Sets *sent to the number of bytes taken by the line and returns
  // ERROR_SUCCESS, or a Win32 error when the line failed. Taking fewer bytes
  // with ERROR_SUCCESS means the write timed out.
  virtual DWORD Transmit(const BYTE* bytes, DWORD count, DWORD* sent) = 0;
  // Asks a Transmit in progress on another thread to return soon (the write was
  // cancelled, or PurgeComm asked for PURGE_TXABORT). Called only while the
  // device is open, under an internal lock: it must be quick and must not call
  // back into the device. Lines whose Transmit never blocks need not override it.
  virtual void CancelTransmit() {}

  // With Deadlines::Subclass: a descriptor that becomes readable when a read's
  // deadline has passed; the subclass's thread polls it and then calls
  // ExpireDeadlines(). Valid for the device's lifetime.
  int deadlineTimer() const;
  // Ends the reads whose time-outs have expired, on the calling thread.
  void ExpireDeadlines();
  // With Deadlines::Subclass: DRIVER, which does the subclass thread's work, is
  // offered to the threads that wait for a read left pending. Called before
  // the first open.
  void OfferReadsTo(std::shared_ptr<WaitDriver> driver);

  // OnOpen is called by Open once the device is open, so Receive is accepted
  // from then on; an error result undoes the open and is what Open returns.
  // OnClose is called by Close once no read is pending; Receive is ignored after.
  virtual DWORD OnOpen(const OpenParameters& parameters) {
    (void)parameters;
    return ERROR_SUCCESS;
  }
  virtual void OnClose() {}
  // Called by SetCommState with a valid new DCB before it takes effect; an error
  // result rejects it and the old settings stay. Not called with the lock held.
  virtual DWORD OnCommStateChanged(const DCB& dcb) {
    (void)dcb;
    return ERROR_SUCCESS;
  }

 private:
  struct Core;
  struct PendingRead;

  bool StartDeadlineThread();
  void StopDeadlineThread();
  void SubmitRead(const IoRequestPtr& request);
  void SubmitWrite(const IoRequestPtr& request);

  const Deadlines deadlines_;
  std::shared_ptr<Core> core_;
  std::thread deadlineThread_;
  std::mutex openMutex_;     // serialises Open, Close and SetCommState
  std::mutex transmitMutex_;  // one Transmit at a time
};

}  // namespace vx::platform
