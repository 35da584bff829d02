// A controller that goes away in the middle of a touch stream and comes back:
// the open working port neither hangs nor spins, closes normally, and a new
// working port on the restored controller hears its touches.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <thread>

#include "Vantrix.h"
#include "counting_window.h"
#include "leftovers.h"
#include "platform/devices.h"
#include "support/timing.h"
#include "testbed/attach/pty_bridge.h"
#include "testbed/attach/serial_controller_device.h"
#include "testbed/controller/controller_firmware.h"

namespace {

using namespace std::chrono_literals;
using vx::testbed::ControllerFirmware;

constexpr UINT kMessage = WM_USER + 26;
const char kPtyPort[] = "COM391";
const char kSerialPort[] = "COM392";
// The touching reports OpenAndHear plays; a release follows them.
constexpr int kHeardTouches = 10;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Opens a working port on PORT with WINDOW registered, plays a touch and
// returns the key once the window has heard it (0 when it did not).
int32_t OpenAndHear(const char* port, ControllerFirmware& firmware, CountingWindow& window) {
  int32_t key = 0;
  if (CreateWorkingCommPort(port, &key, 0) != 1) return 0;
  RegisterCommNotification(key, window.window(), kMessage, VANTRIX_NOTIFY_REPORT);
  const size_t before = window.count();
  firmware.Touch(500, 600, kHeardTouches);
  firmware.Release();
  if (!window.WaitForMoreThan(before, 2000)) {
    CloseWorkingCommPort(key);
    return 0;
  }
  return key;
}

// While the line is dead, the port's reader must wait, not spin: over one
// second the whole process uses well under one core.
void ExpectNoSpinFor(std::chrono::milliseconds span) {
  const double cpuBefore = ProcessCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  // A sleep: the span itself is measured (polls or processor time over real time).
  std::this_thread::sleep_for(span);
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  EXPECT_LT(cpu, 0.5 * wall) << "cpu " << cpu << " s in " << wall << " s";
}

// Closing returns within a bound far below a hang.
void ExpectClosesPromptly(int32_t key) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CloseWorkingCommPort(key), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, vx::testing::kDeadLineCloseLate);
}

// Plays a long stream of touches and returns once WINDOW has heard one of
// them beyond the HEARD reports it had counted: the stream is running.
bool StartStream(ControllerFirmware& firmware, CountingWindow& window, size_t heard) {
  firmware.Touch(700, 800, 500);  // a second of touches, cut off by the caller
  return window.WaitForMoreThan(heard, 2000);
}

TEST(VanishingController, PtyMasterClosedMidStreamThenANewOne) {
  const auto kernelBefore = vx::platform::GetKernelStats();
  auto firmware = std::make_shared<ControllerFirmware>();
  firmware->SetReportPeriod(2ms);
  CountingWindow window;
  {
    auto bridge = std::make_unique<vx::testbed::PtyBridge>(firmware, kPtyPort);
    ASSERT_TRUE(bridge->ok());
    const int32_t key = OpenAndHear(kPtyPort, *firmware, window);
    ASSERT_NE(key, 0);
    ASSERT_TRUE(StartStream(*firmware, window, kHeardTouches + 1));
    bridge.reset();  // the master end goes away with the stream running
    const uint8_t probe[] = {0x0A, 0x01, 'A'};
    EXPECT_EQ(WriteWorkingCommPort(key, probe, sizeof probe), 1) << "the port is still known";
    ExpectNoSpinFor(1000ms);
    ExpectClosesPromptly(key);
  }
  firmware->WaitIdle(2s);
  vx::testbed::PtyBridge restored(firmware, kPtyPort);
  ASSERT_TRUE(restored.ok());
  const int32_t key = OpenAndHear(kPtyPort, *firmware, window);
  EXPECT_NE(key, 0) << "the restored controller is heard";
  if (key != 0) {
    EXPECT_EQ(CloseWorkingCommPort(key), 1);
  }
  EXPECT_NO_KERNEL_LEFTOVERS(kernelBefore);
}

TEST(VanishingController, SerialDeviceUnregisteredMidStreamThenRestored) {
  const auto kernelBefore = vx::platform::GetKernelStats();
  auto firmware = std::make_shared<ControllerFirmware>();
  firmware->SetReportPeriod(2ms);
  CountingWindow window;
  ASSERT_TRUE(vx::platform::RegisterDevice(kSerialPort, std::make_shared<vx::testbed::SerialControllerDevice>(firmware)));
  const int32_t key = OpenAndHear(kSerialPort, *firmware, window);
  ASSERT_NE(key, 0);
  ASSERT_TRUE(StartStream(*firmware, window, kHeardTouches + 1));
  ASSERT_TRUE(vx::platform::UnregisterDevice(kSerialPort));
  firmware->SetSilent(true);
  firmware->SetSink(nullptr);  // and the line goes quiet
  int32_t other = 0;
  EXPECT_EQ(CreateWorkingCommPort(kSerialPort, &other, 0), 0) << "the name is gone";
  ExpectNoSpinFor(1000ms);
  ExpectClosesPromptly(key);

  firmware->SetSilent(false);
  ASSERT_TRUE(vx::platform::RegisterDevice(kSerialPort, std::make_shared<vx::testbed::SerialControllerDevice>(firmware)));
  const int32_t restored = OpenAndHear(kSerialPort, *firmware, window);
  EXPECT_NE(restored, 0) << "the restored controller is heard";
  if (restored != 0) {
    EXPECT_EQ(CloseWorkingCommPort(restored), 1);
  }
  EXPECT_TRUE(vx::platform::UnregisterDevice(kSerialPort));
  EXPECT_NO_KERNEL_LEFTOVERS(kernelBefore);
}

}  // namespace
