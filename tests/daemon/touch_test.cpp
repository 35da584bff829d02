// vantrixd with a simulated controller: the touch device it makes, where the
// touches land, the port hand-over and the driver's touch waits and mouse data,
// all through the library's own exports.
#include <cstring>
#include <thread>

#include "Vantrix.h"
#include "daemon_fixture.h"
#include "screen/device_panel_parameter.h"
#include "support/controller_fixture.h"
#include "support/timing.h"
#include "support/wait_until.h"

namespace {

using vx::daemon_test::DaemonTest;
using vx::daemon::InputEvent;

// Drives a simulated serial controller through the running daemon and checks both ends: the input
// frames that reach the recording sink, and what the library's exports return over the driver
// channel. Raw touches go from the firmware to the daemon, which maps them by the panel record and
// settings and writes frames. Those frames arrive on another thread, so tests wait for a count
// before reading them, and take the recording's mutex when they look at its devices directly.
constexpr int32_t kDevice = 0;

class DaemonWithController : public DaemonTest {
 protected:
  // The order matters: the base sets the socket path, the controller must exist before the daemon
  // is given its port, and the channel can open only once the daemon listens. A channel left open
  // earlier is closed first, because OpenTouchDriver returns 0 when one is already open.
  void SetUp() override {
    DaemonTest::SetUp();
    controller_ = std::make_unique<vx::testing::ControllerFixture>(vx::testing::Attachment::Serial);
    StartDaemon({{kDevice, controller_->portName()}});
    CloseTouchDriver();
    ASSERT_EQ(OpenTouchDriver(), 1);  // the library's channel, on the daemon
  }
  // Undoes SetUp in reverse, so the daemon lets go of the port before the controller behind it is
  // destroyed.
  void TearDown() override {
    CloseTouchDriver();
    StopDaemon();
    controller_.reset();
    DaemonTest::TearDown();
  }

  // The calibration frame's own corners as the four-point calibration.
  static DevicePanelParameter FrameRecord() {
    PanelRecord record{};
    record.deviceIndex = kDevice;
    record.fourPointCorners = kFrameCorners;
    DevicePanelParameter bytes;
    // Copies as many bytes as the exported struct has, so PanelRecord must be at least that large
    // and hold plain data only.
    std::memcpy(&bytes, &record, sizeof bytes);
    return bytes;
  }

  // Touches RAW for a few reports and lets go; returns the frames written.
  std::vector<std::vector<InputEvent>> TouchAndRelease(int rawX, int rawY) {
    // Frames from earlier touches stay in the recording; this count marks where the new ones
    // begin.
    const size_t before = recording_->Frames().size();
    controller_->firmware().Touch(rawX, rawY, 3);
    controller_->firmware().Release();
    // Three touch reports and a release make four frames. On a timeout the test is marked failed
    // but goes on, so the result may be shorter and callers check its size before indexing.
    EXPECT_TRUE(recording_->WaitForFrames(before + 4));
    auto frames = recording_->Frames();
    return std::vector<std::vector<InputEvent>>(frames.begin() + static_cast<std::ptrdiff_t>(before), frames.end());
  }

  std::unique_ptr<vx::testing::ControllerFixture> controller_;
};

bool SameEvents(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
  // Checked first so that the loop never reads past the end of b.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].type != b[i].type || a[i].code != b[i].code || a[i].value != b[i].value) return false;
  return true;
}

TEST_F(DaemonWithController, TheControllerIsADirectTouchScreenInPixels) {
  std::lock_guard<std::mutex> lock(recording_->mutex);
  ASSERT_EQ(recording_->devices.size(), 1u);
  const vx::daemon::InputDeviceDescription& description = recording_->devices[0];
  EXPECT_EQ(description.bus, BUS_RS232);
  EXPECT_EQ(description.properties, std::vector<uint16_t>{INPUT_PROP_DIRECT});
  EXPECT_EQ(description.keys, std::vector<uint16_t>{BTN_TOUCH});
  ASSERT_EQ(description.axes.size(), 2u);
  EXPECT_EQ(description.axes[0].code, ABS_X);
  // The maximum is the last pixel, not the size: 1024 x 768 gives 1023 and 767. The resolution of
  // 4 below is the one StartDaemon sets.
  EXPECT_EQ(description.axes[0].maximum, 1023);
  EXPECT_EQ(description.axes[1].code, ABS_Y);
  EXPECT_EQ(description.axes[1].maximum, 767);
  for (const auto& axis : description.axes) {
    EXPECT_EQ(axis.minimum, 0);
    EXPECT_EQ(axis.resolution, 4);
  }
}

TEST_F(DaemonWithController, APressMovesAndReleasesAtOnePoint) {
  const DevicePanelParameter record = FrameRecord();
  ASSERT_EQ(SetDevicePanelParameter(&record), 1);
  const auto frames = TouchAndRelease(1024, 1024);
  ASSERT_GE(frames.size(), 4u);
  // The raw centre 1024 of 2048 lands on half the screen, 1024 / 2 = 512 and 768 / 2 = 384. Only
  // the first and the last frame carry BTN_TOUCH; the moves between them carry the position alone.
  EXPECT_TRUE(SameEvents(frames.front(), {{EV_ABS, ABS_X, 512}, {EV_ABS, ABS_Y, 384}, {EV_KEY, BTN_TOUCH, 1},
                                          {EV_SYN, SYN_REPORT, 0}}));
  EXPECT_TRUE(SameEvents(frames[1], {{EV_ABS, ABS_X, 512}, {EV_ABS, ABS_Y, 384}, {EV_SYN, SYN_REPORT, 0}}));
  EXPECT_TRUE(SameEvents(frames.back(), {{EV_ABS, ABS_X, 512}, {EV_ABS, ABS_Y, 384}, {EV_KEY, BTN_TOUCH, 0},
                                         {EV_SYN, SYN_REPORT, 0}}));
}

// Where a touch lands on the 1024 x 768 screen under the driver's settings.
struct Landing {
  const char* name;
  bool calibrated;            // the frame's corners, else a record never set (no area: all to (0, 0))
  uint32_t rotation;
  // Copied into the core's settings.bound before the touch.
  std::array<int32_t, 4> stretch;
  int32_t swap;
  int rawX, rawY;
  int32_t x, y;
};

void PrintTo(const Landing& landing, std::ostream* os) { *os << landing.name; }

class DaemonLandings : public DaemonWithController, public ::testing::WithParamInterface<Landing> {};

TEST_P(DaemonLandings, TheTouchLandsWhereTheDrawTestDrawsIt) {
  const Landing& c = GetParam();
  if (c.calibrated) {
    const DevicePanelParameter record = FrameRecord();
    ASSERT_EQ(SetDevicePanelParameter(&record), 1);
  }
  ASSERT_EQ(SetTouchRotation(c.rotation), 1);
  ASSERT_EQ(SwapAxis(c.swap, 0), 1);
  // The bound coefficients have no set request: the driver's own setting.
  daemon_->service().WithCore([&](PalmlinkCore& core) {
    // Written under WithCore because the daemon is already running and uses the same core.
    std::copy(c.stretch.begin(), c.stretch.end(), core.settings.bound);
    return 0;
  });
  const auto frames = TouchAndRelease(c.rawX, c.rawY);
  ASSERT_FALSE(frames.empty());
  ASSERT_GE(frames.front().size(), 2u);
  // The first frame is the press, with ABS_X first and ABS_Y second.
  EXPECT_EQ(frames.front()[0].value, c.x);
  EXPECT_EQ(frames.front()[1].value, c.y);
}

const std::array<int32_t, 4> kFullStretch{100, 100, 100, 100};
// Raw y runs against screen y: raw 2047 lands at x 1023 but y 1. With the axes swapped, raw y 512
// is a quarter of 2048 and gives x 1024 / 4 = 256, while raw x 1024 gives y 384. With all four
// coefficients at 0, the same raw corner lands further in, at (973, 39).
INSTANTIATE_TEST_SUITE_P(
    Settings, DaemonLandings,
    ::testing::Values(Landing{"Centre", true, 0, kFullStretch, 0, 1024, 1024, 512, 384},
                      Landing{"HalfTurn", true, 2, kFullStretch, 0, 1024, 1024, 511, 385},
                      Landing{"QuarterTurn", true, 1, kFullStretch, 0, 1024, 1024, 512, 385},
                      Landing{"SwappedAxes", true, 0, kFullStretch, 1, 1024, 512, 256, 384},
                      Landing{"Uncalibrated", false, 0, kFullStretch, 0, 1024, 1024, 0, 767},
                      Landing{"CornerStretched", true, 0, kFullStretch, 0, 2047, 2047, 1023, 1},
                      Landing{"CornerPulledToTheFrame", true, 0, {0, 0, 0, 0}, 0, 2047, 2047, 973, 39}),
    [](const ::testing::TestParamInfo<Landing>& info) { return info.param.name; });

TEST_F(DaemonWithController, ThePortIsTheLibrarysOnlyBetweenDisconnectAndReconnect) {
  const std::string path = "\\\\.\\" + controller_->portName();
  // Opens without sharing, so a failure here shows that the daemon has the port.
  auto openPort = [&] {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  };
  ASSERT_TRUE(daemon_->holds(kDevice));
  EXPECT_EQ(openPort(), INVALID_HANDLE_VALUE);

  EXPECT_EQ(DisConnectCommPort(kDevice), 1);
  EXPECT_FALSE(daemon_->holds(kDevice));
  HANDLE port = openPort();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  // Closed before the reconnect, since this exclusive handle would keep the daemon from taking the
  // port back.
  EXPECT_TRUE(CloseHandle(port));

  EXPECT_EQ(ReConnectCommPort(kDevice), 1);
  EXPECT_TRUE(daemon_->holds(kDevice));
  EXPECT_EQ(openPort(), INVALID_HANDLE_VALUE);
  // The same input device goes on after the hand-over.
  EXPECT_FALSE(TouchAndRelease(1024, 1024).empty());
  // Locked only after TouchAndRelease, which takes this mutex itself, as does the sink; holding it
  // earlier would deadlock.
  std::lock_guard<std::mutex> lock(recording_->mutex);
  EXPECT_EQ(recording_->devices.size(), 1u);
}

TEST_F(DaemonWithController, ATouchEndsThePointWaitAndQueuesMouseData) {
  const DevicePanelParameter record = FrameRecord();
  ASSERT_EQ(SetDevicePanelParameter(&record), 1);
  uint32_t drained = 0;
  MouseData old[64];
  // Emptied so that the first record read below belongs to this test's touch.
  ReadMouseData(old, 64, &drained);  // whatever came before

  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  int waited = -1;
  // The call blocks until a touch comes, so it needs its own thread. The result is read only after
  // the join, and its starting value of -1 cannot pass for success.
  std::thread waiter([&] { waited = BlockingWaitTouchPointEvent(0, event); });
  // The waiting call gives no sign that its request reached the daemon: look there.
  vx::testing::WaitUntil([&] { return daemon_->service().pendingWaits(PALMLINK_BLOCKING_WAIT_TOUCH_POINT) != 0; },
                         vx::testing::TickMs(vx::daemon_test::kPromptly));
  ASSERT_EQ(daemon_->service().pendingWaits(PALMLINK_BLOCKING_WAIT_TOUCH_POINT), 1);
  controller_->firmware().Touch(1024, 1024, 1);
  waiter.join();
  EXPECT_EQ(waited, 1);
  CloseHandle(event);

  controller_->firmware().Release();
  // One touch report and one release; nothing was touched before, so the total count of 2 covers
  // both.
  ASSERT_TRUE(recording_->WaitForFrames(2));
  MouseData records[4];
  uint32_t returned = 0;
  ASSERT_EQ(ReadMouseData(records, 4, &returned), 1);
  // The call takes a count of records but returns a count of bytes: 12 is two records of six.
  ASSERT_GE(returned, 12u);
  // Coordinates are stored low byte first: 512 is 0x0200, giving 0x00 0x02, and 384 is 0x0180,
  // giving 0x80 0x01.
  const uint8_t pressed[6] = {1, kDevice, 512 & 0xFF, 512 >> 8, 384 & 0xFF, 384 >> 8};
  EXPECT_EQ(std::memcmp(&records[0], pressed, 6), 0);
}

TEST_F(DaemonWithController, SettingsAndRecordsOutliveTheDaemon) {
  DevicePanelParameter record = FrameRecord();
  record.body[100] = 0x5A;
  ASSERT_EQ(SetDevicePanelParameter(&record), 1);
  ASSERT_EQ(SetTouchRotation(3), 1);
  CloseTouchDriver();
  StopDaemon();

  // Started without the port list that SetUp passes, on the same state path, so what it knows of
  // the device must come from the file.
  StartDaemon();
  ASSERT_EQ(OpenTouchDriver(), 1);
  uint32_t rotation = 0;
  ASSERT_EQ(GetTouchRotation(&rotation), 1);
  EXPECT_EQ(rotation, 3u);
  DevicePanelParameter read{};
  // The device index goes in before the call, to say whose record is wanted.
  read.device = kDevice;
  ASSERT_EQ(GetDevicePanelParameter(&read), 1);
  EXPECT_EQ(std::memcmp(&read, &record, sizeof read), 0);
  // The port is held again from the port record the state file kept.
  EXPECT_TRUE(daemon_->holds(kDevice));
}

}  // namespace
