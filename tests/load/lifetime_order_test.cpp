// The order in which the library's static objects come and go, and where the
// driver channel opens and closes between them, seen through the traced build
// of the library, which reports each step to this program.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "loaded_library.h"
#include "support/controller_fixture.h"
#include "testbed/driver/palmlink_driver.h"

namespace {

std::mutex g_traceMutex;
std::vector<std::string> g_trace;

void ClearTrace() {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  g_trace.clear();
}

std::vector<std::string> Trace() {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  return g_trace;
}

const std::vector<std::string> kLoadSteps = {"module state constructed", "message table constructed",
                                             "registry constructed", "app constructed", "process attach"};
const std::vector<std::string> kUnloadSteps = {"process detach", "app destroyed", "registry destroyed",
                                               "message table destroyed", "module state destroyed"};

std::vector<std::string> With(std::vector<std::string> steps, size_t at, const char* step) {
  steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(at), step);
  return steps;
}

}  // namespace

// Called by the traced library at each step.
extern "C" __attribute__((visibility("default"))) void VantrixLifetimeTrace(const char* event) {
  std::lock_guard<std::mutex> lock(g_traceMutex);
  g_trace.emplace_back(event);
}

namespace {

TEST(LifetimeOrder, TheChannelOpensAfterEveryStaticObjectAndClosesBeforeAnyGoes) {
  vx::testbed::ScopedPalmlinkDriver driver;
  ASSERT_TRUE(driver.installed());
  ClearTrace();
  LoadedLibrary library(VANTRIX_TRACED_SO, Loader::kDlopen);
  ASSERT_TRUE(library.loaded());
  EXPECT_EQ(Trace(), With(kLoadSteps, kLoadSteps.size(), "channel opened"));
  EXPECT_EQ(driver->openHandles(), 1);

  ClearTrace();
  library.Unload();
  ASSERT_FALSE(library.stillMapped());
  EXPECT_EQ(Trace(), With(kUnloadSteps, 1, "channel closed"));
  EXPECT_EQ(driver->openHandles(), 0);
}

TEST(LifetimeOrder, WithoutTheDriverTheSameStepsRunWithoutTheChannel) {
  ClearTrace();
  LoadedLibrary library(VANTRIX_TRACED_SO, Loader::kLoadLibrary);
  ASSERT_TRUE(library.loaded());
  EXPECT_EQ(Trace(), kLoadSteps);
  ClearTrace();
  library.Unload();
  ASSERT_FALSE(library.stillMapped());
  EXPECT_EQ(Trace(), kUnloadSteps);
}

// A working port left open by the calling program is closed by the unload,
// after the channel, when the registry goes.
TEST(LifetimeOrder, UnloadClosesAWorkingPortLeftOpen) {
  vx::testbed::ScopedPalmlinkDriver driver;
  ASSERT_TRUE(driver.installed());
  vx::testing::ControllerFixture controller(vx::testing::Attachment::Serial);
  const std::string path = "\\\\.\\" + controller.portName();
  auto openPort = [&path] {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                       nullptr);
  };

  LoadedLibrary library(VANTRIX_TRACED_SO, Loader::kDlopen);
  ASSERT_TRUE(library.loaded());
  using CreateWorkingPort = int (*)(const char*, int32_t*, int32_t);
  auto create = library.Get<CreateWorkingPort>("CreateWorkingCommPort");
  ASSERT_NE(create, nullptr);
  int32_t key = 0;
  ASSERT_EQ(create(controller.portName().c_str(), &key, 1), 1);
  EXPECT_EQ(openPort(), INVALID_HANDLE_VALUE);  // the library holds it

  ClearTrace();
  library.Unload();
  ASSERT_FALSE(library.stillMapped());
  EXPECT_EQ(Trace(), With(kUnloadSteps, 1, "channel closed"));
  HANDLE port = openPort();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  CloseHandle(port);
}

}  // namespace
