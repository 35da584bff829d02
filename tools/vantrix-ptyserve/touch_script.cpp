/*
 * Turns a packet payload into a script and plays queued scripts on one worker thread. Play stamps
 * each script with its due time and wakes the thread, which takes scripts in arrival order. The
 * mutex guards the queue and the quit flag, and is not held while the firmware is being driven.
 */
#include "touch_script.h"

namespace vx::ptyserve {

namespace {
constexpr std::chrono::milliseconds kPauseAfterRelease{200};
constexpr std::chrono::milliseconds kDrainTimeout{5000};
}  // namespace

std::optional<TouchScript> ParseTouchScript(const testbed::Bytes& payload) {
  // One delay byte plus whole triples: sizes 1, 4 and 7 pass, 3 does not. A lone delay byte gives
  // a script without touches.
  if (payload.empty() || (payload.size() - 1) % 3 != 0) return std::nullopt;
  TouchScript script;
  script.delay = std::chrono::milliseconds(100 * payload[0]);
  for (size_t i = 1; i + 2 < payload.size(); i += 3)
    script.touches.push_back(ScriptedTouch{payload[i] * 8, payload[i + 1] * 8, payload[i + 2]});
  return script;
}

TouchPlayer::TouchPlayer(testbed::ControllerFirmware& firmware) : firmware_(firmware) {
  thread_ = std::thread([this] { Run(); });
}

TouchPlayer::~TouchPlayer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  // A touch in progress is finished first; scripts still queued are dropped.
  thread_.join();
}

void TouchPlayer::Play(TouchScript script) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The delay counts from arrival, so a script that waited behind a longer one may start at
    // once.
    queue_.emplace_back(std::chrono::steady_clock::now() + script.delay, std::move(script));
  }
  changed_.notify_all();
}

bool TouchPlayer::SleepUntil(std::chrono::steady_clock::time_point due) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate ignores wakeups from Play, which share this condition variable.
  changed_.wait_until(lock, due, [this] { return quit_; });
  return !quit_;
}

void TouchPlayer::Run() {
  for (;;) {
    std::pair<std::chrono::steady_clock::time_point, TouchScript> next;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      if (quit_) return;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    if (!SleepUntil(next.first)) return;
    for (const ScriptedTouch& touch : next.second.touches) {
      firmware_.Touch(touch.rawX, touch.rawY, touch.reports);
      firmware_.Release();
      firmware_.WaitIdle(kDrainTimeout);
      if (!SleepUntil(std::chrono::steady_clock::now() + kPauseAfterRelease)) return;
    }
  }
}

}  // namespace vx::ptyserve
