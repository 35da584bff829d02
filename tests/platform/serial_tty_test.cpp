// Serial ports on real ttys: name mapping, and a pseudo-terminal driven through
// the Win32 calls (its master side plays the far end of the line).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstring>
#include <string>
#include <thread>

#include "Win32Api.h"
#include "platform/tty.h"
#include "support/timing.h"
#include "support/wait_until.h"

namespace vx::testing {
namespace {

using platform::MapTty;
using platform::ResolveTtyPath;
using platform::UnmapTty;
using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// ---- names --------------------------------------------------------------------

TEST(TtyNames, ResolveFromEnvironmentThenMappingsThenComNumber) {
  MapTty("com5", "/dev/mapped5");
  MapTty("Panel", "/dev/panel");
  setenv("VANTRIX_TTY_COM5", "/dev/fromenv5", 1);
  struct Case {
    const char* name;
    const char* path;
  };
  const Case table[] = {
      {"COM5", "/dev/fromenv5"},  // environment first
      {"com5", "/dev/fromenv5"},  // any case
      {"PANEL", "/dev/panel"},    // a mapping gives any name a tty
      {"COM1", "/dev/ttyS0"},
      {"Com12", "/dev/ttyS11"},
      {"COM0", ""},
      {"COM01", ""},
      {"COM", ""},
      {"COMX", ""},
      {"COM1X", ""},
      {"LPT1", ""},
      {"/dev/ttyS0", ""},  // a path is never taken from the name itself
      {"", ""},
  };
  for (const Case& c : table) EXPECT_EQ(ResolveTtyPath(c.name), c.path) << c.name;

  unsetenv("VANTRIX_TTY_COM5");
  EXPECT_EQ(ResolveTtyPath("COM5"), "/dev/mapped5");
  UnmapTty("COM5");
  MapTty("panel", "");
  EXPECT_EQ(ResolveTtyPath("COM5"), "/dev/ttyS4");
  EXPECT_EQ(ResolveTtyPath("PANEL"), "");
  EXPECT_EQ(platform::CreateTtyDevice("PANEL"), nullptr);
}

// ---- a pseudo-terminal ----------------------------------------------------------

class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) slave_ = ptsname(master_);
  }
  ~Pty() { CloseMaster(); }
  bool ok() const { return master_ >= 0 && !slave_.empty(); }
  const std::string& slave() const { return slave_; }
  int master() const { return master_; }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  void Send(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
  // What the far end receives within TIMEOUT_MS, up to COUNT bytes.
  std::string Collect(size_t count, int timeoutMs = 1000) {
    std::string got;
    const auto start = Clock::now();
    while (got.size() < count && ElapsedMs(start) < timeoutMs) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[256];
      ssize_t n = read(master_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n > 0) got.append(buffer, n);
    }
    return got;
  }

 private:
  int master_ = -1;
  std::string slave_;
};

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  void reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (valid()) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_;
};

HANDLE OpenPort(const char* path) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    setenv("VANTRIX_TTY_COM7", pty.slave().c_str(), 1);
    port.reset(OpenPort("\\\\.\\COM7"));
    ASSERT_TRUE(port.valid()) << GetLastError();
    event.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  }
  void TearDown() override {
    port.reset();
    unsetenv("VANTRIX_TTY_COM7");
  }
  void SetTimeouts(DWORD interval, DWORD multiplier, DWORD constant) {
    COMMTIMEOUTS t{interval, multiplier, constant, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port.get(), &t));
  }
  // Starts an overlapped read of COUNT bytes into `buffer`.
  void StartRead(DWORD count) {
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.get();
    std::memset(buffer, 0, sizeof buffer);
    DWORD got = 0;
    BOOL done = ReadFile(port.get(), buffer, count, &got, &overlapped);
    ASSERT_TRUE(done || GetLastError() == ERROR_IO_PENDING) << GetLastError();
  }
  // Whether the read started by StartRead has signalled its event, looked at
  // without waiting (a wait of no time does none of the port's work).
  bool ReadSignalled() { return WaitForSingleObject(event.get(), 0) == WAIT_OBJECT_0; }
  // Waits for the read started by StartRead; the bytes it delivered.
  std::string FinishRead(DWORD* error = nullptr) {
    EXPECT_EQ(WaitForSingleObject(event.get(), 3000), WAIT_OBJECT_0);
    DWORD got = 0;
    BOOL ok = GetOverlappedResult(port.get(), &overlapped, &got, TRUE);
    if (error) *error = ok ? ERROR_SUCCESS : GetLastError();
    return std::string(buffer, got);
  }

  Pty pty;
  Handle port;
  Handle event;
  OVERLAPPED overlapped{};
  char buffer[64];
};

TEST_F(PtyPort, BytesFromTheFarEndArriveThroughAnOverlappedRead) {
  StartRead(5);
  pty.Send("he");
  pty.Send("llo");
  EXPECT_EQ(FinishRead(), "hello");
}

TEST_F(PtyPort, WrittenBytesReachTheFarEndUnchanged) {
  const std::string packet("\x0A\x02Vx\r\n\x00\xFF", 8);  // raw line: no CR/NL translation
  OVERLAPPED o{};
  o.hEvent = event.get();
  DWORD wrote = 0;
  BOOL done = WriteFile(port.get(), packet.data(), (DWORD)packet.size(), &wrote, &o);
  if (!done) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    ASSERT_TRUE(GetOverlappedResult(port.get(), &o, &wrote, TRUE));
  }
  EXPECT_EQ(wrote, packet.size());
  EXPECT_EQ(pty.Collect(packet.size()), packet);
  // Raw on input too: nothing echoed back, CR stays CR.
  StartRead(3);
  pty.Send("a\rb");
  EXPECT_EQ(FinishRead(), "a\rb");
  EXPECT_EQ(pty.Collect(1, 100), "");
}

TEST_F(PtyPort, SilentLineTimesOutAfterMultiplierTimesCountPlusConstant) {
  constexpr long kMultiplierMs = 1, kConstantMs = 500, kCount = 3;
  SetTimeouts(1, kMultiplierMs, kConstantMs);
  const auto start = Clock::now();
  StartRead(kCount);
  DWORD error = 0;
  EXPECT_EQ(FinishRead(&error), "");
  const long elapsed = ElapsedMs(start);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_GE(elapsed, kMultiplierMs * kCount + kConstantMs);
  EXPECT_LT(elapsed, vx::testing::Ms(vx::testing::kLongLate));
  RecordProperty("elapsed_ms", static_cast<int>(elapsed));
}

TEST_F(PtyPort, LineSettingsReachTheTty) {
  DCB dcb;
  ASSERT_TRUE(GetCommState(port.get(), &dcb));
  dcb.BaudRate = 19200;
  dcb.ByteSize = 7;
  dcb.Parity = ODDPARITY;
  dcb.StopBits = TWOSTOPBITS;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;  // a pty has no modem lines: accepted all the same
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  ASSERT_TRUE(SetCommState(port.get(), &dcb)) << GetLastError();
  termios tio;
  ASSERT_EQ(tcgetattr(pty.master(), &tio), 0);  // the master reports the slave's settings
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
  // A pty keeps 8 data bits without parity whatever it is told (Linux forces
  // CS8 and clears PARENB), so the framing shows in the bits it keeps.
  EXPECT_EQ(tio.c_cflag & (PARODD | CSTOPB | CLOCAL | CREAD), static_cast<tcflag_t>(PARODD | CSTOPB | CLOCAL | CREAD));
  EXPECT_EQ(tio.c_cflag & (CRTSCTS | HUPCL), 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_cc[VMIN], 0);
  EXPECT_EQ(tio.c_cc[VTIME], 0);

  dcb.BaudRate = 12345;  // termios has no such rate
  EXPECT_FALSE(SetCommState(port.get(), &dcb));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(GetCommState(port.get(), &dcb));
  EXPECT_EQ(dcb.BaudRate, 19200u);
}

TEST_F(PtyPort, PendingReadEndsAbortedOnCancelAndOnClose) {
  StartRead(4);
  pty.Send("ab");
  ASSERT_EQ(WaitForSingleObject(event.get(), 100), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_TRUE(CancelIo(port.get()));
  DWORD error = 0;
  EXPECT_EQ(FinishRead(&error), "ab");
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));

  StartRead(4);
  const auto start = Clock::now();
  port.reset();
  EXPECT_EQ(WaitForSingleObject(event.get(), 2000), WAIT_OBJECT_0);
  EXPECT_LT(ElapsedMs(start), vx::testing::Ms(vx::testing::kLate));
}

// A thread waiting for a read does the port's watching while it waits; when its
// wait ends without the read, the port's own thread must take over again.
TEST_F(PtyPort, ReadsCompleteWithNobodyWaitingOnceAWaitForThemEnded) {
  SetTimeouts(0, 0, 0);  // only the bytes end it
  StartRead(4);
  ASSERT_EQ(WaitForSingleObject(event.get(), 50), static_cast<DWORD>(WAIT_TIMEOUT));
  pty.Send("ab");
  ASSERT_EQ(WaitForSingleObject(event.get(), 50), static_cast<DWORD>(WAIT_TIMEOUT));
  pty.Send("cd");
  EXPECT_TRUE(WaitUntil([&] { return ReadSignalled(); }));
  EXPECT_EQ(FinishRead(), "abcd");

  SetTimeouts(0, 0, 200);  // now the clock ends it
  StartRead(3);
  ASSERT_EQ(WaitForSingleObject(event.get(), 20), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(WaitUntil([&] { return ReadSignalled(); }));
  DWORD error = 0;
  EXPECT_EQ(FinishRead(&error), "");
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
}

// A burst arriving while a thread waits for a read of its first byte: the wait
// ends with that read, and the rest of the burst, which the same wake-up of the
// line announced, still reaches the read behind it, which nobody waits for.
TEST_F(PtyPort, ABurstOutlastingTheWaitedReadReachesTheReadNobodyWaitsFor) {
  SetTimeouts(0, 0, 0);
  StartRead(1);
  std::string rest(3000, '\0');
  Handle restEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED restOverlapped{};
  restOverlapped.hEvent = restEvent.get();
  DWORD got = 0;
  BOOL done = ReadFile(port.get(), rest.data(), static_cast<DWORD>(rest.size()), &got, &restOverlapped);
  ASSERT_TRUE(done || GetLastError() == ERROR_IO_PENDING) << GetLastError();

  std::string burst(1 + rest.size(), 'x');
  burst.front() = 'a';
  burst.back() = 'z';
  std::thread sender([&] {
    Sleep(50);  // the wait below already in progress
    pty.Send(burst);
  });
  EXPECT_EQ(FinishRead(), "a");
  sender.join();
  EXPECT_TRUE(WaitUntil([&] { return WaitForSingleObject(restEvent.get(), 0) == WAIT_OBJECT_0; }));
  ASSERT_TRUE(GetOverlappedResult(port.get(), &restOverlapped, &got, FALSE));
  EXPECT_EQ(got, rest.size());
  EXPECT_EQ(rest, burst.substr(1));
}

TEST_F(PtyPort, AWaitOnAPendingReadEndsForItsOtherObjectsAndAtItsTimeOut) {
  SetTimeouts(0, 0, 0);
  Handle other(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  StartRead(3);
  const HANDLE both[2] = {event.get(), other.get()};
  auto start = Clock::now();
  std::thread setter([&] {
    Sleep(50);  // a wait already in progress
    SetEvent(other.get());
  });
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, Ms(kLongLate)), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  setter.join();
  EXPECT_LT(ElapsedMs(start), Ms(kLate));

  start = Clock::now();
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 150), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_GE(ElapsedMs(start), 150 - Ms(kTimeoutEarly));

  std::thread sender([&] {
    Sleep(50);  // a wait already in progress
    pty.Send("xyz");
  });
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, Ms(kLongLate)), WAIT_OBJECT_0);
  sender.join();
  EXPECT_EQ(FinishRead(), "xyz");
}

// Two threads wait for one read: one watches the port, both see it end.
TEST_F(PtyPort, EveryWaiterOfAReadSeesItEnd) {
  SetTimeouts(0, 0, 0);
  StartRead(2);
  DWORD otherResult = WAIT_FAILED;
  std::thread otherWaiter([&] { otherResult = WaitForSingleObject(event.get(), Ms(kLongLate)); });
  Sleep(50);  // both waits in progress
  pty.Send("hi");
  EXPECT_EQ(WaitForSingleObject(event.get(), Ms(kLongLate)), WAIT_OBJECT_0);
  otherWaiter.join();
  EXPECT_EQ(otherResult, WAIT_OBJECT_0);
  EXPECT_EQ(FinishRead(), "hi");
}

// Another thread aborts the read (PurgeComm) or closes the port while the
// issuing thread waits for it; the close must not wait for that wait.
TEST_F(PtyPort, AReadWaitedForEndsAbortedByAnotherThread) {
  SetTimeouts(0, 0, 0);
  StartRead(4);
  pty.Send("ab");
  std::thread purger([&] {
    Sleep(50);  // a wait already in progress
    PurgeComm(port.get(), PURGE_RXABORT);
  });
  DWORD error = 0;
  EXPECT_EQ(FinishRead(&error), "ab");
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  purger.join();

  StartRead(4);
  auto start = Clock::now();
  std::thread closer([&] {
    Sleep(50);  // a wait already in progress
    port.reset();
  });
  EXPECT_EQ(WaitForSingleObject(event.get(), Ms(kLongLate)), WAIT_OBJECT_0);
  closer.join();
  EXPECT_LT(ElapsedMs(start), Ms(kLate));
  EXPECT_EQ(overlapped.Internal, static_cast<ULONG_PTR>(ERROR_OPERATION_ABORTED));
}

TEST_F(PtyPort, ThePortIsHeldForOneOpenAtATime) {
  Handle again(OpenPort("\\\\.\\COM7"));
  EXPECT_FALSE(again.valid());
  // Another name for the same tty is turned away by the tty itself.
  MapTty("COM8", pty.slave());
  Handle alias(OpenPort("\\\\.\\COM8"));
  EXPECT_FALSE(alias.valid());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // Another opener of the tty (as another process would be) cannot take it:
  // TIOCEXCL turns it away, or, for root, the lock does.
  int other = open(pty.slave().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (other >= 0) {
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    close(other);
  } else {
    EXPECT_EQ(errno, EBUSY);
  }

  port.reset();
  alias.reset(OpenPort("\\\\.\\COM8"));
  EXPECT_TRUE(alias.valid()) << GetLastError();  // released on close
  alias.reset();
  UnmapTty("COM8");
  port.reset(OpenPort("\\\\.\\com7"));
  ASSERT_TRUE(port.valid()) << GetLastError();
  StartRead(2);
  pty.Send("ok");
  EXPECT_EQ(FinishRead(), "ok");
}

TEST_F(PtyPort, FarEndHangingUpLeavesThePortClosable) {
  StartRead(1);
  pty.CloseMaster();
  SetTimeouts(MAXDWORD, 0, 0);
  ASSERT_TRUE(CancelIo(port.get()));
  DWORD error = 0;
  FinishRead(&error);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  // The reader thread must not spin on the hung-up tty.
  const std::clock_t cpuBefore = std::clock();
  // A sleep: the span itself is measured (polls or processor time over real time).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC, 0.15);
  const auto start = Clock::now();
  port.reset();
  EXPECT_LT(ElapsedMs(start), vx::testing::Ms(vx::testing::kLate));
}

// The far end reads nothing, so the tty's buffer fills and a big write blocks.
class BlockedWrite : public PtyPort {
 protected:
  // WriteFile of the whole of `bulk`, synchronous; its result and count.
  BOOL WriteAll(DWORD* wrote) {
    bulk.assign(1 << 20, 'x');
    *wrote = 0;
    return WriteFile(port.get(), bulk.data(), (DWORD)bulk.size(), wrote, nullptr);
  }
  std::string bulk;
};

TEST_F(BlockedWrite, WriteTotalTimeoutEndsItWithTheBytesTaken) {
  constexpr long kWriteTotalMs = 300;
  COMMTIMEOUTS t{0, 0, 0, 0, kWriteTotalMs};
  ASSERT_TRUE(SetCommTimeouts(port.get(), &t));
  const auto start = Clock::now();
  DWORD wrote = 0;
  EXPECT_TRUE(WriteAll(&wrote));
  const long elapsed = ElapsedMs(start);
  EXPECT_GT(wrote, 0u);
  EXPECT_LT(wrote, bulk.size());
  EXPECT_GE(elapsed, kWriteTotalMs);
  EXPECT_LT(elapsed, vx::testing::Ms(vx::testing::kLongLate));
}

TEST_F(BlockedWrite, PurgeTxAbortEndsItFromAnotherThread) {
  DWORD wrote = 0;
  BOOL result = TRUE;
  DWORD error = 0;
  std::thread writer([&] {
    result = WriteAll(&wrote);
    error = GetLastError();
  });
  // A sleep: the writer is blocked in its write when the purge comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(PurgeComm(port.get(), PURGE_TXABORT));
  writer.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_LT(wrote, bulk.size());
}

TEST(TtyOpen, PathsThatAreNoTtyFailAtOnce) {
  struct Case {
    const char* path;
    DWORD error;
  };
  // Well before any wait on a line could end.
  constexpr long kFailsAtOnceMs = 200;
  const Case table[] = {
      {"/nonexistent/ttyX", ERROR_FILE_NOT_FOUND},
      {"/dev/null", ERROR_FILE_NOT_FOUND},  // exists, but no tty
  };
  for (const Case& c : table) {
    setenv("VANTRIX_TTY_COM9", c.path, 1);
    const auto start = Clock::now();
    Handle port(OpenPort("\\\\.\\COM9"));
    EXPECT_FALSE(port.valid()) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    EXPECT_LT(ElapsedMs(start), kFailsAtOnceMs) << c.path;
  }
  unsetenv("VANTRIX_TTY_COM9");
}

}  // namespace
}  // namespace vx::testing
