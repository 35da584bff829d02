// Loading the library with the driver present: the load opens the channel, the
// unload closes it, and the open and close exports report only real changes.
#include "driver_present.h"

namespace {

TEST(DriverPresentLoad, LoadOpensTheChannelAndUnloadClosesIt) {
  PalmlinkTestChannel driver;
  if (!driver.present()) GTEST_SKIP() << "the simulated driver is not loaded";
  const int before = driver.State().openHandles;
  {
    VantrixDll dll;
    ASSERT_TRUE(dll.loaded());
    EXPECT_EQ(dll.Get<StdInt0>("_IsDriverOpen@0")(), 1);
    EXPECT_EQ(driver.State().openHandles, before + 1);

    EXPECT_EQ(dll.Get<StdInt0>("_OpenTouchDriver@0")(), 0);  // already open at load
    EXPECT_EQ(dll.Get<StdInt0>("_IsDriverOpen@0")(), 1);
    EXPECT_EQ(dll.Get<StdInt0>("_CloseTouchDriver@0")(), 1);
    EXPECT_EQ(dll.Get<StdInt0>("_CloseTouchDriver@0")(), 0);
    EXPECT_EQ(dll.Get<StdInt0>("_IsDriverOpen@0")(), 0);
    EXPECT_EQ(driver.State().openHandles, before);
    EXPECT_EQ(dll.Get<StdInt0>("_OpenTouchDriver@0")(), 1);
    EXPECT_EQ(dll.Get<StdInt0>("_OpenTouchDriver@0")(), 0);
    EXPECT_EQ(driver.State().openHandles, before + 1);
  }
  EXPECT_EQ(driver.State().openHandles, before);
}

}  // namespace
