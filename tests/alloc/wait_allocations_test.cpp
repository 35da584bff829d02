// The platform's waits allocate nothing: a zero-time-out look, and a wait that
// times out, on events of both reset modes, one handle or several.
#include <gtest/gtest.h>

#include <functional>

#include "support/failing_new.h"
#include "win32/api.h"

namespace {

using vx::testing::AllocationsCounted;
using vx::testing::FailAllocation;

TEST(WaitAllocations, WaitsAllocateNothing) {
  HANDLE manualSet = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE autoSet = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE clear = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE setAndClear[2] = {clear, manualSet};
  struct Case {
    const char* name;
    std::function<DWORD()> wait;
    DWORD expected;
  };
  const Case cases[] = {
      {"zero, manual set", [&] { return WaitForSingleObject(manualSet, 0); }, WAIT_OBJECT_0},
      {"zero, auto set", [&] { return WaitForSingleObject(autoSet, 0); }, WAIT_OBJECT_0},
      {"zero, auto taken", [&] { return WaitForSingleObject(autoSet, 0); }, WAIT_TIMEOUT},
      {"zero, any of two", [&] { return WaitForMultipleObjects(2, setAndClear, FALSE, 0); }, WAIT_OBJECT_0 + 1},
      {"zero, all of two", [&] { return WaitForMultipleObjects(2, setAndClear, TRUE, 0); }, WAIT_TIMEOUT},
      {"timed out", [&] { return WaitForSingleObject(clear, 2); }, WAIT_TIMEOUT},
      {"timed out, all of two", [&] { return WaitForMultipleObjects(2, setAndClear, TRUE, 2); }, WAIT_TIMEOUT},
  };
  for (const Case& c : cases) {
    FailAllocation(0);  // counts only
    EXPECT_EQ(c.wait(), c.expected) << c.name;
    EXPECT_EQ(AllocationsCounted(), 0) << c.name;
  }
  for (HANDLE h : {manualSet, autoSet, clear}) CloseHandle(h);
}

}  // namespace
