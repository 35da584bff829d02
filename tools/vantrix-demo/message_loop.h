// The demo's side of the message loop: a window of its own that receives the
// tools' end notifications and a working port's touch reports, and helpers
// that dispatch this thread's messages while the demo waits for something.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Win32Api.h"
#include "tools/common/message_pump.h"
#include "tools/common/thread_window.h"
#include "tools/common/touch_report_message.h"

namespace vx::demo {

constexpr UINT kToolDoneMessage = WM_USER + 300;
constexpr UINT kPortReportMessage = WM_USER + 301;
// What the tools' windows receive for each touch report.
constexpr UINT kToolReportMessage = WM_USER + 2;

using PortReport = vx::tools::TouchReportMessage;

class Receiver {
 public:
  Receiver();
  ~Receiver();
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  HWND window() const { return window_ ? window_->get() : nullptr; }
  const std::vector<WPARAM>& toolResults() const { return toolResults_; }
  const std::vector<PortReport>& portReports() const { return portReports_; }
  void Clear();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::optional<vx::tools::ThreadWindow> window_;
  std::vector<WPARAM> toolResults_;
  std::vector<PortReport> portReports_;
};

// Dispatches what is queued for this thread now.
void PumpQueued();
// Dispatches until DONE holds (true) or TIMEOUTMS pass (false).
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
void PumpFor(int ms);
// Tool touch reports dispatched on this thread so far.
size_t ToolReportsDispatched();

}  // namespace vx::demo
