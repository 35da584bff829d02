// A window on a thread of its own (or on the calling thread) that records the
// messages it receives from WM_USER on, with the frame bytes of packets. The
// barrier packet (reader_barrier.h) marks a point in the stream: it is neither
// recorded nor handed to the handler.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Win32Api.h"
#include "support/user_message_window.h"

class TestWindow {
 public:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<BYTE> frame;  // packets: the LENGTH bytes at lParam
    DWORD thread;             // the thread that handled it
  };
  // Runs inside the window procedure after the message is recorded.
  using Handler = std::function<void(TestWindow&, const Message&)>;

  // Messages from PACKETMESSAGE on carry a frame (wParam bytes at lParam).
  static constexpr UINT kPacketMessage = WM_USER + 100;
  // Posted by Settle; never recorded, never handed to the handler.
  static constexpr UINT kMarkerMessage = WM_USER + 99;

  enum class Owner { OwnThread, CallingThread };
  explicit TestWindow(Owner owner = Owner::OwnThread, Handler handler = nullptr);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND window() const { return window_; }
  DWORD threadId() const { return threadId_; }
  std::vector<Message> Messages();
  bool WaitFor(size_t count, std::chrono::milliseconds timeout);
  // Posts a marker to the window and waits until it has handled it (false when
  // TIMEOUT passes first; a window of the calling thread is pumped meanwhile).
  // The marker queues behind everything already posted to the window's thread,
  // and a message sent to it whose SendMessage has returned was handled before:
  // Settled() then holds what the window had recorded by the marker.
  bool Settle(std::chrono::milliseconds timeout);
  std::vector<Message> Settled();
  // Destroys the window on its own thread (which then ends).
  void Destroy();

 private:
  void Record(UINT message, WPARAM wParam, LPARAM lParam);

  Handler handler_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Message> messages_;
  size_t markers_ = 0;  // markers handled
  size_t settled_ = 0;  // messages recorded when the last one was
  // One of the two; declared after what Record uses, so destroyed before it.
  std::unique_ptr<vx::testing::PumpingWindow> ownThread_;
  std::unique_ptr<vx::testing::UserMessageWindow> callingThread_;
  HWND window_ = nullptr;
  DWORD threadId_ = 0;
};
