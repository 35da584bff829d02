/*
 * Answers private control requests from state kept under mutex_, with the firmware behind it.
 * Firmware bytes collect in pending_ while the device is open and stay there until a read request
 * polls for them; written bytes go to the firmware after the lock is released. Submit and
 * ControlAtOnce both lead to Answer, so a request is counted and answered alike by either way.
 * FailRequest and ReportBytes change how later requests are answered.
 */
#include "testbed/attach/ps2_aux_device.h"

#include <algorithm>
#include <cstring>

namespace vx::testbed {

Ps2AuxDevice::Ps2AuxDevice(std::shared_ptr<ControllerFirmware> firmware) : firmware_(std::move(firmware)) {
  firmware_->SetSink([this](const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) pending_.insert(pending_.end(), bytes, bytes + count);
  });
}

Ps2AuxDevice::~Ps2AuxDevice() { firmware_->SetSink(nullptr); }

DWORD Ps2AuxDevice::Open(const vx::platform::OpenParameters& parameters) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = true;
  // Only the received bytes are reset; counts, contexts and the forced failures or byte counts
  // carry over to the next open.
  pending_.clear();
  lastOpenName_ = parameters.name;
  return ERROR_SUCCESS;
}

void Ps2AuxDevice::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = false;
  pending_.clear();
}

void Ps2AuxDevice::Submit(const vx::platform::IoRequestPtr& request) {
  using Kind = vx::platform::IoRequest::Kind;
  // Plain reads and writes are refused; data moves through control requests alone.
  if (request->kind() != Kind::Control) {
    request->Complete(ERROR_INVALID_FUNCTION, 0);
    return;
  }
  DWORD error = ERROR_SUCCESS;
  DWORD bytes = 0;
  Answer(vx::platform::ControlCallOf(*request), &error, &bytes);
  request->Complete(error, bytes);
}

bool Ps2AuxDevice::ControlAtOnce(const vx::platform::ControlCall& call, DWORD* error, DWORD* bytes) {
  // Every request is answered at once: an idle port asks 200 times a second.
  Answer(call, error, bytes);
  // True even when the request failed: the failure is told through error.
  return true;
}

void Ps2AuxDevice::Answer(const vx::platform::ControlCall& call, DWORD* errorOut, DWORD* bytesOut) {
  const DWORD code = call.code;
  const auto* in = static_cast<const uint8_t*>(call.input);
  // A null input counts as empty, so the size limits below also keep the null pointer from being
  // read.
  const DWORD inSize = in ? call.inputSize : 0;
  Bytes toSend;
  DWORD error = ERROR_SUCCESS;
  DWORD bytes = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (code >= kOpenContext && code <= kWriteBytes) {
      // The codes are consecutive, so 514 lands in slot 2.
      ++knownCounts_[code - kOpenContext];
    } else {
      ++otherCounts_[code];
    }
    // Tested after counting, so forced failures are counted too. The request's own step is
    // skipped: no context is handed out and pending bytes stay for a later read.
    if (!failing_.empty() && failing_.count(code) != 0) {
      error = ERROR_GEN_FAILURE;
    } else if (code == kOpenContext) {
      if (call.output == nullptr || call.outputSize < 4) {
        error = ERROR_INSUFFICIENT_BUFFER;
      } else {
        const DWORD context = nextContext_++;
        std::memcpy(call.output, &context, 4);
        handedOut_.push_back(context);
        bytes = 4;
      }
    } else if (code == kCloseContext) {
      DWORD context = 0;
      // An input shorter than 4 bytes is still accepted and logged as context 0.
      if (inSize >= 4) std::memcpy(&context, in, 4);
      returned_.push_back(context);
    } else if (code == kReadBytes) {
      // The caller's own buffer receives the bytes: it is the request's input
      // (and, when the caller names one, the output as well).
      const DWORD n = static_cast<DWORD>(std::min<size_t>(inSize, pending_.size()));
      // With 10 bytes pending and an 8-byte input buffer, 8 are copied and removed and 2 wait for
      // the next poll.
      if (n > 0) {
        std::memcpy(const_cast<uint8_t*>(in), pending_.data(), n);
        if (call.output != nullptr && call.output != in) {
          std::memcpy(call.output, pending_.data(), std::min<DWORD>(n, call.outputSize));
        }
        pending_.erase(pending_.begin(), pending_.begin() + n);
      }
      bytes = n;
    } else if (code == kWriteBytes) {
      toSend.assign(in, in + inSize);
      bytes = inSize;
    } else {
      error = ERROR_INVALID_FUNCTION;
    }
    // Replaces only the reported count of a successful request; the data has already moved as
    // usual. A failed request keeps its count of 0.
    if (error == ERROR_SUCCESS && !reported_.empty()) {
      auto lie = reported_.find(code);
      if (lie != reported_.end()) bytes = lie->second;
    }
  }
  // Sent after the lock is released: the sink locks mutex_ too, so a reply arriving inside
  // HostWrite would otherwise deadlock.
  if (!toSend.empty()) firmware_->HostWrite(toSend.data(), toSend.size());
  *errorOut = error;
  *bytesOut = bytes;
}

void Ps2AuxDevice::FailRequest(DWORD code) {
  std::lock_guard<std::mutex> lock(mutex_);
  failing_.insert(code);
}

void Ps2AuxDevice::ReportBytes(DWORD code, DWORD bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  reported_[code] = bytes;
}

size_t Ps2AuxDevice::RequestCount(DWORD code) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Must split the codes as Answer does, or counts would be looked up in the wrong place.
  if (code >= kOpenContext && code <= kWriteBytes) return knownCounts_[code - kOpenContext];
  auto it = otherCounts_.find(code);
  return it == otherCounts_.end() ? 0 : it->second;
}

std::vector<DWORD> Ps2AuxDevice::ContextsHandedOut() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handedOut_.Kept();
}

std::vector<DWORD> Ps2AuxDevice::ContextsReturned() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return returned_.Kept();
}

std::string Ps2AuxDevice::LastOpenName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastOpenName_;
}

}  // namespace vx::testbed
