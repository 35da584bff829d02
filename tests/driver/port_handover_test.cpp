// Port hand-over: a driver that holds its controller's port lets go of it on
// DisConnectCommPort, so that the library can open it, and takes it back on
// ReConnectCommPort.
#include "driver_test_support.h"
#include "platform/devices.h"
#include "win32/api.h"

namespace {

using vx::driver_test::DriverTest;

// A port device that answers nothing; only its opens matter here.
class IdlePort : public vx::platform::Device {
 public:
  void Submit(const vx::platform::IoRequestPtr& request) override { request->Complete(ERROR_INVALID_FUNCTION, 0); }
};

constexpr char kPortName[] = "HANDOVERPORT";
constexpr char kPortPath[] = "\\\\.\\HANDOVERPORT";

HANDLE OpenPortExclusively() {
  return CreateFileA(kPortPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

class PortHandover : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_TRUE(vx::platform::RegisterDevice(kPortName, std::make_shared<IdlePort>()));
  }
  void TearDown() override {
    vx::testbed::PalmlinkDriver::Uninstall();  // lets go of the port first
    vx::platform::UnregisterDevice(kPortName);
    DriverTest::TearDown();
  }
};

TEST_F(PortHandover, ThePortIsTheLibrarysOnlyBetweenDisconnectAndReconnect) {
  EXPECT_EQ(AssignCommPortName(1, kPortName), 1);
  driver->setPortHolding(1, true);
  ASSERT_TRUE(driver->holdsPort(1));
  EXPECT_EQ(OpenPortExclusively(), INVALID_HANDLE_VALUE);

  EXPECT_EQ(DisConnectCommPort(1), 1);
  EXPECT_FALSE(driver->holdsPort(1));
  HANDLE port = OpenPortExclusively();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(port));

  EXPECT_EQ(ReConnectCommPort(1), 1);
  EXPECT_TRUE(driver->holdsPort(1));
  EXPECT_EQ(OpenPortExclusively(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(driver->disconnects(1), 1);
  EXPECT_EQ(driver->reconnects(1), 1);
}

TEST_F(PortHandover, TheConnectedPortsNameAndLengthComeFromTheDriver) {
  EXPECT_EQ(GetConnectCommPortNameLength(1), -1);  // nothing assigned yet: the driver fails
  EXPECT_EQ(AssignCommPortName(1, kPortName), 1);
  EXPECT_EQ(GetConnectCommPortNameLength(1), static_cast<int>(sizeof kPortName - 1));
  char name[32];
  EXPECT_EQ(GetConnectedCommPort(1, name, sizeof name), 1);
  EXPECT_STREQ(name, kPortName);
}

}  // namespace
