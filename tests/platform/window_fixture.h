// Helpers for the window tests: a registered class whose windows record every
// message they get, and message pumps with a time limit.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Win32Api.h"
#include "support/message_pump.h"

namespace vx::testing {

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

// What one window saw. HANDLER, if set, answers a message instead of
// DefWindowProcA (nullopt: fall through to DefWindowProcA).
struct Recorder {
  std::mutex lock;
  std::vector<Received> seen;
  std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> handler;

  std::vector<UINT> Messages() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<UINT> out;
    for (const auto& r : seen) out.push_back(r.message);
    return out;
  }
  std::size_t Count(UINT message) {
    std::lock_guard<std::mutex> guard(lock);
    std::size_t n = 0;
    for (const auto& r : seen) n += r.message == message;
    return n;
  }
  std::vector<Received> Of(UINT message) {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<Received> out;
    for (const auto& r : seen)
      if (r.message == message) out.push_back(r);
    return out;
  }
};

// Records into the Recorder passed as the creation parameter (kept in the
// window's user data from WM_NCCREATE on).
inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* recorder = reinterpret_cast<Recorder*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (recorder != nullptr) {
    {
      std::lock_guard<std::mutex> guard(recorder->lock);
      recorder->seen.push_back(Received{message, wParam, lParam, GetCurrentThreadId()});
    }
    if (recorder->handler) {
      if (auto answer = recorder->handler(hwnd, message, wParam, lParam)) return *answer;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A class registered for the test's lifetime under a name of its own.
class TestClass {
 public:
  explicit TestClass(WNDPROC procedure = RecordingProc, const char* prefix = "VxTestClass") {
    static int serial = 0;
    name_ = std::string(prefix) + std::to_string(++serial);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = procedure;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = name_.c_str();
    atom_ = RegisterClassExA(&wc);
  }
  ~TestClass() { UnregisterClassA(name_.c_str(), nullptr); }
  TestClass(const TestClass&) = delete;
  TestClass& operator=(const TestClass&) = delete;

  const char* name() const { return name_.c_str(); }
  ATOM atom() const { return atom_; }

  HWND Create(Recorder* recorder, DWORD style = WS_POPUP, RECT rect = RECT{0, 0, 200, 100},
              const char* title = nullptr) const {
    return CreateWindowExA(0, name_.c_str(), title, style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, nullptr, recorder);
  }

 private:
  std::string name_;
  ATOM atom_ = 0;
};

// Takes every message that is already there without waiting; returns them.
inline std::vector<MSG> Drain(HWND filter = nullptr) {
  std::vector<MSG> out;
  MSG msg;
  while (PeekMessageA(&msg, filter, 0, 0, PM_REMOVE)) {
    out.push_back(msg);
    DispatchMessageA(&msg);
  }
  return out;
}

}  // namespace vx::testing
