/*
 * Turns pointer events into a steady stream of panel reports. OnPointer records position and
 * button under the mutex, and the thread repeats HoldAt while the button is down. Both call the
 * panel with the mutex held, so no report slips in after a Lift until the next press.
 */
#include "mouse_finger.h"

#include <chrono>

namespace vx::display_tools {
namespace {

constexpr auto kReportEvery = std::chrono::milliseconds(10);
constexpr int kLeftButton = 1;

}  // namespace

// thread_ is the last member declared, so the mutex, flags and position exist before Run starts.
MouseFinger::MouseFinger(vx::testbed::VirtualPanel& panel) : panel_(panel), thread_([this] { Run(); }) {}

MouseFinger::~MouseFinger() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void MouseFinger::OnPointer(const vx::platform::x11::PointerEvent& event) {
  using Kind = vx::platform::x11::PointerEvent::Kind;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (event.kind != Kind::Motion && event.button != kLeftButton) return;
    x_ = event.x;
    y_ = event.y;
    if (event.kind == Kind::Press) down_ = true;
    if (event.kind == Kind::Release) {
      if (!down_) return;
      down_ = false;
      panel_.Lift();
    }
  }
  changed_.notify_all();
}

void MouseFinger::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (!down_) {
      changed_.wait(lock, [&] { return stop_ || down_; });
      continue;
    }
    panel_.HoldAt(x_, y_, 1);
    // Only stop_ cuts this wait short: a move changes the next report's position, not the pace.
    changed_.wait_for(lock, kReportEvery, [&] { return stop_; });
  }
}

}  // namespace vx::display_tools
