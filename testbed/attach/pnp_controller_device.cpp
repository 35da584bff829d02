/*
 * Pairs bytes from the firmware with the reads the host submits. Under mutex_, pending_ holds
 * bytes no read has taken and reads_ holds reads still waiting; FillReadsLocked matches them until
 * one queue is empty. Submit and Deliver both trigger that match, while Close and Cancel abort
 * reads that are still waiting. Requests are completed after the lock is released, so a completion
 * that calls back into the device does not meet a held mutex.
 */
#include "testbed/attach/pnp_controller_device.h"

#include <algorithm>
#include <cstring>

namespace vx::testbed {

using vx::platform::IoRequest;
using vx::platform::IoRequestPtr;

PnpControllerDevice::PnpControllerDevice(std::shared_ptr<ControllerFirmware> firmware)
    : firmware_(std::move(firmware)) {
  firmware_->SetSink([this](const uint8_t* bytes, size_t count) { Deliver(bytes, count); });
}

// The sink captures this, so it is detached before the members go.
PnpControllerDevice::~PnpControllerDevice() { firmware_->SetSink(nullptr); }

DWORD PnpControllerDevice::Open(const vx::platform::OpenParameters& parameters) {
  (void)parameters;
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = true;
  // Bytes left from before this open are dropped; a new session starts empty.
  pending_.clear();
  return ERROR_SUCCESS;
}

void PnpControllerDevice::Close() {
  std::deque<IoRequestPtr> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    pending_.clear();
    // Taking the whole queue under the lock means neither Cancel nor Deliver can find these reads
    // any more, so they are completed here and nowhere else.
    left.swap(reads_);
  }
  for (const IoRequestPtr& r : left) r->Complete(ERROR_OPERATION_ABORTED, 0);
}

void PnpControllerDevice::Submit(const IoRequestPtr& request) {
  switch (request->kind()) {
    case IoRequest::Kind::Write: {
      const auto* in = static_cast<const uint8_t*>(request->input());
      // Called without mutex_: a reply delivered from inside HostWrite goes through Deliver, which
      // locks it.
      firmware_->HostWrite(in, request->inputSize());
      request->Complete(ERROR_SUCCESS, request->inputSize());
      return;
    }
    case IoRequest::Kind::Read: {
      Ready ready;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        reads_.push_back(request);
        FillReadsLocked(ready);
      }
      CompleteAll(ready);
      // Only a read still waiting needs a cancel routine. If Deliver fills it just after this
      // test, it has already left reads_ and a later Cancel finds nothing to abort.
      if (!request->completed()) {
        // A plain pointer is enough, as Cancel only compares it with the queued entries.
        const IoRequest* raw = request.get();
        request->SetCancelRoutine([this, raw] { Cancel(raw); });
      }
      return;
    }
    case IoRequest::Kind::Control:
      request->Complete(ERROR_INVALID_FUNCTION, 0);
      return;
  }
}

void PnpControllerDevice::Deliver(const uint8_t* bytes, size_t count) {
  Ready ready;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Bytes that arrive while the device is closed are lost, not kept for the next open.
    if (!open_) return;
    pending_.insert(pending_.end(), bytes, bytes + count);
    FillReadsLocked(ready);
  }
  CompleteAll(ready);
}

void PnpControllerDevice::FillReadsLocked(Ready& ready) {
  while (!reads_.empty() && !pending_.empty()) {
    IoRequestPtr r = reads_.front();
    reads_.pop_front();
    // With 10 bytes pending and reads of 4 and 16 waiting, the first gets 4 and the second the
    // remaining 6; a third would stay queued.
    const DWORD n = static_cast<DWORD>(std::min<size_t>(r->outputSize(), pending_.size()));
    if (n > 0) std::memcpy(r->output(), pending_.data(), n);
    pending_.erase(pending_.begin(), pending_.begin() + n);
    ready.emplace_back(r, n);
  }
}

void PnpControllerDevice::CompleteAll(const Ready& ready) {
  for (const auto& [request, bytes] : ready) request->Complete(ERROR_SUCCESS, bytes);
}

void PnpControllerDevice::Cancel(const IoRequest* request) {
  IoRequestPtr found;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(reads_.begin(), reads_.end(),
                           [request](const IoRequestPtr& r) { return r.get() == request; });
    if (it == reads_.end()) return;  // already filled
    found = *it;
    reads_.erase(it);
  }
  found->Complete(ERROR_OPERATION_ABORTED, 0);
}

DWORD PnpControllerDevice::GetCommState(DCB* dcb) {
  (void)dcb;
  std::lock_guard<std::mutex> lock(mutex_);
  ++commCalls_;
  return ERROR_INVALID_FUNCTION;
}
DWORD PnpControllerDevice::SetCommState(const DCB& dcb) {
  (void)dcb;
  std::lock_guard<std::mutex> lock(mutex_);
  ++commCalls_;
  return ERROR_INVALID_FUNCTION;
}
DWORD PnpControllerDevice::GetCommTimeouts(COMMTIMEOUTS* timeouts) {
  (void)timeouts;
  std::lock_guard<std::mutex> lock(mutex_);
  ++commCalls_;
  return ERROR_INVALID_FUNCTION;
}
DWORD PnpControllerDevice::SetCommTimeouts(const COMMTIMEOUTS& timeouts) {
  (void)timeouts;
  std::lock_guard<std::mutex> lock(mutex_);
  ++commCalls_;
  return ERROR_INVALID_FUNCTION;
}
size_t PnpControllerDevice::PendingReads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reads_.size();
}

int PnpControllerDevice::CommCalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commCalls_;
}

}  // namespace vx::testbed
