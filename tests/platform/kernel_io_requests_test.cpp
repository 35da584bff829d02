// Requests of one file over its life: an OVERLAPPED record used by one read
// after another, synchronous callers waiting on the same file, and a request a
// device keeps after its handle is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Win32Api.h"
#include "kernel_io_fixture.h"
#include "kernel_test_device.h"

namespace {

using vx::kernel_test::kPending;
using Kind = vx::platform::IoRequest::Kind;

class KernelIoRequests : public vx::kernel_test::KernelIoFixture {
 protected:
  KernelIoRequests() : KernelIoFixture("KernelIoRequests") {}
};

// One record and event for read after read, as a port's reader uses them: each
// read is pending in the record until it ends, and the record then holds its
// own result, not the one before.
TEST_F(KernelIoRequests, OneRecordServesReadAfterRead) {
  struct Ending {
    const char* name;
    enum { Data, Cancel, Error } how;
    std::string data;
    DWORD error;
    DWORD count;
  };
  const std::vector<Ending> endings = {
      {"data", Ending::Data, "abc", ERROR_SUCCESS, 3},
      {"cancelled", Ending::Cancel, "", ERROR_OPERATION_ABORTED, 0},
      {"failed with data", Ending::Error, "z", ERROR_MORE_DATA, 1},
      {"no data", Ending::Data, "", ERROR_SUCCESS, 0},
      {"data again", Ending::Data, "xy", ERROR_SUCCESS, 2},
  };
  OVERLAPPED ov = Overlapped();
  char buffer[4] = {};
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    ASSERT_FALSE(ReadFile(file_, buffer, sizeof buffer, nullptr, &ov));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    EXPECT_EQ(WaitForSingleObject(event_, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD n = 99;
    EXPECT_FALSE(GetOverlappedResult(file_, &ov, &n, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));

    if (ending.how == Ending::Cancel) {
      EXPECT_TRUE(CancelIo(file_));
    } else {
      ASSERT_TRUE(device().CompleteOldest(Kind::Read, ending.data, ending.error));
    }
    EXPECT_EQ(WaitForSingleObject(event_, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(GetOverlappedResult(file_, &ov, &n, FALSE), ending.error == ERROR_SUCCESS ? TRUE : FALSE);
    if (ending.error != ERROR_SUCCESS) {
      EXPECT_EQ(GetLastError(), ending.error);
    }
    EXPECT_EQ(n, ending.count);
    EXPECT_EQ(std::string(buffer, n), ending.data);
    EXPECT_EQ(device().pendingCount(), 0u);
  }
}

// Synchronous callers on one file wait each for its own request: a completion
// returns its caller and leaves the other waiting.
TEST_F(KernelIoRequests, SynchronousCallerReturnsForItsOwnCompletionOnly) {
  constexpr int kCallers = 2;
  std::atomic<int> returned{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&] {
      char out[4];
      DWORD n = 0;
      if (DeviceIoControl(file_, kPending, nullptr, 0, out, sizeof out, &n, nullptr) && n == 1) ++returned;
    });
  }
  ASSERT_TRUE(device().WaitPending(kCallers));
  ASSERT_TRUE(device().CompleteOldest(Kind::Control, "!"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (returned.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(returned.load(), 1);
  // A short real wait: the other caller is still held by its own request.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(returned.load(), 1);
  EXPECT_EQ(device().pendingCount(), 1u);
  ASSERT_TRUE(device().CompleteOldest(Kind::Control, "!"));
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(returned.load(), kCallers);
}

// A device may keep a request past its handle's close and still ask it about
// itself; a cancel routine installed on it then never runs. The record keeps
// the result: as on Win32, GetOverlappedResult reads a completed record without
// looking at the handle, and a pending one needs the handle.
TEST_F(KernelIoRequests, AKeptRequestAndItsRecordAnswerAfterItsHandleCloses) {
  char buffer[4] = {};
  OVERLAPPED ov = Overlapped();
  ASSERT_FALSE(ReadFile(file_, buffer, sizeof buffer, nullptr, &ov));
  vx::platform::IoRequestPtr kept = device().lastRequest();
  ASSERT_NE(kept, nullptr);
  const HANDLE closed = file_;
  ASSERT_TRUE(CloseHandle(file_));
  file_ = INVALID_HANDLE_VALUE;

  EXPECT_TRUE(kept->completed());
  EXPECT_TRUE(kept->cancelled());
  bool ran = false;
  kept->SetCancelRoutine([&ran] { ran = true; });
  EXPECT_FALSE(ran);
  kept->Complete(ERROR_SUCCESS, 2);  // only the first completion counts
  EXPECT_EQ(ov.Internal, static_cast<ULONG_PTR>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(ov.InternalHigh, 0u);

  DWORD n = 7;
  EXPECT_FALSE(GetOverlappedResult(closed, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(n, 0u);
  OVERLAPPED pending{};
  pending.Internal = STATUS_PENDING;
  EXPECT_FALSE(GetOverlappedResult(closed, &pending, &n, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
