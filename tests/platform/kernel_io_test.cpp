// Synchronous and overlapped I/O on device handles.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Win32Api.h"
#include "kernel_io_fixture.h"
#include "kernel_test_device.h"
#include "platform/kernel_stats.h"

namespace {

using vx::kernel_test::kEchoAtOnce;
using vx::kernel_test::kFailAtOnce;
using vx::kernel_test::kPending;
using vx::kernel_test::kReportInput;
using vx::kernel_test::RegisteredDevice;
using Kind = vx::platform::IoRequest::Kind;

class KernelIo : public vx::kernel_test::KernelIoFixture {
 protected:
  KernelIo() : KernelIoFixture("KernelIoTest") {}
};

TEST_F(KernelIo, SynchronousControlEchoesAndReportsBytes) {
  char in[4] = {'a', 'b', 'c', 'd'};
  char out[8] = {};
  // A value no reply here produces, so an untouched count can be told from a written one.
  DWORD n = 77;
  ASSERT_TRUE(DeviceIoControl(file_, kEchoAtOnce, in, sizeof in, out, sizeof out, &n, nullptr));
  // The count is the 4 bytes echoed, not the 8 the buffer could hold.
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::memcmp(out, in, 4), 0);
  EXPECT_FALSE(device().lastRequest()->overlapped());

  // A failed request leaves the byte count alone and sets the last error.
  n = 77;
  SetLastError(0);
  EXPECT_FALSE(DeviceIoControl(file_, kFailAtOnce, nullptr, 0, nullptr, 0, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  EXPECT_EQ(n, 77u);
}

TEST_F(KernelIo, ByteCountsAreCappedByTheBufferTheyDescribe) {
  // A control without a reply buffer moves no byte back: a driver may report
  // any count (a set request that reports the record's size), and the caller
  // sees it as the driver gave it.
  DWORD reported = 300;
  DWORD n = 0;
  ASSERT_TRUE(DeviceIoControl(file_, kReportInput, &reported, sizeof reported, nullptr, 0, &n, nullptr));
  EXPECT_EQ(n, 300u);

  // With a reply buffer the count says how much of it was filled: never more
  // than it holds, whatever the driver claims.
  for (DWORD claim : {5u, 4096u, 0xFFFFFFFFu}) {
    // The claims run from one byte too many up to the largest DWORD, and each one must come back
    // as 4.
    SCOPED_TRACE(claim);
    reported = claim;
    char reply[4] = {};
    n = 0;
    ASSERT_TRUE(DeviceIoControl(file_, kReportInput, &reported, sizeof reported, reply, sizeof reply, &n, nullptr));
    EXPECT_EQ(n, 4u);
  }

  // A read never reports more than its buffer holds.
  char buffer[4] = {};
  OVERLAPPED ov = Overlapped();
  ASSERT_FALSE(ReadFile(file_, buffer, sizeof buffer, nullptr, &ov));
  // Claims 50 bytes for a 4-byte buffer.
  device().CompleteOldestReporting(Kind::Read, 50);
  EXPECT_TRUE(GetOverlappedResult(file_, &ov, &n, TRUE));
  EXPECT_EQ(n, 4u);
}

TEST_F(KernelIo, SynchronousCallWaitsForALaterCompletion) {
  std::thread completer([&] {
    // Completing before the request is queued would find nothing and leave the caller waiting for
    // good.
    ASSERT_TRUE(device().WaitPending(1));
    // A sleep: the caller is held in its synchronous call when the request completes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device().CompleteOldest(Kind::Control, "xyz");
  });
  char out[8] = {};
  DWORD n = 0;
  // No OVERLAPPED is passed, so the call returns only after the completer thread has finished the
  // request, although the handle was opened for overlapped use.
  EXPECT_TRUE(DeviceIoControl(file_, kPending, nullptr, 0, out, sizeof out, &n, nullptr));
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::string(out, 3), "xyz");
  completer.join();
}

TEST_F(KernelIo, OverlappedCompletedAtOnceSucceedsAndStillFillsTheRecord) {
  char in[2] = {'h', 'i'};
  char out[2] = {};
  DWORD n = 0;
  OVERLAPPED ov = Overlapped();
  ASSERT_TRUE(DeviceIoControl(file_, kEchoAtOnce, in, 2, out, 2, &n, &ov));
  EXPECT_EQ(n, 2u);
  // The record is filled even though the call itself returned TRUE, so code that looks only at the
  // record or waits on the event works too.
  EXPECT_EQ(ov.Internal, 0u);
  EXPECT_EQ(ov.InternalHigh, 2u);
  EXPECT_EQ(WaitForSingleObject(event_, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(device().lastRequest()->overlapped());

  // A fresh record, so the status checked below cannot come from the call before.
  ov = Overlapped();
  EXPECT_FALSE(DeviceIoControl(file_, kFailAtOnce, nullptr, 0, nullptr, 0, &n, &ov));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  // Internal holds the Win32 error code itself, the same value GetLastError gives.
  EXPECT_EQ(ov.Internal, static_cast<ULONG_PTR>(ERROR_GEN_FAILURE));
}

TEST_F(KernelIo, OverlappedPendingCompletesIntoTheRecordAndSignalsTheEvent) {
  SetEvent(event_);  // a stale signal is cleared by the call
  char out[16] = {};
  OVERLAPPED ov = Overlapped();
  EXPECT_FALSE(ReadFile(file_, out, sizeof out, nullptr, &ov));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  // The pending status stays in the record until completion replaces it.
  EXPECT_EQ(ov.Internal, static_cast<ULONG_PTR>(STATUS_PENDING));
  EXPECT_EQ(ov.InternalHigh, 0u);
  EXPECT_EQ(WaitForSingleObject(event_, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  DWORD n = 99;
  // FALSE means do not wait: an unfinished request is reported as incomplete.
  EXPECT_FALSE(GetOverlappedResult(file_, &ov, &n, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));

  std::thread completer([&] { device().CompleteOldest(Kind::Read, "hello"); });
  // The completion writes the record before it signals, so the fields can be read as soon as this
  // wait succeeds. The 2 s limit turns a lost signal into a failure instead of a hang.
  EXPECT_EQ(WaitForSingleObject(event_, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
  completer.join();
  EXPECT_EQ(ov.Internal, 0u);
  EXPECT_EQ(ov.InternalHigh, 5u);
  EXPECT_TRUE(GetOverlappedResult(file_, &ov, &n, FALSE));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::string(out, 5), "hello");
}

TEST_F(KernelIo, GetOverlappedResultWaitsOnTheRequestWithoutAnEvent) {
  char out[4] = {};
  OVERLAPPED ov{};  // no event
  ASSERT_FALSE(ReadFile(file_, out, sizeof out, nullptr, &ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  std::thread completer([&] {
    // A sleep: the caller is held in its wait when the request completes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Ends the read with an error and data together.
    device().CompleteOldest(Kind::Read, "ab", ERROR_MORE_DATA);
  });
  DWORD n = 0;
  // With no event in the record, the wait has to follow the request itself.
  EXPECT_FALSE(GetOverlappedResult(file_, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  // A failed result still delivers the count: two bytes arrived along with ERROR_MORE_DATA.
  EXPECT_EQ(n, 2u);
  completer.join();
}

TEST_F(KernelIo, CancelIoAbortsPendingRequestsWithoutWaiting) {
  char out[4] = {};
  OVERLAPPED read = Overlapped();
  // Has no event, so both ways of waiting for an aborted request are covered.
  OVERLAPPED control{};
  ASSERT_FALSE(ReadFile(file_, out, sizeof out, nullptr, &read));
  // The count pointer may be null here because the result is collected through the record.
  ASSERT_FALSE(DeviceIoControl(file_, kPending, nullptr, 0, nullptr, 0, nullptr, &control));
  ASSERT_EQ(device().pendingCount(), 2u);

  EXPECT_TRUE(CancelIo(file_));
  DWORD n = 5;
  for (OVERLAPPED* ov : {&read, &control}) {
    // Asks to wait, yet returns, since the cancel has already ended both requests.
    EXPECT_FALSE(GetOverlappedResult(file_, ov, &n, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    // Unlike a failed synchronous call, this one overwrites the count: 5 becomes 0.
    EXPECT_EQ(n, 0u);
  }
  EXPECT_EQ(WaitForSingleObject(event_, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(device().pendingCount(), 0u);
}

// Win32 cancels only the calling thread's requests: a read another thread
// issued stays outstanding.
TEST_F(KernelIo, CancelIoLeavesOtherThreadsRequestsAlone) {
  char out[4] = {};
  OVERLAPPED read = Overlapped();
  std::thread reader([&] { ASSERT_FALSE(ReadFile(file_, out, sizeof out, nullptr, &read)); });
  // The issuing thread has ended by now, and its read is still pending.
  reader.join();
  ASSERT_EQ(device().pendingCount(), 1u);
  EXPECT_TRUE(CancelIo(file_));
  DWORD n = 0;
  EXPECT_FALSE(GetOverlappedResult(file_, &read, &n, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
  EXPECT_EQ(device().pendingCount(), 1u);
  // Closing the handle cancels it, while its record is still alive.
  ASSERT_TRUE(CloseHandle(file_));
  file_ = INVALID_HANDLE_VALUE;
  // Read straight after CloseHandle: the abort has reached the record by the time the close
  // returns.
  EXPECT_EQ(read.Internal, static_cast<ULONG_PTR>(ERROR_OPERATION_ABORTED));
}

TEST_F(KernelIo, ReadStaysOutstandingWhileWritesProceed) {
  char in[8] = {};
  OVERLAPPED read = Overlapped();
  ASSERT_FALSE(ReadFile(file_, in, sizeof in, nullptr, &read));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));

  // A separate event, so that a finished write cannot be mistaken for the read completing.
  HANDLE writeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  OVERLAPPED write{};
  write.hEvent = writeEvent;
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(file_, "ping", 4, &n, &write));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(WaitForSingleObject(writeEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  // A synchronous write on the same handle also gets through while the read is pending.
  EXPECT_TRUE(WriteFile(file_, "pong", 4, &n, nullptr));
  EXPECT_EQ(device().written(), "pingpong");

  // Neither write has signalled the read's event.
  EXPECT_EQ(WaitForSingleObject(event_, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  device().CompleteOldest(Kind::Read, "reply");
  EXPECT_TRUE(GetOverlappedResult(file_, &read, &n, TRUE));
  EXPECT_EQ(n, 5u);
  CloseHandle(writeEvent);
}

TEST_F(KernelIo, ControlsFromSeveralThreadsAreOutstandingAtOnce) {
  constexpr int kThreads = 4;
  std::vector<std::thread> callers;
  std::atomic<int> succeeded{0};
  for (int i = 0; i < kThreads; ++i) {
    callers.emplace_back([&] {
      char out[4];
      DWORD n = 0;
      // Each completion carries the one byte "!", so success with any other count is not tallied.
      if (DeviceIoControl(file_, kPending, nullptr, 0, out, sizeof out, &n, nullptr) && n == 1) ++succeeded;
    });
  }
  // Nothing is completed until four controls are queued together; if calls on one handle were run
  // one after another, this number would never be reached.
  ASSERT_TRUE(device().WaitPending(kThreads));
  for (int i = 0; i < kThreads; ++i) device().CompleteOldest(Kind::Control, "!");
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(succeeded.load(), kThreads);
}

TEST_F(KernelIo, CloseCancelsOutstandingRequestsBeforeTheDeviceCloses) {
  // The counter covers the whole kernel layer, so the test compares against its starting value.
  const size_t before = vx::platform::GetKernelStats().outstandingRequests;
  char out[4] = {};
  OVERLAPPED ov = Overlapped();
  ASSERT_FALSE(ReadFile(file_, out, sizeof out, nullptr, &ov));
  EXPECT_EQ(vx::platform::GetKernelStats().outstandingRequests, before + 1);
  ASSERT_TRUE(CloseHandle(file_));
  file_ = INVALID_HANDLE_VALUE;
  EXPECT_EQ(device().closes(), 1);
  // The device saw the read end before its own close, so it is not left holding a request whose
  // file is gone.
  EXPECT_EQ(device().uncompletedAtClose(), 0);
  EXPECT_EQ(ov.Internal, static_cast<ULONG_PTR>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(WaitForSingleObject(event_, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(vx::platform::GetKernelStats().outstandingRequests, before);
}

TEST_F(KernelIo, OverlappedWithAClosedEventIsRefusedBeforeTheDevice) {
  HANDLE gone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(gone);
  // An OVERLAPPED whose event is not an event handle is refused before the device sees it.
  OVERLAPPED ov{};
  ov.hEvent = gone;
  EXPECT_FALSE(DeviceIoControl(file_, kPending, nullptr, 0, nullptr, 0, nullptr, &ov));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Nothing was queued, so no later completion can write into this record.
  EXPECT_EQ(device().pendingCount(), 0u);
}

}  // namespace

namespace {

// Many overlapped reads, completed from one thread while the handle is closed
// from another: each one ends exactly once, completed or aborted, and nothing
// is left outstanding when the device closes.
TEST(KernelIoRace, CloseRacingCompletionsEndsEveryRequestOnce) {
  constexpr int kReads = 64;
  RegisteredDevice registration("KernelIoRace");
  ASSERT_TRUE(registration.registered());
  const size_t before = vx::platform::GetKernelStats().outstandingRequests;
  HANDLE file = CreateFileA(registration.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);

  struct Read {
    OVERLAPPED ov{};
    char buffer[4] = {};
  };
  // Sized once and never grown: a reallocation would move records and buffers that pending reads
  // still point to.
  std::vector<Read> reads(kReads);
  std::vector<HANDLE> events(kReads);
  for (int i = 0; i < kReads; ++i) {
    events[i] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    reads[i].ov.hEvent = events[i];
    ASSERT_FALSE(ReadFile(file, reads[i].buffer, sizeof reads[i].buffer, nullptr, &reads[i].ov));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  }
  std::thread completer([&] {
    // CompleteOldest returns false when no read is left, whether this thread finished them or the
    // close aborted them, and that ends the loop.
    while (registration.device().CompleteOldest(Kind::Read, "ok")) {
    }
  });
  // Runs against the completer on purpose: whichever side gets to a read first decides how it
  // ends.
  EXPECT_TRUE(CloseHandle(file));
  completer.join();

  for (int i = 0; i < kReads; ++i) {
    // A zero timeout is enough, as the close and the completer are both done and no read may still
    // be pending.
    EXPECT_EQ(WaitForSingleObject(events[i], 0), static_cast<DWORD>(WAIT_OBJECT_0)) << i;
    const ULONG_PTR status = reads[i].ov.Internal;
    EXPECT_TRUE(status == ERROR_SUCCESS || status == ERROR_OPERATION_ABORTED) << i << ": " << status;
    // The count has to match the way the read ended: 2 for a delivered "ok", 0 for an abort. A mix
    // would mean that both sides wrote the record.
    EXPECT_EQ(reads[i].ov.InternalHigh, status == ERROR_SUCCESS ? 2u : 0u) << i;
    CloseHandle(events[i]);
  }
  EXPECT_EQ(registration.device().closes(), 1);
  EXPECT_EQ(registration.device().uncompletedAtClose(), 0);
  // A read ended twice or not at all would leave this counter off its starting value.
  EXPECT_EQ(vx::platform::GetKernelStats().outstandingRequests, before);
}

}  // namespace
