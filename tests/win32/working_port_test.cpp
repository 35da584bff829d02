// Working ports on the simulated controller: keys, exclusivity against the
// command exports, and notifications to real windows on this thread's message
// loop (reports posted in order, packets sent with their bytes).
#include <string>
#include <vector>

#include "controller_on_port.h"
#include "message_window.h"

namespace {

constexpr UINT kReportMessage = WM_APP + 1;
constexpr UINT kPacketMessage = WM_APP + 2;
constexpr UINT kEdgeMessage = WM_APP + 3;
// The barrier window's reports and packets.
constexpr UINT kBarrierReport = WM_APP + 4;
constexpr UINT kBarrierPacket = WM_APP + 5;
// The probe that the barrier's answer comes from, and that answer's frame.
const std::vector<uint8_t> kProbe{0x0A, 0x01, 'A'};
const std::vector<unsigned char> kProbeAnswer{'A', 0};

class WorkingPort : public ControllerOnPort {
 protected:
  int32_t key = 0;
  void SetUp() override {
    ControllerOnPort::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(dll.Get<VX_FN(CreateWorkingCommPort)>("CreateWorkingCommPort")(port, &key, 1), 1);
    ASSERT_NE(key, 0);
  }
  void TearDown() override {
    if (key != 0) {
      EXPECT_EQ(dll.Get<VX_FN(CloseWorkingCommPort)>("CloseWorkingCommPort")(key), 1);
    }
  }
  int Register(HWND window, UINT message, uint32_t flags) {
    return dll.Get<VX_FN(RegisterCommNotification)>("RegisterCommNotification")(key, window, message, flags);
  }
  int Write(const std::vector<uint8_t>& bytes) {
    return dll.Get<VX_FN(WriteWorkingCommPort)>("WriteWorkingCommPort")(key, bytes.data(),
                                                                         static_cast<int32_t>(bytes.size()));
  }
  // BARRIER is a window of this thread registered last, for reports and
  // packets. Waits until it has heard REPORTS reports in all (the touches
  // played are over), writes a probe, waits until it has been sent the answer
  // and settles it. By then the reader has posted or sent to every window all
  // it read before the answer, and this thread has handled it.
  bool PassBarrier(MessageWindow& barrier, size_t reports) {
    if (!PumpUntil([&] { return barrier.Only(kBarrierReport).size() >= reports; }, 5000)) return false;
    const size_t answers = barrier.Only(kBarrierPacket).size();
    if (Write(kProbe) != 1) return false;
    return PumpUntil([&] { return barrier.Only(kBarrierPacket).size() > answers; }) && barrier.Settle();
  }
  // Registers BARRIER as PassBarrier needs it.
  bool RegisterBarrier(const MessageWindow& barrier) {
    return Register(barrier.handle(), kBarrierReport, VANTRIX_NOTIFY_REPORT) == 1 &&
           Register(barrier.handle(), kBarrierPacket, VANTRIX_NOTIFY_PACKET) == 1;
  }
};

// The packed position as a 32-bit value: X in the low, Y in the high 16 bits.
LPARAM Packed(uint32_t rawX, uint32_t rawY) { return static_cast<LPARAM>((rawX * 32) | ((rawY * 32) << 16)); }

// Wine opens serial devices without enforcing the share mode, so a held port
// opens a second time there; Windows and the Linux platform refuse it.
bool SerialOpensAreShared() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST_F(WorkingPort, HoldsThePortAgainstCommandsUntilClosed) {
  VantrixString& text = ReusedText();
  auto version = dll.Get<VX_FN(GetFirmwareVersion)>("_GetFirmwareVersion@12");
  auto close = dll.Get<VX_FN(CloseWorkingCommPort)>("CloseWorkingCommPort");
  if (!SerialOpensAreShared()) {
    const char* before = text.text;
    EXPECT_EQ(version(port, 1, &text), 0);
    EXPECT_EQ(text.text, before);
    EXPECT_EQ(dll.Get<VX_FN(IsControllerOnCommPort)>("_IsControllerOnCommPort@4")(port), 0);
    int32_t second = 12345;
    EXPECT_EQ(dll.Get<VX_FN(CreateWorkingCommPort)>("CreateWorkingCommPort")(port, &second, 1), 0);
    EXPECT_EQ(second, 12345);
    if (second != 12345) close(second);
  }

  EXPECT_EQ(close(key + 1), 0);
  EXPECT_EQ(close(key), 1);
  EXPECT_EQ(close(key), 0);
  key = 0;
  EXPECT_EQ(version(port, 1, &text), 1);
  EXPECT_STREQ(text.text, "1.0");
}

TEST_F(WorkingPort, UnknownKeysAreRefused) {
  MessageWindow window;
  const int32_t other = key ^ 0x5A5A;
  const uint8_t byte = 0;
  EXPECT_EQ(dll.Get<VX_FN(WriteWorkingCommPort)>("WriteWorkingCommPort")(other, &byte, 1), 0);
  EXPECT_EQ(dll.Get<VX_FN(RegisterCommNotification)>("RegisterCommNotification")(other, window.handle(),
                                                                                   kReportMessage, 2),
            0);
  EXPECT_EQ(dll.Get<VX_FN(UnRegisterCommNotification)>("UnRegisterCommNotification")(other, window.handle()), 0);
}

TEST_F(WorkingPort, ReportsArePostedInOrderAndPacketsSent) {
  MessageWindow reports(kPacketMessage);
  MessageWindow edges;
  ASSERT_NE(reports.handle(), nullptr);
  EXPECT_EQ(Register(reports.handle(), kReportMessage, VANTRIX_NOTIFY_REPORT), 1);
  EXPECT_EQ(Register(reports.handle(), kPacketMessage, VANTRIX_NOTIFY_PACKET), 1);  // another message
  EXPECT_EQ(Register(reports.handle(), kPacketMessage, VANTRIX_NOTIFY_PACKET), 0);  // the same record
  EXPECT_EQ(Register(edges.handle(), kEdgeMessage, VANTRIX_NOTIFY_TOUCHING | VANTRIX_NOTIFY_RELEASED), 1);
  MessageWindow barrier(kBarrierPacket);
  ASSERT_TRUE(RegisterBarrier(barrier));

  // A version request through the working port: its answer is a packet.
  EXPECT_EQ(Write({0x0A, 0x01, 'D'}), 1);
  EXPECT_EQ(Write(TouchScriptPacket(0, {{800, 400, 3}, {1600, 1200, 2}})), 1);
  const size_t expected = 3 + 1 + 2 + 1;
  ASSERT_TRUE(PassBarrier(barrier, expected));

  struct Report {
    WPARAM touching;
    LPARAM position;
  };
  const Report want[] = {{1, Packed(800, 400)},   {1, Packed(800, 400)},   {1, Packed(800, 400)},
                         {0, Packed(800, 400)},   {1, Packed(1600, 1200)}, {1, Packed(1600, 1200)},
                         {0, Packed(1600, 1200)}};
  const auto got = reports.Only(kReportMessage);
  ASSERT_EQ(got.size(), expected);
  for (size_t i = 0; i < expected; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].wParam, want[i].touching);
    EXPECT_EQ(got[i].lParam, want[i].position);
  }
  // The same reports, by state, with the port's key.
  const auto edge = edges.Only(kEdgeMessage);
  ASSERT_EQ(edge.size(), expected);
  for (size_t i = 0; i < expected; ++i) {
    EXPECT_EQ(edge[i].wParam, static_cast<WPARAM>(static_cast<uint32_t>(key)));
    EXPECT_EQ(edge[i].lParam, want[i].position);
  }

  auto packets = reports.Only(kPacketMessage);
  // The barrier's answer, sent to every packet window, came last.
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(packets.back().bytes, kProbeAnswer);
  packets.pop_back();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(std::string(packets[0].bytes.begin(), packets[0].bytes.end()), std::string("D1.0\0", 5));
}

TEST_F(WorkingPort, UnregisteredWindowsHearNothingMore) {
  MessageWindow window;
  EXPECT_EQ(Register(window.handle(), kReportMessage, VANTRIX_NOTIFY_REPORT), 1);
  MessageWindow barrier(kBarrierPacket);
  ASSERT_TRUE(RegisterBarrier(barrier));
  EXPECT_EQ(Write(TouchScriptPacket(0, {{1024, 1024, 2}})), 1);
  ASSERT_TRUE(PumpUntil([&] { return window.Only(kReportMessage).size() >= 3; }, 5000));
  EXPECT_EQ(dll.Get<VX_FN(UnRegisterCommNotification)>("UnRegisterCommNotification")(key, window.handle()), 1);
  ASSERT_TRUE(PassBarrier(barrier, 3));
  window.Clear();
  EXPECT_EQ(Write(TouchScriptPacket(0, {{1024, 1024, 2}})), 1);
  ASSERT_TRUE(PassBarrier(barrier, 6));
  EXPECT_TRUE(window.messages().empty());
}

}  // namespace
