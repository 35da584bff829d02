// A window procedure that handles a message sent from another thread and calls
// a controller command meanwhile, as a window-based calling program does: the
// sender receives the procedure's own result, not an early answer made by the
// command's port as it stops.
#include <atomic>
#include <thread>

#include "controller_on_port.h"

namespace {

constexpr UINT kRunCommand = WM_APP + 20;
constexpr LRESULT kHandlerBase = 100;

const VantrixDll* g_dll = nullptr;
const char* g_port = nullptr;

LRESULT CALLBACK CommandWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kRunCommand) return DefWindowProcA(window, message, wParam, lParam);
  return kHandlerBase + g_dll->Get<VX_FN(IsControllerOnCommPort)>("_IsControllerOnCommPort@4")(g_port);
}

using SentMessageHandler = ControllerOnPort;

TEST_F(SentMessageHandler, ACommandInsideItLeavesTheResultToTheProcedure) {
  g_dll = &dll;
  g_port = port;
  std::atomic<HWND> window{nullptr};
  std::atomic<bool> quit{false};
  // The window lives on a thread of its own that pumps its messages.
  std::thread owner([&] {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &CommandWindowProcedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VantrixTestCommandWindow";
    RegisterClassExA(&wc);
    HWND created = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                   wc.hInstance, nullptr);
    window = created;
    MSG msg;
    while (!quit) {
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    if (created != nullptr) DestroyWindow(created);
  });
  // A sleep between two looks at another thread's state, which sends no message.
  for (int i = 0; i < 200 && window == nullptr; ++i) Sleep(10);
  const LRESULT answer = window != nullptr ? SendMessageA(window, kRunCommand, 0, 0) : -1;
  quit = true;
  owner.join();
  EXPECT_EQ(answer, kHandlerBase + 1);
}

}  // namespace
