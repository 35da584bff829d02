// A plain top-level window of the test's own thread that records every message
// numbered WM_USER or above that reaches it (posted or sent), with a copy of
// the bytes a packet notification points to; and the tests' message pump.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "support/message_pump.h"
#include "vantrix_dll.h"

struct RecordedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::vector<unsigned char> bytes;  // packet notifications: letter, payload, zero
};

class MessageWindow {
 public:
  // PACKETMESSAGE: a message whose lParam points to wParam bytes worth copying.
  explicit MessageWindow(UINT packetMessage = 0) : packetMessage_(packetMessage) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &MessageWindow::Procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassExA(&wc);  // fails harmlessly when already registered
    window_ = CreateWindowExA(0, kClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (window_ != nullptr) SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~MessageWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND handle() const { return window_; }
  const std::vector<RecordedMessage>& messages() const { return messages_; }
  std::vector<RecordedMessage> Only(UINT message) const {
    std::vector<RecordedMessage> found;
    for (const RecordedMessage& m : messages_)
      if (m.message == message) found.push_back(m);
    return found;
  }
  void Clear() { messages_.clear(); }
  // Posts a marker to this window and handles this thread's messages until it
  // has arrived (false after TIMEOUTMS): everything posted to the thread
  // before it has been handled by then. The marker is not recorded.
  bool Settle(DWORD timeoutMs = vx::testing::kPumpTimeoutMs) {
    const size_t before = markers_;
    if (!PostMessageA(window_, kMarkerMessage, 0, 0)) return false;
    return vx::testing::PumpUntil([&] { return markers_ > before; }, timeoutMs);
  }

 private:
  static constexpr const char* kClassName = "VantrixTestMessageWindow";
  static constexpr UINT kMarkerMessage = WM_APP + 0x3000;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr && message == kMarkerMessage) {
      ++self->markers_;
      return 0;
    }
    if (self != nullptr && message >= WM_USER) {
      RecordedMessage recorded{message, wParam, lParam, {}};
      if (message == self->packetMessage_ && lParam != 0) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(lParam);
        recorded.bytes.assign(bytes, bytes + wParam);
      }
      self->messages_.push_back(recorded);
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

  UINT packetMessage_;
  HWND window_ = nullptr;
  std::vector<RecordedMessage> messages_;
  size_t markers_ = 0;
};

// The tests' message pump (tests/support/message_pump.h).
using vx::testing::PumpFor;
using vx::testing::PumpUntil;
