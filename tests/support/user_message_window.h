// Windows of a test that hand every message from WM_USER on to a handler:
// one on the calling thread, pumped by whoever pumps that thread, and one on a
// thread of its own that pumps its messages until the window is destroyed.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "Win32Api.h"

namespace vx::testing {

using UserMessageHandler = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;
// A handler whose result is the window procedure's (the sender's SendMessageA result).
using UserMessageAnswer = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

// A small popup of the calling thread; the handler runs on that thread.
class UserMessageWindow {
 public:
  explicit UserMessageWindow(UserMessageHandler onMessage);
  explicit UserMessageWindow(UserMessageAnswer onMessage);
  ~UserMessageWindow();
  UserMessageWindow(const UserMessageWindow&) = delete;
  UserMessageWindow& operator=(const UserMessageWindow&) = delete;

  // The handle, kept after the window is gone (to post to a destroyed window).
  HWND window() const { return window_; }
  bool alive() const { return alive_; }
  // Destroys the window; call on the creating thread. Later calls do nothing.
  void Destroy();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  UserMessageAnswer onMessage_;
  HWND window_ = nullptr;
  bool alive_ = false;
};

// A UserMessageWindow on a thread of its own; the handler runs on that thread.
class PumpingWindow {
 public:
  explicit PumpingWindow(UserMessageHandler onMessage);
  explicit PumpingWindow(UserMessageAnswer onMessage);
  ~PumpingWindow();
  PumpingWindow(const PumpingWindow&) = delete;
  PumpingWindow& operator=(const PumpingWindow&) = delete;

  // The handle, kept after the window is gone.
  HWND window() const { return window_; }
  DWORD threadId() const { return threadId_; }
  // Closes the window on its thread and waits for the thread to end; not from
  // the handler. Later calls do nothing.
  void Destroy();

 private:
  void Run(UserMessageAnswer onMessage);

  std::mutex mutex_;
  std::condition_variable ready_;
  HWND window_ = nullptr;
  DWORD threadId_ = 0;
  bool started_ = false;
  std::thread thread_;
};

}  // namespace vx::testing
