// Every handle the library opens for a call is closed again by the time the call
// (or the tool it started) is over: repeated calls leave the process's handle
// count where it was. Threads of the calling program that end cost nothing
// either: the library's thread-end handler leaves nothing behind.
#include <functional>
#include <thread>
#include <vector>

#include "controller_on_port.h"
#include "message_window.h"
#include "process_handles.h"

namespace {

TEST(ProcessHandles, RepeatedCallsLeaveNoneBehind) {
  if (!ProcessHandleCount()) GTEST_SKIP() << "no system handle list on this platform";
  VantrixDll dll;
  ASSERT_TRUE(dll.loaded());
  const char* port = ControllerPortName();
  HINSTANCE instance = GetModuleHandleA(nullptr);
  auto closeTool = [](const char* cls) {
    // A pause: the tool handles its start and first messages on this thread,
    // as it would on screen, before it is closed.
    PumpFor(50);
    HWND tool = FindWindowA(cls, nullptr);
    if (tool != nullptr) SendMessageA(tool, WM_CLOSE, 0, 0);
  };
  struct Case {
    const char* name;
    bool needsController;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"a thread of the caller ends", false,
       [&] { std::thread([&] { dll.Get<StdInt0>("_IsDriverOpen@0")(); }).join(); }},
      {"a wait on a bad event", false, [&] { dll.Get<CWait>("BlockingWaitTouchEvent")(0, reinterpret_cast<HANDLE>(0x7FFF0000)); }},
      {"a pivot test", false,
       [&] {
         dll.Get<VX_FN(DoPivotTest)>("_DoPivotTest@4")(instance);
         closeTool("PivotTestClass");
       }},
      {"a probe", true, [&] { dll.Get<VX_FN(IsControllerOnCommPort)>("_IsControllerOnCommPort@4")(port); }},
      {"a text query", true,
       [&] {
         dll.Get<VX_FN(GetFirmwareVersion)>("_GetFirmwareVersion@12")(port, 1, &ReusedText());
       }},
      {"a working port", true,
       [&] {
         int32_t key = 0;
         dll.Get<VX_FN(CreateWorkingCommPort)>("CreateWorkingCommPort")(port, &key, 1);
         dll.Get<VX_FN(CloseWorkingCommPort)>("CloseWorkingCommPort")(key);
       }},
      {"a 4-point calibration", true,
       [&] {
         dll.Get<VX_FN(Do4PtsCalibration)>("_Do4PtsCalibration@24")(instance, port, 0, 0, nullptr, 0);
         closeTool("Calibration4Points");
       }},
      {"a draw test", true,
       [&] {
         dll.Get<VX_FN(DoDrawTest)>("_DoDrawTest@24")(instance, port, 0, 0, nullptr, 0);
         closeTool("ScreenDrawTestClass");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsController && port == nullptr) continue;
    c.call();  // the first call may set up what lasts (a thread's message queue)
    // A sleep: what the first call started has ended before the handles are counted.
    Sleep(100);
    // The runtime below the library makes some handles once, the first time two
    // threads meet on a lock, so one round of calls may add one for good. A leak
    // adds in every round: the calls fail when no round of three leaves the count
    // where it was.
    std::vector<long> grown;
    for (int round = 0; round < 3; ++round) {
      const long before = *ProcessHandleCount();
      for (int i = 0; i < 5; ++i) c.call();
      // A sleep: threads that the calls ended leave the handle list a moment
      // after they end, with nothing to wait for.
      Sleep(200);
      const long after = *ProcessHandleCount();
      if (after <= before) break;
      grown.push_back(after - before);
    }
    EXPECT_LT(grown.size(), 3u) << "handles added by each round: " << grown[0] << ", " << grown[1] << ", "
                                << grown[2];
  }
}

}  // namespace
