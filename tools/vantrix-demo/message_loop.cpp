#include "message_loop.h"

namespace vx::demo {
namespace {

constexpr char kReceiverClass[] = "VantrixDemoReceiver";
size_t g_toolReports = 0;
constexpr DWORD kPumpPollMs = 5;

void CountToolReport(const MSG& msg) {
  if (msg.message == kToolReportMessage) ++g_toolReports;
}

}  // namespace

Receiver::Receiver() { window_.emplace(kReceiverClass, Procedure, this); }

Receiver::~Receiver() {
  window_.reset();
  PumpQueued();
}

void Receiver::Clear() {
  toolResults_.clear();
  portReports_.clear();
}

LRESULT CALLBACK Receiver::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = vx::tools::ThreadWindow::OwnerOf<Receiver>(window);
  if (self != nullptr && message == kToolDoneMessage) {
    self->toolResults_.push_back(wParam);
    return 0;
  }
  if (self != nullptr && message == kPortReportMessage) {
    self->portReports_.push_back(vx::tools::UnpackTouchReport(wParam, lParam));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void PumpQueued() { vx::tools::DispatchQueued(CountToolReport); }

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  return vx::tools::DispatchUntil(done, static_cast<DWORD>(timeoutMs), kPumpPollMs, CountToolReport);
}

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

size_t ToolReportsDispatched() { return g_toolReports; }

}  // namespace vx::demo
