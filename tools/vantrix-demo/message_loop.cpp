/*
 * Turns window messages into lists that the demo's steps can look at. A step starts something,
 * dispatches through one of the pump functions until the entries it expects are there, then reads
 * them from the Receiver. The pumps also count the tools' touch reports passing through.
 */
#include "message_loop.h"

namespace vx::demo {
namespace {

constexpr char kReceiverClass[] = "VantrixDemoReceiver";
// Never reset, so a caller that wants the reports of one phase compares two readings.
size_t g_toolReports = 0;

void CountToolReport(const MSG& msg) {
  if (msg.message == kToolReportMessage) ++g_toolReports;
}

}  // namespace

Receiver::Receiver() { window_.emplace(kReceiverClass, Procedure, this); }

Receiver::~Receiver() {
  // The window is destroyed first, then whatever that left in the queue is dispatched while the
  // lists still exist.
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

void PumpQueued() { vx::tools::PumpQueued(CountToolReport); }

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  return vx::tools::PumpUntil(done, static_cast<DWORD>(timeoutMs), CountToolReport);
}

void PumpFor(int ms) { vx::tools::PumpFor(static_cast<DWORD>(ms), CountToolReport); }

size_t ToolReportsDispatched() { return g_toolReports; }

}  // namespace vx::demo
