// Exports called the way a window-based program calls them: from inside window
// procedures handling messages sent from other threads. A port's stop answers
// the caller's sent message only when its own reader is the sender waiting for
// that thread, and runs none of the caller's window procedures otherwise.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Vantrix.h"
#include "framework/cstring.h"
#include "support/controller_fixture.h"
#include "support/user_message_window.h"
#include "support/wait_until.h"
#include "test_window.h"

namespace {

using namespace std::chrono_literals;
using vx::testing::Attachment;
using vx::testing::ControllerFixture;

constexpr UINT kRunExport = WM_USER + 1;
constexpr UINT kSecondSender = WM_USER + 2;
constexpr LRESULT kHandlerBase = 100;
constexpr LRESULT kSecondAnswer = 7;

struct ExportCase {
  const char* name;
  bool silent;  // the controller answers nothing
  std::function<int(const char* portName, int32_t workingKey)> call;
  int result;
};

const ExportCase kExports[] = {
    {"probe answered", false, [](const char* name, int32_t) { return IsControllerOnCommPort(name); }, 1},
    {"probe unanswered", true, [](const char* name, int32_t) { return IsControllerOnCommPort(name); }, 0},
    {"firmware version", false,
     [](const char* name, int32_t) {
       CString text;
       return GetFirmwareVersion(name, 1, reinterpret_cast<VantrixString*>(&text));
     },
     1},
    {"working port closed", false, [](const char*, int32_t key) { return CloseWorkingCommPort(key); }, 1},
};

TEST(StopInHandlers, AnExportInASentMessageHandlerAnswersTheSenderAndRunsNoOtherHandler) {
  for (const ExportCase& c : kExports) {
    SCOPED_TRACE(c.name);
    ControllerFixture command(Attachment::Serial);
    ControllerFixture working(Attachment::Serial);
    command.firmware().SetSilent(c.silent);
    int32_t key = 0;
    ASSERT_EQ(CreateWorkingCommPort(working.portName().c_str(), &key, 0), 1);

    std::atomic<int> depth{0};
    std::atomic<bool> entered{false};
    std::atomic<bool> nested{false};
    vx::testing::PumpingWindow window(vx::testing::UserMessageAnswer([&](UINT message, WPARAM, LPARAM) -> LRESULT {
      if (message == kRunExport) {
        ++depth;
        entered = true;
        const int result = c.call(command.portName().c_str(), key);
        --depth;
        return kHandlerBase + result;
      }
      if (message == kSecondSender) {
        nested = depth > 0;
        return kSecondAnswer;
      }
      return 0;
    }));
    // Another thread sends to the same window while the export runs.
    std::atomic<LRESULT> secondAnswer{0};
    std::thread second([&] {
      vx::testing::WaitUntil([&] { return entered.load(); }, 1000);
      secondAnswer = SendMessageA(window.window(), kSecondSender, 0, 0);
    });
    EXPECT_EQ(SendMessageA(window.window(), kRunExport, 0, 0), kHandlerBase + c.result);
    second.join();
    EXPECT_EQ(secondAnswer, kSecondAnswer);
    EXPECT_FALSE(nested) << "a window procedure ran inside the export";
    CloseWorkingCommPort(key);
  }
}

TEST(StopInHandlers, ACommandFromAPacketHandlerLeavesThatPacketsFrameIntact) {
  ControllerFixture first(Attachment::Serial);
  ControllerFixture other(Attachment::Serial);
  int32_t key = 0;
  ASSERT_EQ(CreateWorkingCommPort(first.portName().c_str(), &key, 0), 1);
  std::vector<BYTE> before, after;
  std::atomic<int> probed{-1};
  TestWindow window(TestWindow::Owner::OwnThread, [&](TestWindow&, const TestWindow::Message& message) {
    if (probed != -1) return;
    const BYTE* frame = reinterpret_cast<const BYTE*>(message.lParam);
    before.assign(frame, frame + message.wParam);
    probed = IsControllerOnCommPort(other.portName().c_str());
    // A sleep: a reader that the probe wrongly released would read on and
    // overwrite this frame meanwhile; a sound one waits for this handler, so
    // nothing can mark the end of the time it is given.
    std::this_thread::sleep_for(100ms);
    after.assign(frame, frame + message.wParam);
  });
  ASSERT_EQ(RegisterCommNotification(key, window.window(), TestWindow::kPacketMessage, VANTRIX_NOTIFY_PACKET), 1);
  // The second packet waits in the line while the first one is handled.
  first.firmware().Inject({0x0A, 0x03, 'D', '1', '2', 0x0A, 0x03, 'E', '9', '9'});
  ASSERT_TRUE(window.WaitFor(2, 5s));
  EXPECT_EQ(probed, 1);
  EXPECT_EQ(before, (std::vector<BYTE>{'D', '1', '2', 0}));
  EXPECT_EQ(after, before) << "the frame changed while its handler still read it";
  EXPECT_EQ(window.Messages()[1].frame, (std::vector<BYTE>{'E', '9', '9', 0}));
  EXPECT_EQ(CloseWorkingCommPort(key), 1);
}

}  // namespace
