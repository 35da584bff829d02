// The simulated controller as a plug-and-play device: a plain byte device.
// A read completes as soon as any byte is there (with up to the count asked
// for) and otherwise waits, without time-out, until bytes arrive or the read
// is cancelled. Writes go to the firmware and complete at once. It is no
// serial port: the comm-state calls fail, and the device counts them.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/device.h"
#include "testbed/controller/controller_firmware.h"

namespace vx::testbed {

class PnpControllerDevice : public vx::platform::Device {
 public:
  explicit PnpControllerDevice(std::shared_ptr<ControllerFirmware> firmware);
  ~PnpControllerDevice() override;

  DWORD Open(const vx::platform::OpenParameters& parameters) override;
  void Close() override;
  void Submit(const vx::platform::IoRequestPtr& request) override;

  DWORD GetCommState(DCB* dcb) override;
  DWORD SetCommState(const DCB& dcb) override;
  DWORD GetCommTimeouts(COMMTIMEOUTS* timeouts) override;
  DWORD SetCommTimeouts(const COMMTIMEOUTS& timeouts) override;

  int CommCalls() const;
  // Reads waiting for bytes.
  size_t PendingReads() const;

 private:
  void Deliver(const uint8_t* bytes, size_t count);
  using Ready = std::deque<std::pair<vx::platform::IoRequestPtr, DWORD>>;
  // Fills waiting reads from the pending bytes; they are completed after the
  // lock is released.
  void FillReadsLocked(Ready& ready);
  static void CompleteAll(const Ready& ready);
  void Cancel(const vx::platform::IoRequest* request);

  std::shared_ptr<ControllerFirmware> firmware_;
  mutable std::mutex mutex_;
  bool open_ = false;
  Bytes pending_;
  std::deque<vx::platform::IoRequestPtr> reads_;
  int commCalls_ = 0;
};

}  // namespace vx::testbed
