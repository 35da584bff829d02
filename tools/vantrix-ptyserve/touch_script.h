// Touches the server plays on the simulated controller when the host asks for
// them with a private packet, so that a program on the other end of the line
// (which cannot reach the firmware) gets touch reports when it needs them.
//
// The packet: 0x0A, L, 'z', delay, then up to four touches of three bytes each:
// X / 8, Y / 8 (raw 11-bit coordinates in steps of 8) and the number of
// touching reports. After `delay` x 100 ms the touches are played in order,
// each followed by one released report and a 200 ms pause. The controller never
// answers the packet. Packets are played one after the other, in arrival order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "testbed/controller/controller_firmware.h"

namespace vx::ptyserve {

constexpr uint8_t kTouchScriptLetter = 'z';

struct ScriptedTouch {
  int rawX = 0;
  int rawY = 0;
  int reports = 0;
};

struct TouchScript {
  std::chrono::milliseconds delay{0};
  std::vector<ScriptedTouch> touches;
};

// The script a 'z' packet's payload describes; nothing for a payload without a
// delay byte or with a partial touch.
std::optional<TouchScript> ParseTouchScript(const testbed::Bytes& payload);

// Plays scripts on the firmware from a thread of its own.
class TouchPlayer {
 public:
  explicit TouchPlayer(testbed::ControllerFirmware& firmware);
  ~TouchPlayer();
  TouchPlayer(const TouchPlayer&) = delete;
  TouchPlayer& operator=(const TouchPlayer&) = delete;

  void Play(TouchScript script);

 private:
  void Run();
  // Sleeps until DUE or until the player is stopped; false when stopped.
  bool SleepUntil(std::chrono::steady_clock::time_point due);

  testbed::ControllerFirmware& firmware_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::chrono::steady_clock::time_point, TouchScript>> queue_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace vx::ptyserve
