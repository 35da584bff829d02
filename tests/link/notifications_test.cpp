// Delivery of frames to registered windows on real threads: posted reports in
// order, flags, synchronous packets, windows that unregister or disappear, and
// a stop while the reader is sending to the stopping thread.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "link/comm_notification.h"
#include "link/port.h"
#include "port_access.h"
#include "reader_barrier.h"
#include "support/controller_fixture.h"
#include "support/timing.h"
#include "support/wait_until.h"
#include "test_window.h"

namespace {

using namespace std::chrono_literals;
using vx::testbed::Bytes;
using vx::testbed::RawPoint;
using vx::testing::Attachment;
using Clock = std::chrono::steady_clock;

// In the range from WM_USER (1024) up, and different from the WM_USER + 1 that fills the queue in
// a later test.
constexpr UINT kReportMessage = 1026;
constexpr UINT kPacketMessage = TestWindow::kPacketMessage;

// Builds the expected lParam, X in the low word and Y in the high word: (100, 200) gives
// 0x19000C80. X has to stay within 0 to 2047, since 2048 * 32 would run into the Y half.
LPARAM Packed(int rawX, int rawY) { return static_cast<LPARAM>(static_cast<DWORD>(rawX * 32) | (static_cast<DWORD>(rawY * 32) << 16)); }

class NotificationTest : public ::testing::Test {
 protected:
  // Connect's result is not checked here, because a constructor cannot make a fatal assertion; a
  // port that failed to open shows as missing messages or in a test's own IsOpen check.
  NotificationTest() : controller_(Attachment::Serial), port_(controller_.portName().c_str(), 9600) {
    port_.Connect();
  }
  vx::testbed::ControllerFirmware& firmware() { return controller_.firmware(); }
  CPort& port() { return port_; }
  // Registers a barrier's window on the port.
  ReaderBarrier::Register OnPort() {
    // The callback holds the fixture's address, so a barrier built with it has to end before the
    // fixture does, as one local to a test body does.
    return [this](HWND window, UINT message, DWORD flags) { port_.AddNotification(window, message, flags); };
  }

 private:
  vx::testing::ControllerFixture controller_;

 protected:
  // Declared after the controller on purpose: the port's constructor needs the controller's name,
  // and the port with its reader thread is destroyed first, while the device still exists.
  CPort port_;
};

TEST_F(NotificationTest, ReportsArePostedInOrder) {
  ASSERT_TRUE(port().IsOpen());
  TestWindow window;
  EXPECT_EQ(port().AddNotification(window.window(), kReportMessage, NOTIFY_REPORT), TRUE);
  std::vector<RawPoint> stroke;
  // Every point differs from the one before, so a lost, doubled or swapped report shows up at its
  // index. The release repeats the last point, i = 29: 29 * 60 = 1740 and 2047 - 29 = 2018.
  for (int i = 0; i < 30; ++i) stroke.push_back({i * 60, 2047 - i, true});
  stroke.push_back({1740, 2018, false});
  firmware().Stroke(stroke);
  ASSERT_TRUE(window.WaitFor(stroke.size(), 3s));
  const auto messages = window.Messages();
  ASSERT_EQ(messages.size(), stroke.size());
  for (size_t i = 0; i < stroke.size(); ++i) {
    EXPECT_EQ(messages[i].message, kReportMessage);
    EXPECT_EQ(messages[i].wParam, stroke[i].touching ? 1u : 0u) << i;
    EXPECT_EQ(messages[i].lParam, Packed(stroke[i].x, stroke[i].y)) << i;
    EXPECT_EQ(messages[i].thread, window.threadId());
  }
}

TEST_F(NotificationTest, FlagsChooseWhatEachWindowReceives) {
  TestWindow both, touching, released, nothing, packets;
  EXPECT_EQ(port().AddNotification(both.window(), kReportMessage, NOTIFY_REPORT), TRUE);
  // FALSE is no failure here: the window already has a record for this message, and the new flag
  // is added to it. That is why this window later gets both kinds of wParam.
  EXPECT_EQ(port().AddNotification(both.window(), kReportMessage, NOTIFY_TOUCHING), FALSE) << "merged";
  EXPECT_EQ(port().AddNotification(touching.window(), kReportMessage, NOTIFY_TOUCHING), TRUE);
  EXPECT_EQ(port().AddNotification(released.window(), kReportMessage, NOTIFY_RELEASED), TRUE);
  // A flag that selects none of these deliveries is still accepted and makes a record; it just
  // never leads to a message here.
  EXPECT_EQ(port().AddNotification(nothing.window(), kReportMessage, 0x01), TRUE);
  EXPECT_EQ(port().AddNotification(packets.window(), kPacketMessage, NOTIFY_PACKET), TRUE);
  ReaderBarrier barrier(OnPort());
  firmware().Touch(100, 200, 1);
  firmware().Release();
  // Two of the windows must receive nothing, and only once the reader is past both reports does an
  // empty list mean "nothing" rather than "not yet".
  ASSERT_TRUE(barrier.PassAndSettle(firmware(), {&both, &touching, &released, &nothing, &packets}, 2s));

  // The wParam depends on the flag: NOTIFY_TOUCHING and NOTIFY_RELEASED deliver the port's key,
  // NOTIFY_REPORT the touch state 1 or 0. The release carries the last touched position, so all of
  // them share one lParam.
  const WPARAM key = port().Key();
  const LPARAM at = Packed(100, 200);
  auto pairs = [](const std::vector<TestWindow::Message>& m) {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const auto& x : m) out.emplace_back(x.wParam, x.lParam);
    return out;
  };
  using Pairs = std::vector<std::pair<WPARAM, LPARAM>>;
  // Touching: first the key (0x08), then the touch state (0x02); released: 0x02 only.
  EXPECT_EQ(pairs(both.Settled()), (Pairs{{key, at}, {1, at}, {0, at}}));
  EXPECT_EQ(pairs(touching.Settled()), (Pairs{{key, at}}));
  EXPECT_EQ(pairs(released.Settled()), (Pairs{{key, at}}));
  EXPECT_TRUE(nothing.Settled().empty());
  EXPECT_TRUE(packets.Settled().empty());
}

TEST_F(NotificationTest, PacketsAreSentWithTheirBytesAndHighLettersAreReports) {
  TestWindow packets, reports;
  port().AddNotification(packets.window(), kPacketMessage, NOTIFY_PACKET);
  port().AddNotification(reports.window(), kReportMessage, NOTIFY_REPORT);
  ReaderBarrier barrier(OnPort());
  firmware().Inject({0x0A, 0x03, 'D', '1', '2'});
  // A well-formed packet whose letter is 0x81. Its five bytes read as a touch report at (2047, 1),
  // so it goes to the report window, and the packet window sees only the 'D' packet.
  firmware().Inject({0x0A, 0x05, 0x81, 0x0F, 0x7F, 0x00, 0x01});
  ASSERT_TRUE(barrier.PassAndSettle(firmware(), {&packets, &reports}, 2s));
  const auto sent = packets.Settled();
  ASSERT_EQ(sent.size(), 1u);
  // The wParam is the frame's length with its closing zero: the letter, two payload bytes and the
  // 0 make 4.
  EXPECT_EQ(sent[0].wParam, 4u);
  EXPECT_EQ(sent[0].frame, (std::vector<BYTE>{'D', '1', '2', 0}));
  EXPECT_EQ(sent[0].thread, packets.threadId());
  const auto posted = reports.Settled();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].wParam, 1u);
  EXPECT_EQ(static_cast<DWORD>(posted[0].lParam), 0x0020FFE0u);
}

TEST_F(NotificationTest, WindowUnregisteringInItsHandlerDisturbsNoOneElse) {
  // The handler runs while the reader is still waiting in its send to this window. A
  // RemoveNotifications that waited for the reader to finish would therefore never return.
  CPort* target = &port();
  TestWindow leaving(TestWindow::Owner::OwnThread,
                     [target](TestWindow& self, const TestWindow::Message&) { target->RemoveNotifications(self.window()); });
  TestWindow second, third;
  port().AddNotification(leaving.window(), kPacketMessage, NOTIFY_PACKET);
  port().AddNotification(second.window(), kPacketMessage, NOTIFY_PACKET);
  port().AddNotification(third.window(), kPacketMessage, NOTIFY_PACKET);
  ReaderBarrier barrier(OnPort());
  for (int i = 0; i < 3; ++i) firmware().Inject({0x0A, 0x01, 'A'});
  ASSERT_TRUE(barrier.PassAndSettle(firmware(), {&leaving, &second, &third}, 3s));
  // The first of the three packets makes the window leave, so the other two must not reach it.
  EXPECT_EQ(leaving.Settled().size(), 1u);
  // The record after the leaving one may miss the dispatch in which it left.
  EXPECT_GE(second.Settled().size(), 2u);
  // The allowance for the second window goes no further: this one has to see all three packets.
  EXPECT_EQ(third.Settled().size(), 3u);
  // Registering again from outside works as before.
  EXPECT_EQ(port().AddNotification(leaving.window(), kPacketMessage, NOTIFY_PACKET), TRUE);
}

TEST_F(NotificationTest, RemovingAWindowRemovesEveryOneOfItsRecords) {
  TestWindow leaving, staying;
  // The leaving window's two records side by side, then the other window's.
  EXPECT_EQ(port().AddNotification(leaving.window(), kReportMessage, NOTIFY_REPORT), TRUE);
  EXPECT_EQ(port().AddNotification(leaving.window(), kPacketMessage, NOTIFY_PACKET), TRUE);
  EXPECT_EQ(port().AddNotification(staying.window(), kReportMessage, NOTIFY_REPORT), TRUE);
  EXPECT_EQ(port().AddNotification(staying.window(), kPacketMessage, NOTIFY_PACKET), TRUE);
  // Neighbouring records are the hard case: a loop that steps on after taking one out would jump
  // over the second.
  port().RemoveNotifications(leaving.window());
  ReaderBarrier barrier(OnPort());
  firmware().Touch(7, 8, 1);
  firmware().Inject({0x0A, 0x01, 'A'});
  // One report and one packet. This shows that the remaining window's records outlived the
  // removal, before the barrier shows that the other window got nothing.
  ASSERT_TRUE(staying.WaitFor(2, 2s));
  ASSERT_TRUE(barrier.PassAndSettle(firmware(), {&leaving}, 2s));
  EXPECT_TRUE(leaving.Settled().empty());
  // Both records are gone: registering either again makes a new one.
  EXPECT_EQ(port().AddNotification(leaving.window(), kPacketMessage, NOTIFY_PACKET), TRUE);
  EXPECT_EQ(port().AddNotification(leaving.window(), kReportMessage, NOTIFY_REPORT), TRUE);
}

TEST_F(NotificationTest, DestroyedWindowsAreSkipped) {
  // Held by pointer so that the window can be destroyed in mid-test while the port keeps its
  // records.
  auto gone = std::make_unique<TestWindow>();
  TestWindow alive;
  port().AddNotification(gone->window(), kReportMessage, NOTIFY_REPORT | NOTIFY_TOUCHING);
  port().AddNotification(gone->window(), kPacketMessage, NOTIFY_PACKET);
  port().AddNotification(alive.window(), kReportMessage, NOTIFY_REPORT);
  port().AddNotification(alive.window(), kPacketMessage, NOTIFY_PACKET);
  gone.reset();
  firmware().Touch(5, 5, 2);
  firmware().Inject({0x0A, 0x01, 'A'});
  // Two reports from the touch and one packet. The reader meets the dead window's records on the
  // way, and neither a failed post nor a failed send may stop it from serving the live one.
  EXPECT_TRUE(alive.WaitFor(3, 2s));
}

TEST(Notification, AReportToAFullQueueIsDroppedAndTheNextOneArrives) {
  vx::testing::ControllerFixture controller(Attachment::Serial);
  // The window belongs to the test's own thread, so posted messages stay in the queue until the
  // pump below runs.
  TestWindow window(TestWindow::Owner::CallingThread);
  CPort port(controller.portName().c_str(), 9600);
  port.Connect();
  ASSERT_TRUE(port.IsOpen());
  port.AddNotification(window.window(), kReportMessage, NOTIFY_REPORT);
  // On a thread of its own: this thread's queue is full.
  ReaderBarrier barrier([&](HWND w, UINT m, DWORD f) { port.AddNotification(w, m, f); });
  constexpr UINT kFiller = WM_USER + 1;
  int posted = 0;
  while (posted < 20000 && PostMessageA(window.window(), kFiller, 0, 0)) ++posted;
  // The loop is meant to end because a post was refused; 20000 only keeps it from running forever
  // if none is.
  ASSERT_LT(posted, 20000) << "the queue has a limit";
  // Takes the messages of the whole thread, fillers included, so that the queue has room again for
  // the second report.
  auto pump = [&] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  };
  auto reports = [&] {
    size_t n = 0;
    // The fillers go to the same window, so only messages with the report's number are counted;
    // each match adds 1.
    for (const auto& m : window.Messages()) n += m.message == kReportMessage;
    return n;
  };
  // Past the barrier, the reader has made its posts of the report: the pump
  // of this thread's queue then handles whatever they queued.
  controller.firmware().Touch(1, 1, 1);
  ASSERT_TRUE(barrier.Pass(controller.firmware(), 1s));
  pump();
  EXPECT_EQ(reports(), 0u) << "lost: the queue was full";
  controller.firmware().Touch(2, 2, 1);
  ASSERT_TRUE(barrier.Pass(controller.firmware(), 1s));
  pump();
  // Exactly one: the lost report is not sent again later, and the failed post did not cost the
  // window its record.
  EXPECT_EQ(reports(), 1u);
}

TEST(Notification, StopWhileTheReaderSendsToTheStoppingThreadDoesNotHang) {
  vx::testing::ControllerFixture controller(Attachment::Serial);
  TestWindow window(TestWindow::Owner::CallingThread);
  // Exposed makes readerSend readable, and the pointer lets the test choose the moment of the
  // stop, which comes from the destructor.
  auto port = std::make_unique<Exposed<CPort>>(controller.portName().c_str(), 9600);
  port->Connect();
  ASSERT_TRUE(port->IsOpen());
  port->AddNotification(window.window(), kPacketMessage, NOTIFY_PACKET);
  controller.firmware().Inject({0x0A, 0x01, 'A'});
  // The reader announces its send to a thread before it makes it, and waits
  // from then on: this thread handles no message until the stop.
  ASSERT_TRUE(vx::testing::WaitUntil([&] { return static_cast<DWORD>(port->readerSend) == GetCurrentThreadId(); }));
  EXPECT_TRUE(window.Messages().empty()) << "this thread has not handled messages yet";
  const auto start = Clock::now();
  // The reader cannot end before its send returns, and the send needs this thread. The stop
  // therefore has to let sent messages in while it waits for the reader; a plain wait on the
  // thread would block both.
  port.reset();
  EXPECT_LT(Clock::now() - start, vx::testing::kLate);
  const auto messages = window.Messages();
  // The packet was handled during the stop, once and with all its bytes, rather than thrown away
  // to let the reader go.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].frame, (std::vector<BYTE>{'A', 0}));
}

}  // namespace
