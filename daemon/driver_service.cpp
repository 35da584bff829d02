/*
 * Answers driver requests by running them on one shared PalmlinkCore and keeps the ones that must
 * wait. A request either gets its reply at once or is parked in waits_ until CompleteWaits, Cancel
 * or Drop removes it. The core and waits_ share mutex_, which is released before replies go out
 * and before the listener is called.
 */
#include "daemon/driver_service.h"

#include <algorithm>

#include "testbed/driver/core/palmlink_win32_error.h"

namespace vx::daemon {
namespace {

// Requests that only read, wait or sound the beep: nothing for the state file.
bool ChangesNothingKept(uint32_t code) {
  switch (code) {
    case PALMLINK_GET_DEVICE_PANEL_PARAMETER:
    case PALMLINK_GET_CONNECTED_COMM_PORT:
    case PALMLINK_GET_CONNECT_COMM_PORT_NAME_LENGTH:
    case PALMLINK_QUERY_INSTANCE_COUNT:
    case PALMLINK_ENUMERATE_INSTANCE_LIST:
    case PALMLINK_GET_TOUCH_MOUSE_MODE:
    case PALMLINK_GET_TOUCH_LANGUAGE_ID:
    case PALMLINK_GET_TOUCH_FILTER_COEFF:
    case PALMLINK_GET_TOUCH_BOUND_COEFF:
    case PALMLINK_GET_TOUCH_ROTATION:
    case PALMLINK_GET_MULTI_MONITOR:
    case PALMLINK_GET_SOUND_INFO:
    case PALMLINK_READ_MOUSE_DATA:
    case PALMLINK_STOP_BLOCKING_WAIT:
    case PALMLINK_STOP_BLOCKING_WAIT_POINT:
    case PALMLINK_BEEP:
    case PALMLINK_DISCONNECT_COMM_PORT:
    case PALMLINK_RECONNECT_COMM_PORT:
      return true;
    default:
      // A code that is neither listed above nor a wait counts as a change, so a new read-only
      // request causes a state save until it is added here.
      return PalmlinkCoreIsWaitCode(code) != 0;
  }
}

}  // namespace

DriverService::DriverService() : core_(std::make_unique<PalmlinkCore>()) { PalmlinkCoreReset(core_.get()); }

void DriverService::Request(const ReplyChannelPtr& channel, uint32_t id, uint32_t code, const uint8_t* input,
                            uint32_t inputSize, uint32_t outputSize) {
  PalmlinkOutcome outcome;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    PalmlinkCoreRequest(core_.get(), code, input, inputSize, outputSize, &outcome);
    if (outcome.status == PALMLINK_OK && outcome.pending) {
      // Parked under the same lock as the core call, so a completion cannot slip in between and
      // miss this wait.
      waits_.push_back({channel, channel.get(), id, code});
      return;
    }
  }
  if (outcome.status == PALMLINK_OK) {
    // These steps run after the block above has released mutex_, since CompleteWaits locks it
    // again and it is not recursive. The reply comes last, so the client hears of success only
    // after the listener has handled the port change.
    if (outcome.syncPort && listener_ != nullptr) listener_->PortChanged(outcome.syncDevice);
    if (outcome.endWaits != 0) CompleteWaits(outcome.endWaits, ERROR_OPERATION_ABORTED);
    if (!ChangesNothingKept(code) && listener_ != nullptr) listener_->StateChanged();
  }
  Answer(channel, id, outcome);
}

void DriverService::Answer(const ReplyChannelPtr& channel, uint32_t id, const PalmlinkOutcome& outcome) {
  const uint32_t error = vx::testbed::PalmlinkWin32Error(outcome);
  if (error != ERROR_SUCCESS) {
    channel->SendReply(id, error, 0, nullptr, 0);
    return;
  }
  channel->SendReply(id, ERROR_SUCCESS, outcome.reported, outcome.reply, outcome.written);
}

std::vector<DriverService::Wait> DriverService::TakeWaits(uint32_t code) {
  std::vector<Wait> taken;
  std::lock_guard<std::mutex> lock(mutex_);
  // The stable partition keeps both groups in arrival order. Waits with codes A, B, A and a call
  // for A leave B in waits_ and return the two As, oldest first.
  auto moved = std::stable_partition(waits_.begin(), waits_.end(), [code](const Wait& w) { return w.code != code; });
  taken.assign(moved, waits_.end());
  waits_.erase(moved, waits_.end());
  return taken;
}

int DriverService::CompleteWaits(uint32_t waitCode, uint32_t error) {
  const std::vector<Wait> taken = TakeWaits(waitCode);
  for (const Wait& wait : taken)
    if (auto channel = wait.channel.lock()) channel->SendReply(wait.id, error, 0, nullptr, 0);
  // Counts the waits removed, including those whose channel has gone and got no reply.
  return static_cast<int>(taken.size());
}

int DriverService::pendingWaits(uint32_t waitCode) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(
      std::count_if(waits_.begin(), waits_.end(), [waitCode](const Wait& w) { return w.code == waitCode; }));
}

void DriverService::Cancel(const ReplyChannel* channel, uint32_t id) {
  Wait cancelled{};
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(waits_.begin(), waits_.end(),
                           [&](const Wait& w) { return w.key == channel && w.id == id; });
    if (it != waits_.end()) {
      cancelled = *it;
      waits_.erase(it);
      found = true;
    }
  }
  if (found)
    if (auto live = cancelled.channel.lock()) live->SendReply(id, ERROR_OPERATION_ABORTED, 0, nullptr, 0);
}

void DriverService::Drop(const ReplyChannel* channel) {
  std::lock_guard<std::mutex> lock(mutex_);
  waits_.erase(std::remove_if(waits_.begin(), waits_.end(), [channel](const Wait& w) { return w.key == channel; }),
               waits_.end());
}

void DriverService::Reset() {
  // Waits end before the lock is taken, because CompleteWaits takes mutex_ itself.
  CompleteWaits(PALMLINK_BLOCKING_WAIT_TOUCH_EVENT, ERROR_OPERATION_ABORTED);
  CompleteWaits(PALMLINK_BLOCKING_WAIT_TOUCH_POINT, ERROR_OPERATION_ABORTED);
  std::lock_guard<std::mutex> lock(mutex_);
  PalmlinkCoreReset(core_.get());
}

}  // namespace vx::daemon
