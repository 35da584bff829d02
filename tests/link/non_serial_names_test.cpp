// Port names that open a device which is no serial port (the driver's own
// control device, a disk): the port is closed again before anything is read
// or written, and the device is free for its owner.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "Vantrix.h"
#include "framework/cstring.h"
#include "link/pnp_port.h"
#include "platform/devices.h"
#include "support/controller_fixture.h"
#include "testbed/driver/palmlink_driver.h"

namespace {

// A device without serial state that takes every read and write.
class DiskLikeDevice : public vx::platform::Device {
 public:
  void Submit(const vx::platform::IoRequestPtr& request) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++requests_;
    }
    const bool write = request->kind() == vx::platform::IoRequest::Kind::Write;
    request->Complete(ERROR_SUCCESS, write ? request->inputSize() : request->outputSize());
  }
  int requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  int requests_ = 0;
};

TEST(NonSerialNames, ADeviceWithoutCommStateIsNeitherReadNorWritten) {
  const char kName[] = "PhysicalDrive0";
  auto device = std::make_shared<DiskLikeDevice>();
  ASSERT_TRUE(vx::platform::RegisterDevice(kName, device));
  const std::function<int()> calls[] = {
      [&] { return IsControllerOnCommPort(kName); },
      [&] {
        CString text;
        return GetFirmwareVersion(kName, 1, reinterpret_cast<VantrixString*>(&text));
      },
      [&] {
        const uint8_t four[4] = {1, 2, 3, 4};
        return SetThreshold(kName, 1, four);
      },
      [&] {
        int32_t key = 12345;
        const int result = CreateWorkingCommPort(kName, &key, 0);
        EXPECT_EQ(key, 12345);
        return result;
      },
  };
  for (const auto& call : calls) EXPECT_EQ(call(), 0);
  EXPECT_EQ(device->requests(), 0);
  vx::platform::UnregisterDevice(kName);
}

TEST(NonSerialNames, TheDriversControlDeviceIsNotKeptFromTheDriverChannel) {
  vx::testbed::ScopedPalmlinkDriver driver;
  ASSERT_TRUE(driver.installed());
  CloseTouchDriver();
  int32_t key = 0;
  EXPECT_EQ(CreateWorkingCommPort("Palmlink", &key, 0), 0);
  EXPECT_EQ(IsControllerOnCommPort("palmlink"), 0);
  EXPECT_EQ(driver->openHandles(), 0);
  EXPECT_EQ(OpenTouchDriver(), 1);
  CloseTouchDriver();
  if (key != 0) CloseWorkingCommPort(key);
}

// A plug-and-play controller has no serial state either: the command exports
// refuse its name as well, and its own port class still reaches it.
TEST(NonSerialNames, APlugAndPlayControllerIsReachedOnlyThroughItsOwnPortClass) {
  vx::testing::ControllerFixture controller(vx::testing::Attachment::PnP);
  int32_t key = 0;
  EXPECT_EQ(IsControllerOnCommPort(controller.portName().c_str()), 0);
  EXPECT_EQ(CreateWorkingCommPort(controller.portName().c_str(), &key, 0), 0);
  EXPECT_TRUE(controller.firmware().CommandLetters().empty());
  CPnPPort port(controller.portName().c_str());
  port.Connect();
  ASSERT_TRUE(port.IsOpen());
  EXPECT_EQ(port.Probe(), TRUE);
}

}  // namespace
