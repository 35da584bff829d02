// A point in the controller's stream that proves the port's reader has handed
// on everything sent before it. The barrier is a packet no test otherwise
// plays; a window registered for packets after the windows under test hears it
// last, so once it has, the reader has posted every earlier report and
// finished every earlier send, to every window. Windows on threads of their
// own then settle on a marker posted behind those reports (TestWindow::Settle).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "Win32Api.h"
#include "support/user_message_window.h"
#include "testbed/controller/controller_firmware.h"

class TestWindow;

// The barrier packet as the controller sends it, and its frame as a window
// registered for packets (or a port's Dispatch) receives it.
const vx::testbed::Bytes& BarrierPacket();
const std::vector<BYTE>& BarrierFrame();

class ReaderBarrier {
 public:
  // Registers the barrier's window for packets on the port, with its own
  // message: call it after the windows under test are registered.
  using Register = std::function<void(HWND window, UINT message, DWORD flags)>;
  explicit ReaderBarrier(const Register& registerWindow);
  ReaderBarrier(const ReaderBarrier&) = delete;
  ReaderBarrier& operator=(const ReaderBarrier&) = delete;

  // Waits until FIRMWARE has sent everything it had queued (touches included),
  // plays the barrier and waits until the reader has sent it to this window.
  // False when TIMEOUT passes first.
  bool Pass(vx::testbed::ControllerFirmware& firmware, std::chrono::milliseconds timeout);
  // Pass, then settles each of WINDOWS: false when anything timed out.
  bool PassAndSettle(vx::testbed::ControllerFirmware& firmware, std::initializer_list<TestWindow*> windows,
                     std::chrono::milliseconds timeout);

  HWND window() const { return window_.window(); }

 private:
  std::mutex mutex_;
  std::condition_variable heard_;
  size_t barriers_ = 0;
  vx::testing::PumpingWindow window_;  // last: destroyed before what it uses
};
