// SerialDevice: read time-outs, queueing, cancellation, line settings.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Win32Api.h"
#include "platform/devices.h"
#include "platform/serial_fakes.h"
#include "support/timing.h"
#include "support/wait_until.h"

namespace vx::testing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The cast drops fractions, so 502.9 ms counts as 502 and fails a lower bound of 503.
long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - since).count());
}

// Gives each test a freshly opened device. A test may close it itself, as one case of ReadAbort
// does, so Close must also tolerate a device that is already closed.
class SerialDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(device.Open({"COM1", GENERIC_READ | GENERIC_WRITE, 0, 0}), ERROR_SUCCESS); }
  void TearDown() override { device.Close(); }
  // Sets the three read time-outs and leaves both write time-outs at 0. A failed ASSERT leaves
  // only this helper, but the test is still marked as failed.
  void SetTimeouts(DWORD interval, DWORD multiplier, DWORD constant) {
    COMMTIMEOUTS t{interval, multiplier, constant, 0, 0};
    ASSERT_EQ(device.SetCommTimeouts(t), ERROR_SUCCESS);
  }
  ScriptedSerialDevice device;
};

// ---- read time-outs -------------------------------------------------------------

struct Arrival {
  // Counted from the start of the read, not from the previous arrival.
  int atMs;
  std::string bytes;
};

// One read with its line traffic and the result it must give. The total time-out is multiplier
// times count plus constant, so {1, 1, 500} with a count of 3 ends a silent read after 1 * 3 + 500
// = 503 ms. The interval runs from the last byte received: with 100 ms and a byte at 300 ms, the
// read ends at 400 ms.
struct TimeoutCase {
  const char* name;
  COMMTIMEOUTS timeouts;
  DWORD count;
  std::string buffered;           // in the receive buffer before the read
  std::vector<Arrival> arrivals;  // bytes the line delivers after the read starts
  std::string expected;
  // Both bounds are inclusive and are compared with whole milliseconds since just before the read
  // was submitted.
  long minMs, maxMs;  // when the read must complete
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

class ReadTimeoutRules : public SerialDeviceTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(ReadTimeoutRules, CompletesWithTheRightBytesAtTheRightTime) {
  const TimeoutCase& c = GetParam();
  ASSERT_EQ(device.SetCommTimeouts(c.timeouts), ERROR_SUCCESS);
  device.Feed(c.buffered);
  auto read = FakeRequest::Read(c.count);
  // Taken before Submit, so the measured time can only be longer than the device's own and the
  // lower bounds hold.
  const auto start = Clock::now();
  device.Submit(read);
  std::thread line([&] {
    for (const Arrival& a : c.arrivals) {
      // Sleeps until absolute times, so delays in one arrival do not add up over the next. An
      // arrival may also come after the read has ended, as in the case with a buffered "x" and
      // "yz" at 100 ms.
      std::this_thread::sleep_until(start + milliseconds(a.atMs));
      device.Feed(a.bytes);
    }
  });
  // Waits a second beyond the limit, so a read that is merely late fails on its elapsed time and
  // one that hangs fails as not completed.
  const bool completed = read->WaitFor(milliseconds(c.maxMs + 1000));
  const long elapsed = ElapsedMs(start);
  // Must come before the ASSERT below: returning from the test with a joinable std::thread would
  // terminate the program.
  line.join();
  ASSERT_TRUE(completed);
  EXPECT_EQ(read->error(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(read->data(), c.expected);
  EXPECT_GE(elapsed, c.minMs);
  EXPECT_LE(elapsed, c.maxMs);
}

// Bounds are generous above (scheduling) and exact below (a time-out never fires early).
INSTANTIATE_TEST_SUITE_P(
    Table, ReadTimeoutRules,
    ::testing::Values(
        TimeoutCase{"SilentLineEndsAfterMultiplierTimesCountPlusConstant", {1, 1, 500, 0, 0}, 3, "", {}, "", 503, 900},
        TimeoutCase{"GapAfterFirstBytesEndsReadEarly", {1, 1, 500, 0, 0}, 3, "", {{50, "ab"}}, "ab", 50, 300},
        TimeoutCase{"BufferedByteStartsTheInterval", {1, 1, 500, 0, 0}, 3, "x", {{100, "yz"}}, "x", 0, 90},
        TimeoutCase{"AllBytesEndReadBeforeTheTotal", {0, 1, 500, 0, 0}, 3, "x", {{30, "yz"}}, "xyz", 30, 300},
        TimeoutCase{"AllZeroWaitsForEveryByte", {0, 0, 0, 0, 0}, 3, "", {{50, "a"}, {250, "bc"}}, "abc", 250, 600},
        TimeoutCase{"AllZeroTakesNoMoreThanAsked", {0, 0, 0, 0, 0}, 2, "abcd", {}, "ab", 0, 200},
        TimeoutCase{"MaxIntervalReturnsAtOnceWithWhatIsThere", {MAXDWORD, 0, 0, 0, 0}, 5, "ab", {}, "ab", 0, 200},
        TimeoutCase{"MaxIntervalOnEmptyBufferReturnsNothingAtOnce", {MAXDWORD, 0, 0, 0, 0}, 5, "", {}, "", 0, 200},
        TimeoutCase{"WaitForAnyReturnsWithFirstArrival", {MAXDWORD, MAXDWORD, 400, 0, 0}, 5, "", {{60, "a"}}, "a", 60, 300},
        TimeoutCase{"WaitForAnyReturnsBufferedAtOnce", {MAXDWORD, MAXDWORD, 400, 0, 0}, 5, "ab", {}, "ab", 0, 200},
        TimeoutCase{"WaitForAnyTimesOutAfterConstant", {MAXDWORD, MAXDWORD, 300, 0, 0}, 5, "", {}, "", 300, 700},
        TimeoutCase{"IntervalOnlyWaitsForTheFirstByte", {100, 0, 0, 0, 0}, 4, "", {{300, "a"}}, "a", 400, 800},
        TimeoutCase{"IntervalRestartsWithEveryByte", {150, 0, 0, 0, 0}, 4, "", {{50, "a"}, {150, "b"}}, "ab", 300, 650},
        TimeoutCase{"TotalOnlyIgnoresGaps", {0, 0, 300, 0, 0}, 4, "", {{50, "a"}, {200, "b"}}, "ab", 300, 700},
        TimeoutCase{"MultiplierScalesWithCount", {0, 20, 100, 0, 0}, 10, "", {}, "", 300, 700}),
    [](const ::testing::TestParamInfo<TimeoutCase>& info) { return std::string(info.param.name); });

TEST_F(SerialDeviceTest, TimeoutsAreTakenWhenTheReadStarts) {
  // The total for one byte is 0 * 1 + 200 = 200 ms, so the read is still running at 100 ms and
  // ends well within the second wait.
  SetTimeouts(0, 0, 200);
  auto read = FakeRequest::Read(1);
  device.Submit(read);
  // These values make a read return at once with what is buffered. Applied to the running read,
  // they would end it within the next 100 ms.
  SetTimeouts(MAXDWORD, 0, 0);  // a later change leaves the running read alone
  EXPECT_FALSE(read->WaitFor(milliseconds(100)));
  ASSERT_TRUE(read->WaitFor(milliseconds(1000)));
  EXPECT_EQ(read->bytes(), 0u);
}

// No time-outs are set, so each read waits for its full count. Of "abcde" the first takes "abc"
// and the second holds "de", one call to Feed thus serving two reads. "fg" then completes the
// second as "defg".
TEST_F(SerialDeviceTest, QueuedReadsAreServedInOrderAndLoseNothing) {
  auto first = FakeRequest::Read(3);
  auto second = FakeRequest::Read(4);
  device.Submit(first);
  device.Submit(second);
  device.Feed("abcde");
  ASSERT_TRUE(first->WaitFor(milliseconds(1000)));
  EXPECT_EQ(first->data(), "abc");
  EXPECT_FALSE(second->WaitFor(milliseconds(50)));
  device.Feed("fg");
  ASSERT_TRUE(second->WaitFor(milliseconds(1000)));
  EXPECT_EQ(second->data(), "defg");
}

// More reads than a serve usually ends, ended at once by one feed and by one purge.
TEST_F(SerialDeviceTest, ManyReadsEndedTogetherCompleteEachWithItsOwnResult) {
  constexpr int kReads = 9;
  std::vector<std::shared_ptr<FakeRequest>> fed, purged;
  for (int i = 0; i < kReads; ++i) device.Submit(fed.emplace_back(FakeRequest::Read(1)));
  for (int i = 0; i < kReads; ++i) device.Submit(purged.emplace_back(FakeRequest::Read(1)));
  const std::string bytes = "abcdefghi";
  device.Feed(bytes);  // completes the first nine on this thread
  for (int i = 0; i < kReads; ++i) {
    ASSERT_TRUE(fed[i]->completed()) << i;
    EXPECT_EQ(fed[i]->error(), static_cast<DWORD>(ERROR_SUCCESS)) << i;
    EXPECT_EQ(fed[i]->data(), bytes.substr(i, 1)) << i;
    EXPECT_FALSE(purged[i]->completed()) << i;
  }
  EXPECT_EQ(device.PurgeComm(PURGE_RXABORT), ERROR_SUCCESS);
  for (int i = 0; i < kReads; ++i) {
    ASSERT_TRUE(purged[i]->completed()) << i;
    EXPECT_EQ(purged[i]->error(), static_cast<DWORD>(ERROR_OPERATION_ABORTED)) << i;
    EXPECT_EQ(purged[i]->bytes(), 0u) << i;
  }
}

TEST_F(SerialDeviceTest, QueuedReadTimesFromWhenItStarts) {
  constexpr long kTotalMs = 300;
  SetTimeouts(0, 0, kTotalMs);
  auto first = FakeRequest::Read(1);
  auto second = FakeRequest::Read(1);
  const auto start = Clock::now();
  device.Submit(first);
  device.Submit(second);
  ASSERT_TRUE(second->WaitFor(milliseconds(2000)));
  EXPECT_TRUE(first->completed());
  // Both reads were submitted together. Timed from submission, the second would also end at about
  // 300 ms; timed from its own start, it cannot end before 600 ms.
  EXPECT_GE(ElapsedMs(start), 2 * kTotalMs);  // the second read's time-out starts as the first's ends
}

// A deadline passed before a late watcher (here: none) looked ends the read at
// that deadline: the bytes that come after it belong to the next read.
TEST(SerialDeviceLateWatcher, BytesAfterAPassedDeadlineGoToTheNextRead) {
  // In every row the first read's deadline passes with only the early bytes received, and the late
  // bytes arrive after that.
  struct Case {
    const char* name;
    COMMTIMEOUTS timeouts;
    std::string early, late, expectedFirst;
  };
  const Case table[] = {
      {"interval", {1, 1, 500, 0, 0}, "a", "bc", "a"},
      {"total", {0, 0, 20, 0, 0}, "", "bc", ""},
      {"total after a byte", {0, 0, 20, 0, 0}, "a", "bc", "a"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // In this mode no deadline fires by itself, as the check after the sleep shows, so the test
    // decides when the device next looks at the clock.
    ScriptedSerialDevice device(platform::SerialDevice::Deadlines::Subclass);
    ASSERT_EQ(device.Open({"COM1", GENERIC_READ | GENERIC_WRITE, 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(device.SetCommTimeouts(c.timeouts), ERROR_SUCCESS);
    auto first = FakeRequest::Read(3);
    auto second = FakeRequest::Read(3);
    device.Submit(first);
    device.Submit(second);
    device.Feed(c.early);
    std::this_thread::sleep_for(milliseconds(40));  // past every deadline of the first read
    EXPECT_FALSE(first->completed());               // nobody watched the clock
    // Taken by the second read when it starts: it waits for all its bytes.
    ASSERT_EQ(device.SetCommTimeouts({0, 0, 0, 0, 0}), ERROR_SUCCESS);
    // By the time Feed returns, the first read must have ended with the early bytes alone and "bc"
    // must have gone to the second. There is no wait before the checks, so this has to happen
    // within the calls made here.
    device.Feed(c.late);
    ASSERT_TRUE(first->completed());
    EXPECT_EQ(first->error(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(first->data(), c.expectedFirst);
    // The second read asked for three bytes and has "bc", so one more completes it.
    device.Feed("d");
    ASSERT_TRUE(second->completed());
    EXPECT_EQ(second->data(), c.late + "d");
    device.Close();
  }
}

// ---- cancellation -----------------------------------------------------------------

enum class Abort { CancelRoutine, PurgeRxAbort, Close };

class ReadAbort : public SerialDeviceTest, public ::testing::WithParamInterface<Abort> {};

// Covers a read that already holds bytes and one still queued behind it. Both must end as aborted,
// the first reporting its "ab" and the second nothing.
TEST_P(ReadAbort, CompletesAbortedKeepingBytesAlreadyTaken) {
  auto running = FakeRequest::Read(4);
  auto queued = FakeRequest::Read(2);
  device.Submit(running);
  device.Submit(queued);
  device.Feed("ab");
  // Without time-outs, two of four bytes do not end the read. The short wait confirms that it is
  // still running when the abort comes.
  EXPECT_FALSE(running->WaitFor(milliseconds(50)));
  switch (GetParam()) {
    case Abort::CancelRoutine:
      // Cancellation works on a single request, so each read is cancelled separately. The purge
      // and the close end both reads with one call.
      running->Cancel();
      queued->Cancel();
      break;
    case Abort::PurgeRxAbort:
      EXPECT_EQ(device.PurgeComm(PURGE_RXABORT), ERROR_SUCCESS);
      break;
    case Abort::Close:
      device.Close();
      break;
  }
  ASSERT_TRUE(running->WaitFor(milliseconds(1000)));
  ASSERT_TRUE(queued->WaitFor(milliseconds(1000)));
  EXPECT_EQ(running->error(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(running->data(), "ab");
  EXPECT_EQ(queued->error(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(queued->bytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReadAbort, ::testing::Values(Abort::CancelRoutine, Abort::PurgeRxAbort, Abort::Close));

TEST_F(SerialDeviceTest, CancellingOneReadLetsTheNextTakeTheBytes) {
  auto cancelled = FakeRequest::Read(2);
  auto next = FakeRequest::Read(2);
  device.Submit(cancelled);
  device.Submit(next);
  // Nothing has been fed yet, so the cancelled read holds no bytes. If it stayed at the head of
  // the queue, it would take the "xy" meant for the next one.
  cancelled->Cancel();
  ASSERT_TRUE(cancelled->WaitFor(milliseconds(1000)));
  device.Feed("xy");
  ASSERT_TRUE(next->WaitFor(milliseconds(1000)));
  EXPECT_EQ(next->data(), "xy");
}

TEST_F(SerialDeviceTest, ACancelRoutineThatRunsAfterItsReadCompletedLeavesTheNextRead) {
  auto first = FakeRequest::Read(2);
  device.Submit(first);
  std::function<void()> late = first->TakeCancelRoutine();
  ASSERT_TRUE(late);
  device.Feed("ab");
  ASSERT_TRUE(first->WaitFor(milliseconds(1000)));
  // The next read takes the place in the queue that the first one left.
  auto next = FakeRequest::Read(2);
  device.Submit(next);
  late();
  EXPECT_FALSE(next->WaitFor(milliseconds(20)));
  device.Feed("cd");
  ASSERT_TRUE(next->WaitFor(milliseconds(1000)));
  EXPECT_EQ(next->error(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(next->data(), "cd");
}

TEST_F(SerialDeviceTest, ReadCancelledBeforeItIsQueuedStillCompletes) {
  auto read = FakeRequest::Read(2);
  read->Cancel();  // the platform may cancel before the device installs its routine
  // Submit has to notice the earlier cancellation. With no time-outs and no bytes coming, nothing
  // else would ever end this read.
  device.Submit(read);
  ASSERT_TRUE(read->WaitFor(milliseconds(1000)));
  EXPECT_EQ(read->error(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
}

TEST_F(SerialDeviceTest, PurgeRxClearDropsBufferedBytesOnly) {
  // Exactly as many bytes as the read asks for, so if the purge left them in place the read would
  // complete with "old".
  device.Feed("old");
  EXPECT_EQ(device.PurgeComm(PURGE_RXCLEAR), ERROR_SUCCESS);
  auto read = FakeRequest::Read(3);
  device.Submit(read);
  device.Feed("new");
  ASSERT_TRUE(read->WaitFor(milliseconds(1000)));
  EXPECT_EQ(read->data(), "new");
  // The purge flags occupy the four lowest bits, so this value contains none of them.
  EXPECT_EQ(device.PurgeComm(0x100), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// ---- writes, opens ----------------------------------------------------------------

TEST_F(SerialDeviceTest, WritesGoToTheLineAndCompleteWithTheirCount) {
  // Two control characters and a letter, which must reach the line unchanged. V is not a
  // hexadecimal digit, so it ends the escape before it.
  auto write = FakeRequest::Write("\x0A\x01V");
  device.Submit(write);
  ASSERT_TRUE(write->completed());  // a line that never blocks completes at once
  EXPECT_EQ(write->error(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(write->bytes(), 3u);
  EXPECT_EQ(device.written(), "\x0A\x01V");
}

TEST_F(SerialDeviceTest, ReadAndWriteProceedTogether) {
  auto read = FakeRequest::Read(1);
  device.Submit(read);
  auto write = FakeRequest::Write("w");
  device.Submit(write);
  EXPECT_TRUE(write->completed());
  // The write finished while the read was still pending, so neither direction waits for the other.
  EXPECT_FALSE(read->completed());
  device.Feed("r");
  ASSERT_TRUE(read->WaitFor(milliseconds(1000)));
  EXPECT_EQ(read->data(), "r");
}

TEST_F(SerialDeviceTest, OneOpenAtATimeAndAFreshBufferOnReopen) {
  // The fixture already holds the device open. This refused attempt must not count as an open,
  // which is why the total below is 2 and not 3.
  EXPECT_EQ(device.Open({"COM1", 0, 0, 0}), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  device.Feed("stale");
  device.Close();
  // Bytes arriving between two opens are dropped, just like those left unread at the close.
  device.Feed("while closed");
  ASSERT_EQ(device.Open({"COM1", 0, 0, 0}), ERROR_SUCCESS);
  EXPECT_EQ(device.opens, 2);
  EXPECT_EQ(device.closes, 1);
  // Makes the read return at once with whatever is buffered, so leftovers from before the reopen
  // would show up as a byte count above 0.
  SetTimeouts(MAXDWORD, 0, 0);
  auto read = FakeRequest::Read(16);
  device.Submit(read);
  ASSERT_TRUE(read->WaitFor(milliseconds(1000)));
  EXPECT_EQ(read->bytes(), 0u);
}

TEST(SerialDeviceOpen, FailedOnOpenLeavesTheDeviceClosed) {
  ScriptedSerialDevice device;
  device.FailOpen(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(device.Open({"COM9", 0, 0, 0}), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(device.isOpen());
  device.Feed("x");
  // ERROR_SUCCESS lifts the scripted failure. The next Open could not succeed if the failed one
  // had left the device open, since a second open is refused.
  device.FailOpen(ERROR_SUCCESS);
  ASSERT_EQ(device.Open({"COM9", 0, 0, 0}), ERROR_SUCCESS);
  device.Close();
}

// ---- line settings ----------------------------------------------------------------

TEST(SerialDeviceSettings, DefaultsAre9600EightNoneOneBinaryAndNoTimeouts) {
  ScriptedSerialDevice device;
  DCB dcb;
  // Filled with ones so that a field GetCommState does not write cannot pass for a correct
  // default, least of all one expected to be 0.
  std::memset(&dcb, 0xFF, sizeof dcb);
  ASSERT_EQ(device.GetCommState(&dcb), ERROR_SUCCESS);
  EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.fBinary, 1u);
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(dcb.fOutX, 0u);
  COMMTIMEOUTS t;
  std::memset(&t, 0xFF, sizeof t);
  ASSERT_EQ(device.GetCommTimeouts(&t), ERROR_SUCCESS);
  // The combined bits are 0 only if all five time-outs are 0.
  EXPECT_EQ(t.ReadIntervalTimeout | t.ReadTotalTimeoutMultiplier | t.ReadTotalTimeoutConstant |
                t.WriteTotalTimeoutMultiplier | t.WriteTotalTimeoutConstant,
            0u);
}

// A state that is set must come back whole and reach the line exactly once. One that the line
// refuses must leave the previous state in force.
TEST(SerialDeviceSettings, CommStateRoundTripsThroughTheLineHook) {
  ScriptedSerialDevice device;
  DCB dcb;
  ASSERT_EQ(device.GetCommState(&dcb), ERROR_SUCCESS);
  dcb.BaudRate = 115200;
  dcb.ByteSize = 7;
  dcb.Parity = EVENPARITY;
  dcb.StopBits = TWOSTOPBITS;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.DCBlength = 0;  // ignored, as Win32 does
  ASSERT_EQ(device.SetCommState(dcb), ERROR_SUCCESS);
  DCB back;
  ASSERT_EQ(device.GetCommState(&back), ERROR_SUCCESS);
  // The device reports the real size whatever it was given, so the expected copy is corrected
  // before the byte-by-byte comparisons, which cover every field and not just those changed here.
  dcb.DCBlength = sizeof(DCB);
  EXPECT_EQ(std::memcmp(&back, &dcb, sizeof dcb), 0);
  ASSERT_EQ(device.appliedStates().size(), 1u);
  EXPECT_EQ(std::memcmp(&device.appliedStates()[0], &dcb, sizeof dcb), 0);

  device.RejectCommStates(ERROR_INVALID_PARAMETER);
  DCB other = dcb;
  // 300 baud passes the device's own checks, so the refusal comes from the line.
  other.BaudRate = 300;
  EXPECT_EQ(device.SetCommState(other), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_EQ(device.GetCommState(&back), ERROR_SUCCESS);
  EXPECT_EQ(back.BaudRate, 115200u);  // a rejected state changes nothing
}

TEST(SerialDeviceSettings, InvalidCommStatesAreRejected) {
  struct Bad {
    const char* what;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*spoil)(DCB&);
  };
  const Bad table[] = {
      {"zero baud rate", [](DCB& d) { d.BaudRate = 0; }},
      {"4 data bits", [](DCB& d) { d.ByteSize = 4; }},
      {"9 data bits", [](DCB& d) { d.ByteSize = 9; }},
      {"parity 5", [](DCB& d) { d.Parity = 5; }},
      {"stop bits 3", [](DCB& d) { d.StopBits = 3; }},
      {"1.5 stop bits with 8 data bits", [](DCB& d) { d.StopBits = ONE5STOPBITS; }},
  };
  ScriptedSerialDevice device;
  for (const Bad& bad : table) {
    DCB dcb;
    // Every row starts from the valid defaults again, so only the spoiled field can cause the
    // refusal. The last row relies on the default of 8 data bits: 1.5 stop bits is a known value
    // that is wrong only in that combination.
    ASSERT_EQ(device.GetCommState(&dcb), ERROR_SUCCESS);
    bad.spoil(dcb);
    EXPECT_EQ(device.SetCommState(dcb), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << bad.what;
  }
  // Invalid states are turned away before the line is asked to apply them.
  EXPECT_TRUE(device.appliedStates().empty());
}

TEST(SerialDeviceSettings, TimeoutsRoundTripExceptAllMaxRead) {
  ScriptedSerialDevice device;
  // The write values 7 and 9 differ from each other and from the read values, so fields mixed up
  // on the way would be noticed.
  COMMTIMEOUTS set{1, 1, 500, 7, 9};
  ASSERT_EQ(device.SetCommTimeouts(set), ERROR_SUCCESS);
  // Only the constant separates this from the valid wait-for-any setting, which has MAXDWORD in
  // the first two fields and a smaller constant. The refusal must leave the earlier time-outs in
  // place.
  COMMTIMEOUTS bad{MAXDWORD, MAXDWORD, MAXDWORD, 0, 0};
  EXPECT_EQ(device.SetCommTimeouts(bad), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  COMMTIMEOUTS back{};
  ASSERT_EQ(device.GetCommTimeouts(&back), ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(&back, &set, sizeof set), 0);
}

// ---- through handles: the waiting thread watches the deadlines ----------------------

// A device in the namespace, opened overlapped: a read's deadline is watched by
// the thread that waits for the read, and by the device's own thread whenever
// nobody does.
class SerialDeviceHandle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::RegisterDevice("VXSERIALWAIT", device));
    port = CreateFileA("\\\\.\\VXSERIALWAIT", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
  }
  void TearDown() override {
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
    CloseHandle(event);
    platform::UnregisterDevice("VXSERIALWAIT");
  }
  void StartRead(DWORD count, DWORD interval, DWORD multiplier, DWORD constant) {
    COMMTIMEOUTS t{interval, multiplier, constant, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &t));
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event;
    std::memset(buffer, 0, sizeof buffer);
    DWORD got = 0;
    ASSERT_FALSE(ReadFile(port, buffer, count, &got, &overlapped));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  }
  std::string Result(DWORD* error) {
    DWORD got = 0;
    *error = GetOverlappedResult(port, &overlapped, &got, TRUE) ? ERROR_SUCCESS : GetLastError();
    return std::string(buffer, got);
  }

  std::shared_ptr<ScriptedSerialDevice> device = std::make_shared<ScriptedSerialDevice>();
  HANDLE port = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  OVERLAPPED overlapped{};
  char buffer[16];
};

// Each way a read waited for can end, on the waiting thread or on another:
// its interval or total time-out, the rest of its bytes, a close.
TEST_F(SerialDeviceHandle, AReadWaitedForEndsAtItsTimeOutsBytesOrClose) {
  struct Case {
    const char* name;
    DWORD interval, constant;
    int actAtMs;              // when another thread feeds LATE or closes (< 0: nothing)
    const char* late;         // nullptr: closes the port
    std::string expected;
    DWORD error;
    long minMs, maxMs;
  };
  const Case table[] = {
      {"interval after the first byte", 100, 2000, 30, "a", "a", ERROR_SUCCESS, 130, 130 + Ms(kLate)},
      {"total on a silent line", 0, 150, -1, "", "", ERROR_SUCCESS, 150, 150 + Ms(kLate)},
      {"all bytes", 0, 5000, 30, "abc", "abc", ERROR_SUCCESS, 30, 30 + Ms(kLate)},
      {"close", 0, 5000, 30, nullptr, "", ERROR_OPERATION_ABORTED, 30, 30 + Ms(kLate)},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    if (port == INVALID_HANDLE_VALUE) {
      port = CreateFileA("\\\\.\\VXSERIALWAIT", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
      ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    }
    const auto start = Clock::now();
    StartRead(3, c.interval, 0, c.constant);
    std::thread other([&] {
      if (c.actAtMs < 0) return;
      std::this_thread::sleep_until(start + milliseconds(c.actAtMs));
      if (c.late != nullptr) {
        device->Feed(c.late);
      } else {
        CloseHandle(port);
      }
    });
    EXPECT_EQ(WaitForSingleObject(event, TickMs(kLongLate) + 5000), WAIT_OBJECT_0);
    const long elapsed = ElapsedMs(start);
    other.join();
    EXPECT_LE(elapsed, c.maxMs);
    if (c.late == nullptr) {
      port = INVALID_HANDLE_VALUE;
      EXPECT_EQ(overlapped.Internal, static_cast<ULONG_PTR>(c.error));
      continue;
    }
    DWORD error = 0;
    EXPECT_EQ(Result(&error), c.expected);
    EXPECT_EQ(error, c.error);
    EXPECT_GE(elapsed, c.minMs);
  }
}

// A wait that ends before the read leaves its deadline to the device's thread:
// the read still ends on time with nobody waiting, also after a wait that
// watched it and timed out.
TEST_F(SerialDeviceHandle, ADeadlineNobodyWaitsForStillEndsTheRead) {
  const auto start = Clock::now();
  StartRead(3, 0, 0, 200);
  ASSERT_EQ(WaitForSingleObject(event, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(WaitUntil([&] { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }));
  EXPECT_GE(ElapsedMs(start), 200);
  DWORD error = 0;
  EXPECT_EQ(Result(&error), "");
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
}

// A platform thread that opens DEVICE, starts a 3-byte read that only its
// bytes end, and waits for it; FED says when the test fed them.
struct ReadWaiter {
  explicit ReadWaiter(const char* name) : device(name) {}
  const char* device;
  Clock::time_point fed{};
  std::string got;
  DWORD waited = WAIT_FAILED;
  long lateMs = -1;  // from the feed to the end of the wait
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);

  static unsigned __stdcall Run(void* argument) {
    auto& w = *static_cast<ReadWaiter*>(argument);
    HANDLE port = CreateFileA(w.device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    COMMTIMEOUTS t{0, 0, 10000, 0, 0};
    SetCommTimeouts(port, &t);
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    char buffer[3] = {};
    DWORD got = 0;
    ReadFile(port, buffer, 3, &got, &overlapped);
    SetEvent(w.ready);
    w.waited = WaitForSingleObject(overlapped.hEvent, 10000);
    w.lateMs = ElapsedMs(w.fed);
    GetOverlappedResult(port, &overlapped, &got, TRUE);
    w.got.assign(buffer, got);
    CloseHandle(overlapped.hEvent);
    CloseHandle(port);
    return 0;
  }
  HANDLE Start() {
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ReadWaiter::Run, this, 0, nullptr));
  }
  ~ReadWaiter() { CloseHandle(ready); }
};

// Threads that follow one another each wait for a read with a wake descriptor
// of their own (the one the thread before gave back when it ended), and two
// such threads at once never share one: every wait ends when its bytes come.
TEST(SerialDeviceWaiters, ThreadsAfterOneAnotherAndAtOnceAreEachWokenByTheirOwnRead) {
  auto first = std::make_shared<ScriptedSerialDevice>();
  auto second = std::make_shared<ScriptedSerialDevice>();
  ASSERT_TRUE(platform::RegisterDevice("VXWAITER1", first));
  ASSERT_TRUE(platform::RegisterDevice("VXWAITER2", second));
  auto feedAfter = [](ReadWaiter& w, ScriptedSerialDevice& device, int ms) {
    ASSERT_EQ(WaitForSingleObject(w.ready, 5000), WAIT_OBJECT_0);
    std::this_thread::sleep_for(milliseconds(ms));
    w.fed = Clock::now();
    device.Feed("abc");
  };
  auto check = [](const ReadWaiter& w) {
    EXPECT_EQ(w.waited, WAIT_OBJECT_0);
    EXPECT_EQ(w.got, "abc");
    EXPECT_LE(w.lateMs, Ms(kLate));
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ReadWaiter w("\\\\.\\VXWAITER1");
    HANDLE thread = w.Start();
    ASSERT_NE(thread, nullptr);
    feedAfter(w, *first, 20);
    ASSERT_EQ(WaitForSingleObject(thread, 15000), WAIT_OBJECT_0);
    CloseHandle(thread);
    check(w);
  }
  ReadWaiter a("\\\\.\\VXWAITER1");
  ReadWaiter b("\\\\.\\VXWAITER2");
  HANDLE threads[2] = {a.Start(), b.Start()};
  ASSERT_NE(threads[0], nullptr);
  ASSERT_NE(threads[1], nullptr);
  feedAfter(b, *second, 20);
  feedAfter(a, *first, 30);
  ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, 15000), WAIT_OBJECT_0);
  for (HANDLE thread : threads) CloseHandle(thread);
  check(a);
  check(b);
  platform::UnregisterDevice("VXWAITER1");
  platform::UnregisterDevice("VXWAITER2");
}

}  // namespace
}  // namespace vx::testing
