// The monitor command: a working port whose touch reports are posted to a
// window on this thread's message loop, printed one line each, until a count,
// a time, a stop request or a hang-up of the line.
#include <atomic>
#include <chrono>
#include <cstdio>

#include "Vantrix.h"
#include "Win32Api.h"
#include "commands.h"
#include "host.h"
#include "tools/common/message_pump.h"
#include "tools/common/thread_window.h"
#include "tools/common/touch_report_message.h"

namespace vx::ctl {
namespace {

constexpr UINT kReportMessage = WM_USER + 1;
constexpr char kWindowClass[] = "VantrixctlMonitor";
// How often the monitor looks at the line and the stop flag, which change
// without a message.
constexpr DWORD kPollMs = 50;

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");
void OnStop() { g_stop = true; }

struct Printed {
  unsigned long reports = 0;
  unsigned long limit = 0;  // 0: no limit
  bool timestamps = false;
};

// Seconds on the monotonic clock, as the line's time stamp.
double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

LRESULT CALLBACK MonitorProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kReportMessage) {
    auto* printed = vx::tools::ThreadWindow::OwnerOf<Printed>(window);
    if (printed == nullptr || (printed->limit != 0 && printed->reports >= printed->limit)) return 0;
    const vx::tools::TouchReportMessage report = vx::tools::UnpackTouchReport(wParam, lParam);
    if (printed->timestamps) std::printf("%.6f ", MonotonicSeconds());
    std::printf("%s %d %d\n", report.touching ? "touching" : "released", report.x, report.y);
    std::fflush(stdout);
    ++printed->reports;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The working port, closed with the object.
class WorkingPort {
 public:
  explicit WorkingPort(const std::string& portName) {
    open_ = CreateWorkingCommPort(portName.c_str(), &key_, 0) == 1;
  }
  ~WorkingPort() {
    if (open_) CloseWorkingCommPort(key_);
  }
  WorkingPort(const WorkingPort&) = delete;
  WorkingPort& operator=(const WorkingPort&) = delete;
  bool open() const { return open_; }
  int32_t key() const { return key_; }

 private:
  int32_t key_ = 0;
  bool open_ = false;
};

}  // namespace

ExitCode RunMonitor(const std::string& port, const std::string& portName, const Arguments&,
                    const Options& options) {
  Printed printed;
  printed.limit = options.count;
  printed.timestamps = options.timestamps;
  vx::tools::ThreadWindow window(kWindowClass, MonitorProcedure, &printed);
  if (window.get() == nullptr) {
    std::fprintf(stderr, "vantrixctl: the monitor window cannot be created\n");
    return kCommandFailed;
  }
  WorkingPort working(portName);
  if (!working.open()) {
    std::fprintf(stderr, "vantrixctl: the port cannot be kept open\n");
    return kCommandFailed;
  }
  if (RegisterCommNotification(working.key(), window.get(), kReportMessage, VANTRIX_NOTIFY_REPORT) != 1) {
    std::fprintf(stderr, "vantrixctl: the window cannot be registered on the port\n");
    return kCommandFailed;
  }

  OnStopRequest(OnStop);
  std::fprintf(stderr, "vantrixctl: monitoring; Ctrl-C stops\n");

  const DWORD limitMs = options.seconds != 0 ? static_cast<DWORD>(options.seconds * 1000) : INFINITE;
  LineWatch line(portName);
  bool hungUp = false;
  vx::tools::PumpUntil(
      [&] {
        hungUp = line.HungUp();
        return hungUp || g_stop || (options.count != 0 && printed.reports >= options.count);
      },
      limitMs, nullptr, kPollMs);
  UnRegisterCommNotification(working.key(), window.get());
  std::fprintf(stderr, "vantrixctl: %lu reports\n", printed.reports);
  if (hungUp) {
    std::fprintf(stderr, "vantrixctl: %s: the line hung up (its other end closed, or the device went away)\n",
                 port.c_str());
    return kHungUp;
  }
  return kOk;
}

}  // namespace vx::ctl
