// The driver's request catalogue served to the daemon's clients: the request
// core's state under one lock, the pending touch waits of every connection,
// and what a request asks of the rest of the daemon (a held port follows its
// record; a changed setting is saved).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "testbed/driver/core/palmlink_core.h"

namespace vx::daemon {

// Where a request's completion goes: the client connection it came on.
class ReplyChannel {
 public:
  virtual ~ReplyChannel() = default;
  // ERROR is a Win32 error (0 for success); BYTES the count to report.
  virtual void SendReply(uint32_t id, uint32_t error, uint32_t bytes, const uint8_t* reply, uint32_t size) = 0;
};
using ReplyChannelPtr = std::shared_ptr<ReplyChannel>;

class DriverService {
 public:
  class Listener {
   public:
    // The port record of DEVICE changed; called before the request is answered,
    // without the service's lock held.
    virtual void PortChanged(int32_t device) = 0;
    // A request changed what the state file keeps.
    virtual void StateChanged() = 0;

   protected:
    ~Listener() = default;
  };

  DriverService();
  void SetListener(Listener* listener) { listener_ = listener; }

  // One request of a client. Answered through CHANNEL, at once or, for a touch
  // wait, when the wait ends.
  void Request(const ReplyChannelPtr& channel, uint32_t id, uint32_t code, const uint8_t* input, uint32_t inputSize,
               uint32_t outputSize);
  // The client cancelled request ID: a pending wait ends as aborted.
  void Cancel(const ReplyChannel* channel, uint32_t id);
  // The client went: its pending waits are dropped unanswered.
  void Drop(const ReplyChannel* channel);

  // Ends every pending wait of WAITCODE with ERROR (0: a touch came); returns how many.
  int CompleteWaits(uint32_t waitCode, uint32_t error);
  int pendingWaits(uint32_t waitCode) const;

  // F(PalmlinkCore&) under the service's lock.
  template <class F>
  auto WithCore(F f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(*core_);
  }

  // Back to a freshly started driver's state; pending waits end as aborted.
  // Held ports are the caller's to let go first.
  void Reset();

 private:
  struct Wait {
    std::weak_ptr<ReplyChannel> channel;
    const ReplyChannel* key;
    uint32_t id;
    uint32_t code;
  };
  void Answer(const ReplyChannelPtr& channel, uint32_t id, const PalmlinkOutcome& outcome);
  std::vector<Wait> TakeWaits(uint32_t code);

  Listener* listener_ = nullptr;
  mutable std::mutex mutex_;
  std::unique_ptr<PalmlinkCore> core_;
  std::vector<Wait> waits_;
};

}  // namespace vx::daemon
