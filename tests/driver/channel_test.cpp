// Opening and closing the driver channel, and the simplest requests on it.
#include "driver_test_support.h"
#include "support/driver_channel_checks.h"
#include "win32/api.h"

namespace {

using vx::driver_test::DriverTest;
using vx::testbed::ScopedPalmlinkDriver;

TEST(DriverChannel, OpensOnlyWhenTheDriverIsThereAndOnlyOnce) {
  CloseTouchDriver();
  EXPECT_EQ(OpenTouchDriver(), 0);  // no driver registered
  vx::testing::ExpectClosedChannel(IsDriverOpen, GetTouchRotation, SetTouchRotation);

  ScopedPalmlinkDriver driver;
  ASSERT_TRUE(driver.installed());
  EXPECT_EQ(OpenTouchDriver(), 1);
  EXPECT_EQ(OpenTouchDriver(), 0);  // already open: stays open
  EXPECT_EQ(IsDriverOpen(), 1);
  EXPECT_EQ(driver->openCount(), 1);
  EXPECT_EQ(CloseTouchDriver(), 1);
  EXPECT_EQ(CloseTouchDriver(), 0);
  EXPECT_EQ(IsDriverOpen(), 0);
  EXPECT_EQ(driver->openHandles(), 0);
  EXPECT_EQ(OpenTouchDriver(), 1);
  EXPECT_EQ(CloseTouchDriver(), 1);
  EXPECT_TRUE(driver->Log().empty());  // opening and closing send no request
}

TEST_F(DriverTest, OpensTheControlDeviceExclusivelyForOverlappedIo) {
  vx::testing::ExpectControlDeviceOpening(driver->lastOpen());
  // No sharing: nobody else gets the device while the library holds it.
  HANDLE second = CreateFileA("\\\\.\\Palmlink", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
}

TEST_F(DriverTest, RotationPassesThroughUnchanged) {
  for (uint32_t value : {0u, 3u, 7u, 0xFFFFFFFFu}) {
    EXPECT_EQ(SetTouchRotation(value), 1);
    EXPECT_EQ(driver->rotation(), value);
    uint32_t read = 12345;
    EXPECT_EQ(GetTouchRotation(&read), 1);
    EXPECT_EQ(read, value);
  }
}

}  // namespace
