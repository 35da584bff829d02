// Working ports through the exports: keys, exclusivity, writes, registration,
// and the registry closing what is still open when it goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Vantrix.h"
#include "link/working_port_registry.h"
#include "platform/kernel_stats.h"
#include "reader_barrier.h"
#include "support/controller_fixture.h"
#include "support/wait_until.h"
#include "test_window.h"

namespace {

using namespace std::chrono_literals;
using vx::testbed::Bytes;
using vx::testing::Attachment;

constexpr UINT kMessage = 1026;

class WorkingPortTest : public vx::testing::ControllerTest {};

// Runs once for each attachment the suite is instantiated with. The key names the port only
// between create and close, so the calls that succeed here are repeated after the close.
TEST_P(WorkingPortTest, KeyFindsTheOpenPortUntilItIsClosed) {
  int32_t key = 0;
  ASSERT_EQ(CreateWorkingCommPort(portName(), &key, 0), 1);
  EXPECT_NE(key, 0);
  // The value 777 is a marker: a refused create returns 0 and must leave the caller's variable as
  // it was.
  int32_t second = 777;
  EXPECT_EQ(CreateWorkingCommPort(portName(), &second, 0), 0) << "the port is held";
  EXPECT_EQ(second, 777);
  EXPECT_EQ(IsControllerOnCommPort(portName()), 0) << "commands cannot open a held port";

  const uint8_t probe[] = {0x0A, 0x01, 'A'};
  EXPECT_EQ(WriteWorkingCommPort(key, probe, 3), 1);
  EXPECT_TRUE(firmware().WaitForCommands(1, 1s));
  EXPECT_EQ(firmware().CommandLetters(), std::vector<uint8_t>{'A'});

  EXPECT_EQ(CloseWorkingCommPort(key), 1);
  // A key works for one close. The second finds no port and returns 0, as does the write after it.
  EXPECT_EQ(CloseWorkingCommPort(key), 0);
  EXPECT_EQ(WriteWorkingCommPort(key, probe, 3), 0);
  EXPECT_EQ(IsControllerOnCommPort(portName()), 1) << "released again";
}

TEST_P(WorkingPortTest, RegisteredWindowsHearReportsWithThePortsKey) {
  int32_t key = 0;
  ASSERT_EQ(CreateWorkingCommPort(portName(), &key, 0), 1);
  TestWindow window;
  EXPECT_EQ(RegisterCommNotification(key, window.window(), kMessage, VANTRIX_NOTIFY_TOUCHING), 1);
  // The same window, message and flags a second time is refused with 0, which leaves a single
  // registration for the one UnRegister call below to remove.
  EXPECT_EQ(RegisterCommNotification(key, window.window(), kMessage, VANTRIX_NOTIFY_TOUCHING), 0);
  firmware().Touch(3, 4, 1);
  ASSERT_TRUE(window.WaitFor(1, 2s));
  // The key is signed. Going through DWORD first keeps a negative key from being sign-extended
  // when WPARAM is 64 bits wide.
  EXPECT_EQ(window.Messages()[0].wParam, static_cast<WPARAM>(static_cast<DWORD>(key)));
  // Each cell is scaled by 32, with x in the low word and y in the high word: touch (3, 4) gives
  // 96 | 128 << 16, which is 8388704.
  EXPECT_EQ(window.Messages()[0].lParam, static_cast<LPARAM>(3 * 32 | (4 * 32) << 16));

  EXPECT_EQ(UnRegisterCommNotification(key, window.window()), 1);
  // The barrier gets a way to register on this same port. It passes after the second touch has
  // been sent, so a count still at 1 shows that the touch was not delivered, rather than not
  // delivered yet.
  ReaderBarrier barrier([key](HWND w, UINT m, DWORD f) { RegisterCommNotification(key, w, m, f); });
  firmware().Touch(3, 4, 1);
  ASSERT_TRUE(barrier.PassAndSettle(firmware(), {&window}, 1s));
  EXPECT_EQ(window.Settled().size(), 1u);

  EXPECT_EQ(CloseWorkingCommPort(key), 1);
  EXPECT_EQ(RegisterCommNotification(key, window.window(), kMessage, VANTRIX_NOTIFY_REPORT), 0);
  EXPECT_EQ(UnRegisterCommNotification(key, window.window()), 0);
}

INSTANTIATE_TEST_SUITE_P(Attachments, WorkingPortTest, ::testing::ValuesIn(vx::testing::CommandAttachments()),
                         vx::testing::AttachmentParamName);

TEST(WorkingPort, UnknownNamesAndKeysFail) {
  int32_t key = 12345;
  EXPECT_EQ(CreateWorkingCommPort("VXNOSUCH2", &key, 0), 0);
  // As with a held port, a name that cannot be opened leaves the caller's key untouched.
  EXPECT_EQ(key, 12345);
  EXPECT_EQ(CloseWorkingCommPort(12345), 0);
  EXPECT_EQ(WriteWorkingCommPort(12345, nullptr, 0), 0);
  EXPECT_EQ(RegisterCommNotification(12345, nullptr, kMessage, 2), 0);
  EXPECT_EQ(UnRegisterCommNotification(12345, nullptr), 0);
}

TEST(WorkingPort, AFailedWriteIsNotReported) {
  vx::testing::ControllerFixture controller(Attachment::Ps2);
  // Request 515 is the one the write issues. It is set to fail before the port is opened, and the
  // count below proves that the write really reached it.
  controller.ps2()->FailRequest(515);
  int32_t key = 0;
  ASSERT_EQ(CreateWorkingCommPort("PS2AUX", &key, 0), 1);
  const uint8_t bytes[] = {0x0A, 0x01, 'A'};
  // The result 1 says that the key was found and the write was tried, not that the bytes arrived.
  // An unknown key is what gives 0.
  EXPECT_EQ(WriteWorkingCommPort(key, bytes, 3), 1);
  EXPECT_EQ(controller.ps2()->RequestCount(515), 1u);
  EXPECT_EQ(CloseWorkingCommPort(key), 1);
}

TEST(WorkingPort, APacketHandlerMayRegisterOnTheSamePort) {
  vx::testing::ControllerFixture controller(Attachment::Serial);
  int32_t key = 0;
  ASSERT_EQ(CreateWorkingCommPort(controller.portName().c_str(), &key, 0), 1);
  TestWindow later;
  // Starts at -1, which neither result of a registration (0 or 1) can be mistaken for. It and the
  // later window are declared before the first window, whose handler refers to them, so they
  // outlive it.
  std::atomic<int> registered{-1};
  TestWindow first(TestWindow::Owner::OwnThread, [&](TestWindow&, const TestWindow::Message&) {
    // Inside a synchronous delivery from the reader thread; the first packet
    // registers, later ones only merge.
    const int result =
        RegisterCommNotification(key, later.window(), TestWindow::kPacketMessage, VANTRIX_NOTIFY_PACKET);
    int unset = -1;
    // Swaps only while the value is still -1, so the result of the first packet stays and those of
    // later packets are dropped.
    registered.compare_exchange_strong(unset, result);
  });
  ASSERT_EQ(RegisterCommNotification(key, first.window(), TestWindow::kPacketMessage, VANTRIX_NOTIFY_PACKET), 1);
  controller.firmware().Inject({0x0A, 0x01, 'A'});
  ASSERT_TRUE(first.WaitFor(1, 2s));
  // The later window was registered in the middle of a delivery. A second packet gives it
  // something to hear whether or not it was in time for the first.
  controller.firmware().Inject({0x0A, 0x01, 'B'});
  EXPECT_TRUE(later.WaitFor(1, 2s));
  EXPECT_EQ(CloseWorkingCommPort(key), 1);
  EXPECT_EQ(registered, 1);
}

TEST(WorkingPort, APacketHandlerMayCloseThePortThatSentThePacket) {
  vx::testing::ControllerFixture controller(Attachment::Serial);
  int32_t key = 0;
  ASSERT_EQ(CreateWorkingCommPort(controller.portName().c_str(), &key, 0), 1);
  std::atomic<int> closed{-1};
  TestWindow window(TestWindow::Owner::OwnThread, [&](TestWindow&, const TestWindow::Message&) {
    // Inside the reader's synchronous delivery: closing waits for that reader.
    int unset = -1;
    // The close is an argument, so it runs for each packet handled, but only the first result is
    // stored.
    closed.compare_exchange_strong(unset, CloseWorkingCommPort(key));
  });
  ASSERT_EQ(RegisterCommNotification(key, window.window(), TestWindow::kPacketMessage, VANTRIX_NOTIFY_PACKET), 1);
  controller.firmware().Inject({0x0A, 0x01, 'A'});
  ASSERT_TRUE(window.WaitFor(1, 2s));
  // The packet's arrival does not mean the close has returned. If it never does, the value stays
  // -1 and the check below fails.
  vx::testing::WaitUntil([&] { return closed != -1; }, 3000);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(CloseWorkingCommPort(key), 0);  // already gone
}

TEST(WorkingPort, DestroyingTheRegistryClosesEveryPortStillOpen) {
  vx::testing::ControllerFixture serial(Attachment::Serial);
  vx::testing::ControllerFixture ps2(Attachment::Ps2);
  // Taken once both fixtures exist, so that what they hold themselves counts the same before and
  // after.
  const auto before = vx::platform::GetKernelStats();
  {
    WorkingPortRegistry registry;
    DWORD first = 0, second = 0;
    ASSERT_EQ(registry.Create(serial.portName().c_str(), &first, 0), 1);
    ASSERT_EQ(registry.Create("PS2AUX", &second, 0), 1);
    EXPECT_NE(first, second);
    EXPECT_EQ(registry.Count(), 2);
    EXPECT_EQ(vx::platform::GetKernelStats().openFiles, before.openFiles + 2);
  }
  // The live thread count is polled, for up to a second, before the final figures are taken and
  // compared.
  vx::testing::WaitUntil([&] { return vx::platform::GetKernelStats().liveThreads == before.liveThreads; }, 1000);
  const auto after = vx::platform::GetKernelStats();
  EXPECT_EQ(after.openFiles, before.openFiles);
  EXPECT_EQ(after.openEvents, before.openEvents);
  EXPECT_EQ(after.openThreads, before.openThreads);
  EXPECT_EQ(after.liveThreads, before.liveThreads);
  EXPECT_EQ(ps2.ps2()->ContextsReturned(), ps2.ps2()->ContextsHandedOut());
  EXPECT_EQ(IsControllerOnCommPort(serial.portName().c_str()), 1);
}

TEST(WorkingPort, DestroyingTheRegistryWhileAHandlerCallsIntoItDoesNotHang) {
  vx::testing::ControllerFixture controller(Attachment::Serial);
  auto registry = std::make_unique<WorkingPortRegistry>();
  DWORD key = 0;
  ASSERT_EQ(registry->Create(controller.portName().c_str(), &key, 0), 1);
  std::atomic<bool> entered{false};
  std::atomic<int> registered{-1};
  // A plain pointer for the handler: reset() clears the unique_ptr before it runs the destructor,
  // so the handler could not reach the registry through it.
  WorkingPortRegistry* target = registry.get();
  TestWindow window(TestWindow::Owner::OwnThread, [&](TestWindow& self, const TestWindow::Message&) {
    entered = true;
    // A sleep: the registry's destruction, on the test's thread, is to be under
    // way when this handler calls into it, and shows no sign of being so.
    std::this_thread::sleep_for(200ms);
    registered = target->Register(key, self.window(), kMessage, VANTRIX_NOTIFY_REPORT);
  });
  ASSERT_EQ(registry->Register(key, window.window(), TestWindow::kPacketMessage, VANTRIX_NOTIFY_PACKET), 1);
  controller.firmware().Inject({0x0A, 0x01, 'A'});
  // Destruction must not start before the handler is running, or the overlap under test would not
  // occur.
  ASSERT_TRUE(vx::testing::WaitUntil([&] { return entered.load(); }, 1000));
  // A hang here would never end: a watchdog turns it into a failure.
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    vx::testing::WaitUntil([&] { return done.load(); }, 5000);
    // Reads the flag again, so a destruction that finishes right at the deadline is not taken for
    // a hang.
    if (!done) {
      std::fprintf(stderr, "registry destruction hung\n");
      std::abort();
    }
  });
  registry.reset();
  done = true;
  watchdog.join();
  // A value of 1 would mean the port could still be found during destruction, and -1 that the
  // handler had not finished its call.
  EXPECT_EQ(registered, 0) << "the port was no longer there to be found";
}

}  // namespace
