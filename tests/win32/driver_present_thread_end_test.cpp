// With the driver present: a tool left open by a thread that ends. The system
// takes the thread's windows away without a message to their procedures; the
// library's thread-end notification ends each tool as a cancelled run, so the
// driver gets its port back and the caller hears wParam 0.
#include <string>

#include "driver_present_controller.h"

namespace {

struct ThreadTool {
  const char* exportName;
  const char* className;
};

const ThreadTool kThreadTools[] = {
    {"_Do4PtsCalibration@24", "Calibration4Points"},
    {"_Do25PtsCalibration@24", "Calibration25Points"},
    {"_DoDrawTest@24", "ScreenDrawTestClass"},
};

class DriverPresentThreadEnd : public DriverPresentWithController {
 protected:
  struct Owner {
    DriverPresentThreadEnd* test;
    const ThreadTool* tool;
    HWND window;
  };

  // The owning thread: starts the tool, lets it attach its port and start, and
  // ends with the tool open.
  static unsigned __stdcall RunToolAndEnd(void* context) {
    Owner& o = *static_cast<Owner*>(context);
    o.test->StartTool(o.tool->exportName);
    o.window = FindWindowA(o.tool->className, nullptr);
    PumpFor(300);
    return 0;
  }

  // Waits for THREAD, handling this thread's messages meanwhile: a tool that
  // ends may send to this thread's windows.
  static bool JoinPumping(HANDLE thread, DWORD timeoutMs) {
    bool ended = false;
    PumpUntil(
        [&] {
          ended = WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
          return ended;
        },
        timeoutMs);
    return ended;
  }
};

TEST_F(DriverPresentThreadEnd, AToolWhoseThreadEndsGivesThePortBack) {
  HoldThePort();
  for (const ThreadTool& c : kThreadTools) {
    SCOPED_TRACE(c.exportName);
    caller.Clear();
    driver.ClearLog();
    const int reconnects = driver.Port(0).reconnects;
    Owner o{this, &c, nullptr};
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunToolAndEnd, &o, 0, nullptr));
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(JoinPumping(thread, 10000));
    CloseHandle(thread);

    ASSERT_NE(o.window, nullptr);
    EXPECT_FALSE(IsWindow(o.window));
    ASSERT_TRUE(WaitForDone(3000));
    const auto done = caller.Only(kDoneMessage);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].wParam, 0u);
    EXPECT_EQ(driver.Port(0).reconnects, reconnects + 1);
    EXPECT_EQ(driver.Port(0).held, 1u);
    EXPECT_EQ(Find(driver.Log(), kSetPanelCode, 0), -1);  // nothing stored
  }
}

}  // namespace
