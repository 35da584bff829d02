#include "message_loop.h"

#include <cstring>

namespace demo {
namespace {

constexpr char kReceiverClass[] = "VantrixDemoReceiver";
size_t g_toolReports = 0;

}  // namespace

Receiver::Receiver() {
  WNDCLASSEXA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Procedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kReceiverClass;
  RegisterClassExA(&wc);
  window_ = CreateWindowExA(0, kReceiverClass, nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  if (window_ != nullptr) SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Receiver::~Receiver() {
  if (window_ != nullptr) {
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  PumpQueued();
}

void Receiver::Clear() {
  toolResults_.clear();
  portReports_.clear();
}

LRESULT CALLBACK Receiver::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Receiver*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self != nullptr && message == kToolDoneMessage) {
    self->toolResults_.push_back(wParam);
    return 0;
  }
  if (self != nullptr && message == kPortReportMessage) {
    const auto packed = static_cast<DWORD>(lParam);
    self->portReports_.push_back({wParam != 0, static_cast<int>(packed & 0xFFFF) / 32,
                                  static_cast<int>(packed >> 16) / 32});
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void PumpQueued() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == kToolReportMessage) ++g_toolReports;
    DispatchMessageA(&msg);
  }
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    PumpQueued();
    if (done()) return true;
    if (GetTickCount() - start >= static_cast<DWORD>(timeoutMs)) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

size_t ToolReportsDispatched() { return g_toolReports; }

}  // namespace demo
