// A tool left open by a thread that ends: the thread's windows go without a
// message to their procedures, and the loaded library's thread-end
// notification ends each tool as a cancelled run.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "loaded_library.h"
#include "support/controller_fixture.h"
#include "support/message_pump.h"
#include "support/user_message_window.h"
#include "testbed/driver/palmlink_driver.h"

namespace {

namespace code = vx::testbed::palmlink;

constexpr int32_t kDevice = 2;
constexpr UINT kDoneMessage = WM_USER + 41;
constexpr UINT kMarkerMessage = WM_USER + 42;

using ToolStart = int (*)(void*, const char*, int32_t, int32_t, void*, uint32_t);
using PivotStart = int (*)(void*);

struct ThreadTool {
  const char* exportName;
  const char* className;
  bool usesPort;
};

const ThreadTool kThreadTools[] = {
    {"Do4PtsCalibration", "Calibration4Points", true},
    {"Do25PtsCalibration", "Calibration25Points", true},
    {"DoDrawTest", "ScreenDrawTestClass", true},
    {"DoPivotTest", "PivotTestClass", false},
};

LRESULT CALLBACK PlainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Waits for THREAD to end, handling this thread's messages meanwhile: a tool
// that ends may send to this thread's windows (a repaint of what it covered).
bool JoinPumping(HANDLE thread, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  MSG msg;
  while (GetTickCount() - start < timeoutMs) {
    if (MsgWaitForMultipleObjects(1, &thread, FALSE, 10, QS_ALLINPUT) == WAIT_OBJECT_0) return true;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  return false;
}

struct Owner {
  const ThreadTool* tool;
  LoadedLibrary* library;
  const char* port;
  HWND caller;
  HWND mouseMode;
  vx::testbed::PalmlinkDriver* driver;
  HWND window = nullptr;
  bool portTaken = false;
  bool mouseModeHidden = false;
};

// The owning thread: starts the tool, lets it attach and start, and ends with
// the tool open.
unsigned __stdcall RunToolAndEnd(void* context) {
  Owner& o = *static_cast<Owner*>(context);
  if (o.tool->usesPort) {
    o.library->Get<ToolStart>(o.tool->exportName)(GetModuleHandleA(nullptr), o.port, kDevice, 0, o.caller,
                                                   kDoneMessage);
  } else {
    o.library->Get<PivotStart>(o.tool->exportName)(GetModuleHandleA(nullptr));
  }
  o.window = FindWindowA(o.tool->className, nullptr);
  vx::tools::PumpQueued();  // the port attached, the run started
  o.portTaken = !o.driver->holdsPort(kDevice);
  o.mouseModeHidden = !IsWindowVisible(o.mouseMode);
  return 0;
}

int Writes(const std::vector<vx::testbed::PalmlinkRequest>& log) {
  int n = 0;
  for (const auto& r : log) n += r.code == code::kSetDevicePanelParameter || r.code == code::kSetTouchRotation;
  return n;
}

TEST(ThreadEnd, AToolWhoseThreadEndsEndsAsACancelledRun) {
  vx::testbed::ScopedPalmlinkDriver driver;
  ASSERT_TRUE(driver.installed());
  vx::testing::ControllerFixture controller(vx::testing::Attachment::Serial);
  driver->assignPort(kDevice, controller.portName(), true);
  LoadedLibrary library(VANTRIX_SO, Loader::kDlopen);
  ASSERT_TRUE(library.loaded());

  std::vector<WPARAM> done;
  size_t markers = 0;
  vx::testing::UserMessageWindow caller([&](UINT message, WPARAM wParam, LPARAM) {
    if (message == kDoneMessage) done.push_back(wParam);
    if (message == kMarkerMessage) ++markers;
  });
  WNDCLASSEXA mouseModeClass{};
  mouseModeClass.cbSize = sizeof mouseModeClass;
  mouseModeClass.lpfnWndProc = PlainProcedure;
  mouseModeClass.hInstance = GetModuleHandleA(nullptr);
  mouseModeClass.lpszClassName = "MOUSEMODEWINDOW";
  RegisterClassExA(&mouseModeClass);

  for (const ThreadTool& c : kThreadTools) {
    SCOPED_TRACE(c.exportName);
    HWND mouseMode = CreateWindowExA(0, "MOUSEMODEWINDOW", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(mouseMode, nullptr);
    done.clear();
    driver->ClearLog();
    const int reconnects = driver->reconnects(kDevice);
    Owner o{&c, &library, controller.portName().c_str(), caller.window(), mouseMode, driver.get().get()};
    HANDLE owner = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunToolAndEnd, &o, 0, nullptr));
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(JoinPumping(owner, 5000));
    CloseHandle(owner);
    const HWND window = o.window;

    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(o.mouseModeHidden);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(IsWindowVisible(mouseMode));
    EXPECT_EQ(Writes(driver->Log()), 0);
    // The owner has ended: what its tool posted to the caller is handled by the
    // time a marker posted behind it is.
    const size_t marked = markers;
    ASSERT_TRUE(PostMessageA(caller.window(), kMarkerMessage, 0, 0));
    ASSERT_TRUE(vx::testing::PumpUntil([&] { return markers > marked; }));
    if (c.usesPort) {
      EXPECT_TRUE(o.portTaken);
      EXPECT_EQ(driver->reconnects(kDevice), reconnects + 1);
      EXPECT_TRUE(driver->holdsPort(kDevice));  // the tool's handle is closed
      EXPECT_EQ(done, std::vector<WPARAM>{0});
    } else {
      EXPECT_TRUE(done.empty());
    }
    DestroyWindow(mouseMode);
  }
  UnregisterClassA("MOUSEMODEWINDOW", GetModuleHandleA(nullptr));
}

}  // namespace
