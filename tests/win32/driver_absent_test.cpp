// With no driver present, every driver export answers with its closed-channel
// result, stores its defaults where it has them and leaves caller buffers alone.
#include <cstring>
#include <thread>
#include <vector>

#include "support/timing.h"
#include "vantrix_dll.h"

namespace {

// Each test calls exports by their exact table name through function types that match their
// calling convention, then compares the result with the value pinned for a closed channel. Where
// an export receives memory, the test fills it with a known pattern or odd values beforehand and
// looks for them afterwards, so a stray write shows even when the result is right. The wait tests
// differ: they run a second thread and measure time, because there the way the call ends matters
// as much as its result.
constexpr unsigned char kFill = 0xA5;

// Detects writes by comparing each byte with the fill, so a call that stored 0xA5 itself would go
// unnoticed.
struct Buffer {
  std::vector<unsigned char> bytes;
  explicit Buffer(size_t n) : bytes(n, kFill) {}
  void* data() { return bytes.data(); }
  bool untouched() const {
    for (unsigned char b : bytes)
      if (b != kFill) return false;
    return true;
  }
};

// The test framework builds a new fixture, and with it a new VantrixDll, for each test. A failed
// assertion in SetUp keeps the test body from running, so the bodies can call Get without checking
// again.
class DriverAbsent : public ::testing::Test {
 protected:
  VantrixDll dll;
  void SetUp() override { ASSERT_TRUE(dll.loaded()); }
};

TEST_F(DriverAbsent, ChannelStaysClosed) {
  EXPECT_EQ(dll.Get<StdInt0>("_IsDriverOpen@0")(), 0);
  EXPECT_EQ(dll.Get<StdInt0>("_OpenTouchDriver@0")(), 0);
  // Asked again because a failed open must not leave the library believing that it has a channel.
  EXPECT_EQ(dll.Get<StdInt0>("_IsDriverOpen@0")(), 0);
  EXPECT_EQ(dll.Get<StdInt0>("_CloseTouchDriver@0")(), 0);
}

// Exports that take a record pointer: result 0 and the record untouched.
TEST_F(DriverAbsent, RecordExportsReturnZeroAndLeaveRecords) {
  struct Case {
    const char* name;
    // Selects the function type for the call. A wrong value would make caller and callee disagree
    // about who removes the argument from the stack.
    bool stdcall;
    size_t size;
  };
  // The @4 counts argument bytes, one pointer on i686, not the record: _GetDevicePanelParameter@4
  // gets a 300-byte buffer.
  const Case cases[] = {
      {"GetTouchRotation", false, 4},           {"_GetDevicePanelParameter@4", true, 300},
      {"_SetDevicePanelParameter@4", true, 300}, {"SetTouchMouseMode", false, 12},
      {"GetTouchMouseMode", false, 12},          {"GetTouchBoundCoeff", false, 24},
      {"GetTouchFilterCoeff", false, 32},        {"_SetMonitorRect@4", true, 20},
      {"_SetVirtualDesktopRect@4", true, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer record(c.size);
    int result = c.stdcall ? dll.Get<StdIntP>(c.name)(record.data()) : dll.Get<CIntP>(c.name)(record.data());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(record.untouched());
    // Null is passed only where a result for it is pinned; the two rectangle exports are called
    // with a real record alone.
    if (std::strcmp(c.name, "_SetMonitorRect@4") != 0 && std::strcmp(c.name, "_SetVirtualDesktopRect@4") != 0) {
      int nullResult = c.stdcall ? dll.Get<StdIntP>(c.name)(nullptr) : dll.Get<CIntP>(c.name)(nullptr);
      EXPECT_EQ(nullResult, 0);
    }
  }
}

TEST_F(DriverAbsent, ValueExportsReturnTheirClosedResults) {
  EXPECT_EQ(dll.Get<CInt1>("SetTouchRotation")(7), 0);
  EXPECT_EQ(dll.Get<StdInt1>("_DisConnectCommPort@4")(0), 0);
  EXPECT_EQ(dll.Get<StdInt1>("_ReConnectCommPort@4")(0), 0);
  // The integer signatures carry pointers as intptr_t; on i686 two such arguments make the 8 bytes
  // in the name.
  EXPECT_EQ(dll.Get<StdInt2>("_AssignCommPortName@8")(0, reinterpret_cast<intptr_t>("COM1")), 0);
  EXPECT_EQ(dll.Get<StdInt1>("_GetConnectCommPortNameLength@4")(0), 0);
  EXPECT_EQ(dll.Get<StdInt1>("_CreateDeviceInstance@4")(reinterpret_cast<intptr_t>("TOUCH")), 0);
  EXPECT_EQ(dll.Get<StdInt1>("_DeleteDeviceInstance@4")(1), 0);
  EXPECT_EQ(dll.Get<StdInt1>("_QueryNumbersOfInstances@4")(0x80000430), 0);
  EXPECT_EQ(dll.Get<StdInt1>("_RemovePnPDeviceInstance@4")(5), 0);
  EXPECT_EQ(dll.Get<CInt2>("SwapAxis")(1, 2), 0);
  EXPECT_EQ(dll.Get<CInt2>("Enable25Cal")(1, 2), 0);
  EXPECT_EQ(dll.Get<CInt0>("SetTouchBoundCoeff")(), 0);
  EXPECT_EQ(dll.Get<CInt0>("GetTouchLanguageID")(), 0);
  EXPECT_EQ(dll.Get<StdInt0>("_GetMultiMonitor@0")(), 0);
  EXPECT_EQ(dll.Get<StdInt1>("_SetMultiMonitor@4")(1), 0);
  EXPECT_EQ(dll.Get<CInt0>("StopBlockingWait")(), 0);
  EXPECT_EQ(dll.Get<CInt0>("StopBlockingWaitPoint")(), 0);
  // No result: they only must not fail.
  dll.Get<CVoid1>("SetTouchLanguageID")(3);
  dll.Get<CVoid0>("WIN9XBeep")();
}

TEST_F(DriverAbsent, BufferExportsLeaveBuffersAlone) {
  Buffer name(16);
  EXPECT_EQ(dll.Get<StdInt3>("_GetConnectedCommPort@12")(0, reinterpret_cast<intptr_t>(name.data()), 16), 0);
  EXPECT_TRUE(name.untouched());

  Buffer instances(16);
  auto enumerate = dll.Get<StdInt3>("_EnumerateInstances@12");
  EXPECT_EQ(enumerate(0, 16, 0x80000434), 0);
  EXPECT_EQ(enumerate(reinterpret_cast<intptr_t>(instances.data()), 16, 0x80000434), 0);

  Buffer record(8);
  // Starts at a value other than zero, so that an export clearing its output on failure would be
  // caught; the 77 below serves the same end.
  int32_t instance = 9;
  EXPECT_EQ(dll.Get<StdInt3>("_AddPnPDeviceInstance@12")(reinterpret_cast<intptr_t>(record.data()), 8,
                                                          reinterpret_cast<intptr_t>(&instance)),
            0);
  EXPECT_EQ(instance, 9);

  Buffer mouse(60);
  uint32_t returned = 77;
  EXPECT_EQ(dll.Get<CReadMouse>("ReadMouseData")(mouse.data(), 10, &returned), 0);
  EXPECT_EQ(returned, 77u);
  EXPECT_TRUE(mouse.untouched());
}

TEST_F(DriverAbsent, SoundInfoDefaults) {
  // Neither value equals a default. Set reports 1, yet Get returns 0 and overwrites both with 500
  // and 50, so success from Set does not mean the pair can be read back.
  int32_t sound[2] = {1, 2};
  EXPECT_EQ(dll.Get<StdIntP>("_SetSoundInfo@4")(sound), 1);
  EXPECT_EQ(dll.Get<StdIntP>("_GetSoundInfo@4")(sound), 0);
  EXPECT_EQ(sound[0], 500);
  EXPECT_EQ(sound[1], 50);
}

// With the channel closed the wait request fails at once, so only the caller's
// own signal ends the wait; an event left signalled before the call does not.
TEST_F(DriverAbsent, WaitsEndOnTheCallersSignal) {
  for (const char* name : {"BlockingWaitTouchEvent", "BlockingWaitTouchPointEvent"}) {
    SCOPED_TRACE(name);
    // Manual-reset and already signalled. If that old signal counted, the call would return at
    // about 0 ms and miss the lower bound of 150 ms less the tolerance.
    HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(event, nullptr);
    // Taken before the thread starts, so the measured time includes the whole sleep.
    DWORD start = GetTickCount();
    std::thread signaller([event] {
      // A sleep: the wait is in progress when the event is set.
      Sleep(150);
      SetEvent(event);
    });
    EXPECT_EQ(dll.Get<CWait>(name)(0xDEADBEEF, event), 1);
    EXPECT_GE(GetTickCount() - start, 150 - vx::testing::TickMs(vx::testing::kWaitEarly));
    // Joined before the handle is closed, or the thread could still be using it.
    signaller.join();
    CloseHandle(event);
  }
}

TEST_F(DriverAbsent, WaitOnABadEventFails) {
  // The wait itself must fail here and give 0, where a signalled event gives 1.
  HANDLE event = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7FFF0000));
  EXPECT_EQ(dll.Get<CWait>("BlockingWaitTouchEvent")(0, event), 0);
}

}  // namespace
