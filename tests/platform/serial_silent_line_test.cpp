// Read time-outs on a serial port whose far end never sends: Win32's rules
// (total = multiplier x count + constant; MAXDWORD interval with zero totals
// returns at once). The same source runs under Wine, where the port is the
// COM port named in VANTRIX_SILENT_COM, which the script maps to a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "Win32Api.h"
#include "support/timing.h"

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

#ifndef _WIN32
// A pseudo-terminal whose master nobody writes, mapped to COM8 for the test.
class SilentLine {
 public:
  SilentLine() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    setenv("VANTRIX_TTY_COM8", ptsname(master_), 1);
    port_ = "\\\\.\\COM8";
  }
  ~SilentLine() {
    unsetenv("VANTRIX_TTY_COM8");
    if (master_ >= 0) close(master_);
  }
  const std::string& port() const { return port_; }

 private:
  int master_ = -1;
  std::string port_;
};
#else
// The script that runs the Windows program names the silent port.
class SilentLine {
 public:
  SilentLine() {
    if (const char* name = std::getenv("VANTRIX_SILENT_COM")) port_ = std::string("\\\\.\\") + name;
  }
  const std::string& port() const { return port_; }

 private:
  std::string port_;
};
#endif

struct TimeoutCase {
  const char* what;
  COMMTIMEOUTS timeouts;
  DWORD count;
  long expectedMs;
};

class SilentLineRead : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(SilentLineRead, EndsWithNoBytesWhenTheTotalTimeOutIsDue) {
  const TimeoutCase& c = GetParam();
  SilentLine line;
  if (line.port().empty()) GTEST_SKIP() << "no silent serial port";
  HANDLE port = CreateFileA(line.port().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  COMMTIMEOUTS timeouts = c.timeouts;
  ASSERT_TRUE(SetCommTimeouts(port, &timeouts));

  char buffer[16];
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  DWORD got = 99;
  const auto start = Clock::now();
  BOOL done = ReadFile(port, buffer, c.count, &got, &overlapped);
  if (!done) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    ASSERT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
    if (!GetOverlappedResult(port, &overlapped, &got, TRUE)) {
#ifdef _WIN32
      // Wine ends a timed-out read with ERROR_TIMEOUT; Win32 with success and
      // the bytes that came.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
#else
      ADD_FAILURE() << "timed-out read failed: " << GetLastError();
#endif
    }
  }
  const long elapsed = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  EXPECT_EQ(got, 0u);
  // Win32 timers tick in steps of up to 16 ms, so a wait may end a step early.
  EXPECT_GE(elapsed, c.expectedMs - vx::testing::Ms(vx::testing::kTickEarly)) << c.what;
  EXPECT_LT(elapsed, c.expectedMs + vx::testing::Ms(vx::testing::kLate)) << c.what;
  CloseHandle(event);
  CloseHandle(port);
}

const TimeoutCase kCases[] = {
    {"MultiplierTimesCountPlusConstant", {0, 20, 100, 0, 0}, 5, 200},
    {"ConstantAlone", {0, 0, 150, 0, 0}, 3, 150},
#ifndef _WIN32
    // Linux only: under Wine this read stays pending, where Win32 documents
    // that it returns at once with what has been received.
    {"MaxIntervalAndZeroTotalsReturnAtOnce", {MAXDWORD, 0, 0, 0, 0}, 5, 0},
#endif
};

INSTANTIATE_TEST_SUITE_P(Rules, SilentLineRead, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TimeoutCase>& info) { return std::string(info.param.what); });

}  // namespace
