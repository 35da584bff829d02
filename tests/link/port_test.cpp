// Port objects on every attachment: opening, the reader thread, stopping, and
// that nothing is left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "link/create_port.h"
#include "link/pnp_port.h"
#include "port_access.h"
#include "link/ps2_port.h"
#include "platform/devices.h"
#include "platform/kernel_stats.h"
#include "support/controller_fixture.h"
#include "support/timing.h"

namespace {

using namespace std::chrono_literals;
using vx::testing::Attachment;
using vx::testing::ControllerTest;
using Clock = std::chrono::steady_clock;

// How long the reader's read, or its pause after a failed one, waits
// (link/port.cpp).
constexpr auto kReadWait = 2s;
// A port's destruction ends the reader's wait at once: within this, well short
// of the 500 ms read time-out that Configure sets on the line.
constexpr auto kStopEndsAWait = 300ms;
// The stop event wakes a waiting reader at once: it ends within this, where
// the flag alone waits for the current read.
constexpr auto kStopEventEndsTheReader = 200ms;

// The port class the library uses for the fixture's attachment.
std::unique_ptr<CPort> MakePort(const vx::testing::ControllerFixture& controller) {
  if (controller.attachment() == Attachment::PnP) return std::make_unique<CPnPPort>(controller.portName().c_str());
  return std::unique_ptr<CPort>(CreatePort(controller.portName().c_str(), 0));
}

bool SameCounts(const vx::platform::KernelStats& a, const vx::platform::KernelStats& b) {
  return a.openEvents == b.openEvents && a.openThreads == b.openThreads && a.openFiles == b.openFiles &&
         a.liveThreads == b.liveThreads;
}

// Thread ends lag a little behind the port's destruction (the reader's last
// act is its flag); give them a moment.
bool SettlesTo(const vx::platform::KernelStats& expected) {
  for (int i = 0; i < 100; ++i) {
    if (SameCounts(vx::platform::GetKernelStats(), expected)) return true;
    // A sleep between two looks at another thread's state, which sends no message.
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class PortTest : public ControllerTest {};

TEST_P(PortTest, ConnectOpensTheDeviceAndAnswersAProbe) {
  auto port = MakePort(controller());
  EXPECT_FALSE(port->IsOpen());
  port->Connect();
  ASSERT_TRUE(port->IsOpen());
  EXPECT_EQ(port->Probe(), TRUE);
  EXPECT_EQ(firmware().CommandLetters(), std::vector<uint8_t>{'A'});
}

TEST_P(PortTest, DestroyingAnOpenPortLeavesNothingBehind) {
  const auto before = vx::platform::GetKernelStats();
  {
    auto port = MakePort(controller());
    port->Connect();
    ASSERT_TRUE(port->IsOpen());
    const auto open = vx::platform::GetKernelStats();
    EXPECT_EQ(open.openFiles, before.openFiles + 1);
    EXPECT_EQ(open.liveThreads, before.liveThreads + 1);
  }
  EXPECT_TRUE(SettlesTo(before));
  // The exclusive device can be opened again at once.
  auto again = MakePort(controller());
  again->Connect();
  EXPECT_TRUE(again->IsOpen());
}

TEST_P(PortTest, StopWakesTheWaitingReaderAtOnce) {
  auto port = MakePort(controller());
  port->Connect();
  ASSERT_TRUE(port->IsOpen());
  std::this_thread::sleep_for(50ms);  // the reader is waiting in a read now
  const auto start = Clock::now();
  port.reset();
  const auto took = Clock::now() - start;
  // Not the line's read time-out, not the read wait.
  EXPECT_LT(took, kStopEndsAWait) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

INSTANTIATE_TEST_SUITE_P(Attachments, PortTest, ::testing::ValuesIn(vx::testing::AllAttachments()),
                         vx::testing::AttachmentParamName);

// ---- one attachment each ----------------------------------------------------------

TEST(Port, UnknownNameOpensNothingAndLeaksNothing) {
  const auto before = vx::platform::GetKernelStats();
  {
    Exposed<CPort> port("VXNOSUCHPORT", 9600);
    EXPECT_EQ(port.Connect(), FALSE);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.thread, nullptr);
    EXPECT_EQ(port.Configure(), TRUE);
    EXPECT_EQ(port.Probe(), FALSE);
  }
  EXPECT_TRUE(SettlesTo(before));
}

template <typename Port>
void ExpectASecondOpenKeepsDeviceAndThread(Port& port) {
  port.Connect();
  ASSERT_TRUE(port.IsOpen());
  const HANDLE handle = port.portHandle;
  const HANDLE thread = port.thread;
  const auto files = vx::platform::GetKernelStats().openFiles;
  EXPECT_EQ(port.Open(), TRUE);
  EXPECT_EQ(port.portHandle, handle);
  EXPECT_EQ(port.thread, thread);
  EXPECT_EQ(vx::platform::GetKernelStats().openFiles, files);
  EXPECT_EQ(port.stopRequested.load(), 0);
  EXPECT_EQ(port.threadExited.load(), 0);
}

TEST(Port, OpeningAgainKeepsDeviceAndThread) {
  // A PS/2 port object is opened once; the other classes share CPort's open.
  for (Attachment attachment : {Attachment::Serial, Attachment::PnP, Attachment::Pty}) {
    SCOPED_TRACE(vx::testing::AttachmentName(attachment));
    vx::testing::ControllerFixture controller(attachment);
    if (attachment == Attachment::PnP) {
      Exposed<CPnPPort> port(controller.portName().c_str());
      ExpectASecondOpenKeepsDeviceAndThread(port);
    } else {
      Exposed<CPort> port(controller.portName().c_str(), 9600);
      ExpectASecondOpenKeepsDeviceAndThread(port);
    }
  }
}

TEST(Port, ReaderEndsWith100OnTheStopEventAnd102OnTheFlagAlone) {
  const struct {
    bool event;
    DWORD code;
  } table[] = {{true, 100}, {false, 102}};
  for (const auto& row : table) {
    vx::testing::ControllerFixture controller(Attachment::Serial);
    Exposed<CPort> port(controller.portName().c_str(), 9600);
    port.Connect();
    ASSERT_TRUE(port.IsOpen());
    const auto start = Clock::now();
    if (row.event) {
      SetEvent(port.stopEvent);
    } else {
      port.stopRequested = 1;
    }
    // The flag alone is seen once the current read returns: after the line's
    // read time-out, or up to the read wait for a read issued before Configure
    // applied the time-outs.
    ASSERT_EQ(WaitForSingleObject(port.thread, 3000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(port.thread, &code));
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(port.threadExited.load(), 1);
    if (row.event) {
      EXPECT_LT(Clock::now() - start, kStopEventEndsTheReader);
    }
  }
}

// The controller's device opened directly, without a port object around it.
HANDLE OpenDevice(const vx::testing::ControllerFixture& controller, DWORD flags) {
  return CreateFileA(("\\\\.\\" + controller.portName()).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                     OPEN_EXISTING, flags, nullptr);
}

// The two ways a read is given up on, and how long each takes: the read wait
// running out, or the stop event, at once.
struct GivingUp {
  bool stop;
  std::chrono::milliseconds atLeast, below;
};
// How late a read given up on may still return: the read wait's end, the
// cancel and its collection.
constexpr auto kGivenUpLate = 500ms;
// A stop gives a read up within this.
constexpr auto kStopGivesUpAtOnce = 100ms;
const GivingUp kGivingUp[] = {{false, kReadWait - vx::testing::kWaitEarly, kReadWait + kGivenUpLate},
                              {true, 0ms, kStopGivesUpAtOnce}};

// A read of three bytes on PORT that is given up on as ROW says, in the time
// it says; the read's result.
BOOL ReadGivenUpOn(CPort& port, const GivingUp& row, BYTE (&buffer)[3], DWORD* received, HANDLE event) {
  const auto start = Clock::now();
  const BOOL result = port.Read(buffer, 3, received, event);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, row.atLeast);
  EXPECT_LT(took, row.below);
  return result;
}

TEST(Port, AReadGivenUpOnIsCancelledBeforeReadReturns) {
  // A plug-and-play read waits for data without a time-out of its own.
  vx::testing::ControllerFixture controller(Attachment::PnP);
  Exposed<CPnPPort> port(controller.portName().c_str());
  // The device without the reader thread, so that this thread makes the reads.
  port.portHandle = OpenDevice(controller, FILE_FLAG_OVERLAPPED);
  ASSERT_NE(port.portHandle, INVALID_HANDLE_VALUE);
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  for (const GivingUp& row : kGivingUp) {
    if (row.stop) SetEvent(port.stopEvent);
    BYTE buffer[3] = {};
    DWORD received = 99;
    EXPECT_EQ(ReadGivenUpOn(port, row, buffer, &received, event), FALSE);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(controller.pnp()->PendingReads(), 0u) << "cancelled and collected";
  }
  CloseHandle(event);
}

TEST(Port, BytesTakenByAReadGivenUpOnArePassedOn) {
  // A read that waits for all its bytes (no time-outs set) gets two of three.
  for (const GivingUp& row : kGivingUp) {
    SCOPED_TRACE(row.stop ? "stop" : "time-out");
    vx::testing::ControllerFixture controller(Attachment::Serial);
    Exposed<CPort> port(controller.portName().c_str(), 9600);
    port.portHandle = OpenDevice(controller, FILE_FLAG_OVERLAPPED);
    ASSERT_NE(port.portHandle, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS none = {};
    ASSERT_TRUE(SetCommTimeouts(port.portHandle, &none));
    controller.firmware().Inject({0x81, 0x0F});
    ASSERT_TRUE(controller.firmware().WaitIdle(1s));
    if (row.stop) SetEvent(port.stopEvent);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    BYTE buffer[3] = {};
    DWORD received = 0;
    EXPECT_EQ(ReadGivenUpOn(port, row, buffer, &received, event), TRUE);
    EXPECT_EQ(received, 2u);
    EXPECT_EQ(buffer[0], 0x81);
    EXPECT_EQ(buffer[1], 0x0F);
    CloseHandle(event);
  }
}

// A serial port whose reads fail at once, as a line that is gone does.
class FailingReadDevice : public vx::platform::Device {
 public:
  DWORD GetCommState(DCB* dcb) override {
    *dcb = DCB{};
    return ERROR_SUCCESS;
  }
  void Submit(const vx::platform::IoRequestPtr& request) override {
    if (request->kind() == vx::platform::IoRequest::Kind::Read) ++reads;
    request->Complete(ERROR_GEN_FAILURE, 0);
  }
  std::atomic<int> reads{0};
};

TEST(Port, AReadThatFailsOutrightIsRetriedOncePerWaitAndStopEndsTheWait) {
  auto device = std::make_shared<FailingReadDevice>();
  ASSERT_TRUE(vx::platform::RegisterDevice("VXFAILINGREAD", device));
  auto port = std::make_unique<CPort>("VXFAILINGREAD", 9600);
  port->Connect();
  ASSERT_TRUE(port->IsOpen());
  // A sleep: the span itself is measured (polls or processor time over real time).
  std::this_thread::sleep_for(500ms);
  // Not a tight loop: the first read, then a pause of the read wait.
  EXPECT_LE(device->reads.load(), 2);
  EXPECT_GE(device->reads.load(), 1);
  const auto start = Clock::now();
  port.reset();
  EXPECT_LT(Clock::now() - start, kStopEndsAWait) << "the stop ends the pause";
  vx::platform::UnregisterDevice("VXFAILINGREAD");
}

TEST(Port, ConfigureSetsTheControllerLineAndKeepsTheRest) {
  vx::testing::ControllerFixture controller(Attachment::Serial);
  // A line left in another state by its last user (settings outlive a handle).
  {
    HANDLE line = OpenDevice(controller, 0);
    ASSERT_NE(line, INVALID_HANDLE_VALUE);
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(line, &dcb));
    dcb.BaudRate = 4800;
    dcb.ByteSize = 7;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fParity = 1;
    dcb.fOutxCtsFlow = 1;
    dcb.fOutxDsrFlow = 1;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fDsrSensitivity = 1;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fOutX = 1;
    dcb.fInX = 1;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.EvtChar = 0x7E;
    ASSERT_TRUE(SetCommState(line, &dcb));
    COMMTIMEOUTS t = {};
    t.ReadIntervalTimeout = 40;
    t.WriteTotalTimeoutMultiplier = 7;
    t.WriteTotalTimeoutConstant = 9;
    ASSERT_TRUE(SetCommTimeouts(line, &t));
    CloseHandle(line);
  }
  const size_t setBefore = controller.serial()->CommStatesSet().size();
  CPort port(controller.portName().c_str(), 9600);
  EXPECT_EQ(port.Connect(), TRUE);
  const DCB dcb = controller.serial()->commState();
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.fParity, 0u);
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
  EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
  EXPECT_EQ(dcb.fDsrSensitivity, 0u);
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
  // Everything else as read.
  EXPECT_EQ(dcb.fOutX, 1u);
  EXPECT_EQ(dcb.fInX, 1u);
  EXPECT_EQ(dcb.XonChar, 0x11);
  EXPECT_EQ(dcb.XoffChar, 0x13);
  EXPECT_EQ(dcb.EvtChar, 0x7E);
  EXPECT_EQ(controller.serial()->CommStatesSet().size(), setBefore + 1);
  const COMMTIMEOUTS t = controller.serial()->commTimeouts();
  EXPECT_EQ(t.ReadIntervalTimeout, 1u);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 1u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 500u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 7u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 9u);
}

TEST(Port, ALineAtAnotherSpeedCarriesNothing) {
  vx::testing::ControllerFixture controller(Attachment::Serial);
  CPort port(controller.portName().c_str(), 4800);
  port.Connect();
  ASSERT_TRUE(port.IsOpen());
  EXPECT_EQ(controller.serial()->CommStatesSet().back().BaudRate, 4800u);
  EXPECT_EQ(port.Probe(), FALSE);
  EXPECT_TRUE(controller.firmware().ReceivedBytes().empty());
}

TEST(Port, PnPPortNeverTouchesLineSettings) {
  vx::testing::ControllerFixture controller(Attachment::PnP);
  {
    CPnPPort port(controller.portName().c_str());
    port.Connect();
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Probe(), TRUE);
  }
  EXPECT_EQ(controller.pnp()->CommCalls(), 0);
}

TEST(Port, Ps2PortPollsTheIdleDeviceAndGivesItsContextBackOnce) {
  vx::testing::ControllerFixture controller(Attachment::Ps2);
  auto* device = controller.ps2();
  {
    auto port = std::make_unique<CPS2Port>("ps2aux");
    port->Connect();
    ASSERT_TRUE(port->IsOpen());
    EXPECT_EQ(device->LastOpenName(), "ps2aux");
    const size_t first = device->RequestCount(CPS2Port::kRequestRead);
    // A sleep: the span itself is measured (polls or processor time over real time).
    std::this_thread::sleep_for(200ms);
    const size_t polls = device->RequestCount(CPS2Port::kRequestRead) - first;
    EXPECT_GE(polls, 10u);  // about every 5 ms
    EXPECT_LE(polls, 60u);
    const auto start = Clock::now();
    port.reset();  // the stop runs once, from the destructor's close
    EXPECT_LT(Clock::now() - start, vx::testing::kStopLate);
  }
  ASSERT_EQ(device->ContextsHandedOut().size(), 1u);
  EXPECT_EQ(device->ContextsReturned(), device->ContextsHandedOut());
  EXPECT_EQ(device->RequestCount(CPS2Port::kRequestCloseContext), 1u);
}

TEST(Port, Ps2PortOnABusyDeviceOpensNothingAndGivesNothingBack) {
  vx::testing::ControllerFixture controller(Attachment::Ps2);
  CPS2Port holder("PS2AUX");
  holder.Connect();
  ASSERT_TRUE(holder.IsOpen());
  {
    CPS2Port second("PS2AUX");
    EXPECT_EQ(second.Connect(), FALSE);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.Configure(), FALSE);
  }
  EXPECT_EQ(controller.ps2()->RequestCount(CPS2Port::kRequestOpenContext), 1u);
  EXPECT_EQ(controller.ps2()->RequestCount(CPS2Port::kRequestCloseContext), 0u);
}

TEST(Port, CreatePortChoosesTheClassByName) {
  const struct {
    const char* name;
    int serialOnly;
    const char* className;
  } table[] = {{"ps2aux", 0, "CPS2Port"}, {"PS2AUX", 0, "CPS2Port"}, {"PS2AUX", 1, "CPort"},
               {"COM3", 0, "CPort"},     {"PS2AUX2", 0, "CPort"}};
  for (const auto& row : table) {
    std::unique_ptr<CPort> port(CreatePort(row.name, row.serialOnly));
    ASSERT_NE(port, nullptr);
    EXPECT_STREQ(port->GetRuntimeClass()->m_lpszClassName, row.className) << row.name;
    EXPECT_STREQ(static_cast<const char*>(port->Name()), row.name);
    EXPECT_FALSE(port->IsOpen());
  }
}

TEST(Port, RunTimeClasses) {
  EXPECT_TRUE(RUNTIME_CLASS(CPnPPort)->IsDerivedFrom(RUNTIME_CLASS(CPort)));
  EXPECT_TRUE(RUNTIME_CLASS(CPS2Port)->IsDerivedFrom(RUNTIME_CLASS(CPort)));
  EXPECT_FALSE(RUNTIME_CLASS(CPort)->IsDerivedFrom(RUNTIME_CLASS(CPS2Port)));
  std::unique_ptr<CObject> created(RUNTIME_CLASS(CPort)->CreateObject());
  ASSERT_NE(created, nullptr);
  ASSERT_TRUE(created->IsKindOf(RUNTIME_CLASS(CPort)));
  auto* port = static_cast<CPort*>(created.get());
  EXPECT_STREQ(static_cast<const char*>(port->Name()), "");
  EXPECT_FALSE(port->IsOpen());
  EXPECT_EQ(CPort::CoordinateScale(), 32);
}

}  // namespace
