// The virtual finger of a try-out, moved by the mouse: while the left button
// is held over a tool, the panel reports a touch where the pointer is, about a
// hundred reports a second; letting go lifts the finger.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/x11/x11_display.h"
#include "testbed/panel/virtual_panel.h"

namespace vx::display_tools {

class MouseFinger {
 public:
  // PANEL must outlive the finger.
  explicit MouseFinger(vx::testbed::VirtualPanel& panel);
  ~MouseFinger();
  MouseFinger(const MouseFinger&) = delete;
  MouseFinger& operator=(const MouseFinger&) = delete;

  // Feeds one pointer event; any thread.
  void OnPointer(const vx::platform::x11::PointerEvent& event);

 private:
  void Run();

  vx::testbed::VirtualPanel& panel_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool down_ = false;
  bool stop_ = false;
  double x_ = 0;
  double y_ = 0;
  std::thread thread_;
};

}  // namespace vx::display_tools
