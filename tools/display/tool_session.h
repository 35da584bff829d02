// What every display program does around one tool: open the X display, reach
// a touch driver (tools/display/touch_setup.h), start the tool through the
// library's export, dispatch its messages until it has ended, and say how it
// ended.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Win32Api.h"
#include "platform/x11/x11_display.h"
#include "tools/common/thread_window.h"
#include "touch_setup.h"

namespace vx::display_tools {

// Exit codes of the display programs.
enum ExitCode { kDone = 0, kNotDone = 1, kUsage = 2, kNoSetup = 3 };

class ToolSession {
 public:
  // PROGRAM names the caller in messages. PORT is empty for a tool that uses
  // no controller (the pivot test).
  ToolSession(const char* program, const std::string& port, int32_t device);
  ~ToolSession();
  ToolSession(const ToolSession&) = delete;
  ToolSession& operator=(const ToolSession&) = delete;

  // False, after printing why, when the display or the driver is not there.
  bool Ready();
  bool simulated() const { return touch_ && touch_->simulated(); }

  // The window that receives the tool's end notification, and its message.
  HWND receiver() const { return receiver_ ? receiver_->get() : nullptr; }
  static constexpr UINT kDoneMessage = WM_USER + 300;

  // Dispatches until the window of CLASSNAME has gone (and, when NOTIFIED, the
  // notification arrived). False when there was no such window.
  bool RunUntilClosed(const char* className, bool notified);
  // The notification's wParam, once it arrived.
  std::optional<WPARAM> result() const { return result_; }

 private:
  static LRESULT CALLBACK ReceiverProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  const char* program_;
  std::string port_;
  int32_t device_;
  std::unique_ptr<vx::platform::x11::Display> display_;
  std::unique_ptr<TouchSetup> touch_;
  std::optional<vx::tools::ThreadWindow> receiver_;
  std::optional<WPARAM> result_;
};

// The arguments of a program that runs a tool on a controller's port:
// [FLAG] [--device N] PORT, or --help.
struct PortArguments {
  enum class Outcome { Run, Help, Bad };
  Outcome outcome = Outcome::Bad;
  bool flag = false;  // FLAG was given
  int32_t device = 0;
  std::string port;
};
// FLAG may be null for a program that has none.
PortArguments ReadPortArguments(int argc, char** argv, const char* flag);

}  // namespace vx::display_tools
