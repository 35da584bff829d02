// The library as a calling program loads it: the driver channel opens at load
// when the driver is there, the load succeeds when it is not, and unloading
// closes the channel.
#include <gtest/gtest.h>

#include "loaded_library.h"
#include "support/driver_channel_checks.h"
#include "testbed/driver/palmlink_driver.h"

namespace {

using vx::testbed::ScopedPalmlinkDriver;
namespace code = vx::testbed::palmlink;

class LoadUnload : public ::testing::TestWithParam<Loader> {};

TEST_P(LoadUnload, WithoutTheDriverTheLoadSucceedsWithTheChannelClosed) {
  LoadedLibrary library(VANTRIX_SO, GetParam());
  ASSERT_TRUE(library.loaded());
  auto isOpen = library.Get<IntNoArgs>("IsDriverOpen", "_IsDriverOpen@0");
  auto open = library.Get<IntNoArgs>("OpenTouchDriver", "_OpenTouchDriver@0");
  auto getRotation = library.Get<IntU32Ptr>("GetTouchRotation");
  auto setRotation = library.Get<IntU32>("SetTouchRotation");
  ASSERT_TRUE(isOpen && open && getRotation && setRotation);
  vx::testing::ExpectClosedChannel(isOpen, getRotation, setRotation);

  // Once the driver is there, the calling program can open the channel itself,
  // and the unload closes it.
  ScopedPalmlinkDriver driver;
  ASSERT_TRUE(driver.installed());
  EXPECT_EQ(open(), 1);
  EXPECT_EQ(isOpen(), 1);
  EXPECT_EQ(driver->openHandles(), 1);
  library.Unload();
  EXPECT_FALSE(library.stillMapped());
  EXPECT_EQ(driver->openHandles(), 0);
}

TEST_P(LoadUnload, WithTheDriverTheLoadOpensTheChannelAndTheUnloadClosesIt) {
  ScopedPalmlinkDriver driver;
  ASSERT_TRUE(driver.installed());
  LoadedLibrary library(VANTRIX_SO, GetParam());
  ASSERT_TRUE(library.loaded());
  EXPECT_EQ(driver->openCount(), 1);
  EXPECT_EQ(driver->openHandles(), 1);
  vx::testing::ExpectControlDeviceOpening(driver->lastOpen());
  EXPECT_TRUE(driver->Log().empty());  // the load sends no request

  auto isOpen = library.Get<IntNoArgs>("IsDriverOpen", "_IsDriverOpen@0");
  auto open = library.Get<IntNoArgs>("OpenTouchDriver", "_OpenTouchDriver@0");
  auto setRotation = library.Get<IntU32>("SetTouchRotation");
  ASSERT_TRUE(isOpen && open && setRotation);
  EXPECT_EQ(open(), 0);  // already opened by the load
  EXPECT_EQ(isOpen(), 1);
  EXPECT_EQ(setRotation(7), 1);
  EXPECT_EQ(driver->rotation(), 7u);
  ASSERT_EQ(driver->Log().size(), 1u);
  EXPECT_EQ(driver->Log()[0].code, code::kSetTouchRotation);

  library.Unload();
  EXPECT_FALSE(library.stillMapped());
  EXPECT_EQ(driver->openHandles(), 0);
  EXPECT_EQ(driver->openCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Loaders, LoadUnload, ::testing::Values(Loader::kDlopen, Loader::kLoadLibrary),
                         [](const ::testing::TestParamInfo<Loader>& info) {
                           return std::string(info.param == Loader::kDlopen ? "Dlopen" : "LoadLibraryA");
                         });

// The decorated Windows names and the plain names reach the same functions.
TEST(LoadUnload, DecoratedAndPlainNamesResolveAlike) {
  LoadedLibrary library(VANTRIX_SO, Loader::kLoadLibrary);
  ASSERT_TRUE(library.loaded());
  const char* pairs[][2] = {{"_OpenTouchDriver@0", "OpenTouchDriver"},
                            {"_GetConnectedCommPort@12", "GetConnectedCommPort"},
                            {"_GetSoundInfo@4", "GetSoundInfo"}};
  for (auto& pair : pairs) {
    SCOPED_TRACE(pair[0]);
    void* decorated = library.Get<void*>(pair[0]);
    EXPECT_NE(decorated, nullptr);
    EXPECT_EQ(decorated, library.Get<void*>(pair[1]));
  }
}

}  // namespace
