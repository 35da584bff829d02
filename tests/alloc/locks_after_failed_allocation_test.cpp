// Working-port exports whose allocations fail inside the library's locked
// regions: the call fails cleanly, keeps nothing open, and leaves no lock held
// for the other threads (the port's reader among them). Only the library's own
// allocations are failed: the platform stand-in's calls are not made to throw,
// as Win32 calls never do.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "Vantrix.h"
#include "support/controller_fixture.h"
#include "support/failing_new.h"

namespace {

using namespace std::chrono_literals;
using vx::testing::AllocationFailed;
using vx::testing::Attachment;
using vx::testing::FailAllocation;

constexpr uint32_t kMessage = WM_USER + 1;
constexpr uint8_t kProbe[] = {0x0A, 0x01, 'A'};

// Runs WORK on another thread: a lock left held would block it for good,
// which ends the test program rather than hanging it.
void OnAnotherThread(const char* what, const std::function<void()>& work) {
  std::promise<void> finished;
  std::future<void> done = finished.get_future();
  std::thread thread([&] {
    work();
    finished.set_value();
  });
  if (done.wait_for(3s) != std::future_status::ready) {
    std::fprintf(stderr, "%s: a lock was left held\n", what);
    std::abort();
  }
  thread.join();
}

void* FakeWindow(int n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + n)); }

class FailedAllocationTest : public vx::testing::ControllerTest {};

TEST_P(FailedAllocationTest, AFailedInsertionKeepsNoPortAndLeavesTheRegistryFree) {
  // The list insertion is the last allocation of a create: count them on a
  // create that succeeds (after one that did the first-use work), then fail
  // that one.
  int32_t key = 0;
  ASSERT_EQ(CreateWorkingCommPort(portName(), &key, 0), 1);
  ASSERT_EQ(CloseWorkingCommPort(key), 1);
  FailAllocation(0);
  const int created = CreateWorkingCommPort(portName(), &key, 0);
  const int allocations = vx::testing::AllocationsCounted();
  ASSERT_EQ(created, 1);
  ASSERT_EQ(CloseWorkingCommPort(key), 1);

  key = -7;
  FailAllocation(allocations);
  const int result = CreateWorkingCommPort(portName(), &key, 0);
  ASSERT_TRUE(AllocationFailed());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(key, -7);
  OnAnotherThread("create", [&] {
    // The device is free again, and so is the registry.
    int32_t again = 0;
    EXPECT_EQ(CreateWorkingCommPort(portName(), &again, 0), 1);
    EXPECT_EQ(CloseWorkingCommPort(again), 1);
  });
}

TEST_P(FailedAllocationTest, AFailedRegistrationLeavesThePortFree) {
  int32_t key = 0;
  ASSERT_EQ(CreateWorkingCommPort(portName(), &key, 0), 1);
  // Each allocation of a registration in turn: the record, then the array's growth.
  int failures = 0;
  for (int nth = 1; nth < 10; ++nth) {
    SCOPED_TRACE(nth);
    FailAllocation(nth);
    const int result = RegisterCommNotification(key, FakeWindow(nth), kMessage, VANTRIX_NOTIFY_REPORT);
    if (!AllocationFailed()) {
      EXPECT_EQ(result, 1);
      break;
    }
    ++failures;
    EXPECT_EQ(result, 0);
    OnAnotherThread("register", [&] {
      EXPECT_EQ(RegisterCommNotification(key, FakeWindow(0), kMessage, VANTRIX_NOTIFY_REPORT), 1);
      EXPECT_EQ(UnRegisterCommNotification(key, FakeWindow(0)), 1);
    });
  }
  EXPECT_GE(failures, 1);
  // The reader takes the port's lock for every report it delivers.
  firmware().Touch(100, 100, 3);
  ASSERT_TRUE(firmware().WaitIdle(2s));
  OnAnotherThread("close", [&] { EXPECT_EQ(CloseWorkingCommPort(key), 1); });
}

INSTANTIATE_TEST_SUITE_P(Attachments, FailedAllocationTest,
                         ::testing::Values(Attachment::Serial, Attachment::Ps2), vx::testing::AttachmentParamName);

// The PS/2 port's write allocates its reply buffer, under the registry's lock.
TEST(FailedAllocation, AFailedPs2WriteLeavesTheRegistryFree) {
  vx::testing::ControllerFixture controller(Attachment::Ps2);
  int32_t key = 0;
  ASSERT_EQ(CreateWorkingCommPort("PS2AUX", &key, 0), 1);
  FailAllocation(1);
  const int result = WriteWorkingCommPort(key, kProbe, sizeof kProbe);
  ASSERT_TRUE(AllocationFailed());
  EXPECT_EQ(result, 0);
  OnAnotherThread("write", [&] { EXPECT_EQ(WriteWorkingCommPort(key, kProbe, sizeof kProbe), 1); });
  OnAnotherThread("close", [&] { EXPECT_EQ(CloseWorkingCommPort(key), 1); });
}

}  // namespace
