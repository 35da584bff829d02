// Threads from _beginthreadex: identifiers, exit codes, waits, suspension.
// Win32 behaviour only: the source builds against <windows.h> as well.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Win32Api.h"

namespace {

// Starts threads that meet their test at a shared gate: Start passes the gate's address to
// WaitForGate, which records its thread id, marks that it ran and blocks until the release event
// is set. The event is manual-reset, so a test may set it before the thread exists and the signal
// is not lost. The gate lives on the test's stack, so a test waits for its thread before
// returning. The window test uses a procedure of its own, because it is about what a thread leaves
// behind when it ends.
struct Gate {
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> idInThread{0};
  std::atomic<bool> ran{false};
  ~Gate() { CloseHandle(release); }
};

unsigned __stdcall WaitForGate(void* context) {
  auto* gate = static_cast<Gate*>(context);
  gate->idInThread = GetCurrentThreadId();
  gate->ran = true;
  WaitForSingleObject(gate->release, INFINITE);
  // Any value other than STILL_ACTIVE (259) would do, since that one could not be told from a
  // running thread.
  return 42;
}

HANDLE Start(Gate* gate, unsigned flags = 0, unsigned* id = nullptr) {
  // _beginthreadex returns an integer. Its failure value 0 becomes a null handle, which callers
  // can check.
  return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WaitForGate, gate, flags, id));
}

TEST(KernelThreads, ExitCodeIsStillActiveUntilTheProcedureReturns) {
  Gate gate;
  unsigned id = 0;
  HANDLE thread = Start(&gate, 0, &id);
  ASSERT_NE(thread, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(thread, 30), static_cast<DWORD>(WAIT_TIMEOUT));

  SetEvent(gate.release);
  EXPECT_EQ(WaitForSingleObject(thread, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
  // A wait does not consume a thread's signal, as it would that of an auto-reset event.
  EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_OBJECT_0));  // stays signalled
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(gate.idInThread.load(), id);
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_FALSE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(KernelThreads, IdentifiersAreNonZeroAndDistinct) {
  DWORD main = GetCurrentThreadId();
  EXPECT_NE(main, 0u);
  EXPECT_EQ(GetCurrentThreadId(), main);
  DWORD fromStdThread = 0;
  // This thread does not come from _beginthreadex, yet it must have an identifier too. The join
  // makes the plain variable readable here.
  std::thread([&] { fromStdThread = GetCurrentThreadId(); }).join();
  Gate gate;
  SetEvent(gate.release);
  HANDLE thread = Start(&gate);
  WaitForSingleObject(thread, 2000);
  CloseHandle(thread);
  EXPECT_NE(fromStdThread, 0u);
  EXPECT_NE(fromStdThread, main);
  EXPECT_NE(gate.idInThread.load(), 0u);
  EXPECT_NE(gate.idInThread.load(), main);
  EXPECT_NE(gate.idInThread.load(), fromStdThread);
}

TEST(KernelThreads, SuspendedThreadRunsOnlyAfterResume) {
  Gate gate;
  // The gate is open from the start, so only the suspension can keep the thread from finishing
  // during the wait below.
  SetEvent(gate.release);
  HANDLE thread = Start(&gate, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(gate.ran.load());
  // ResumeThread returns the suspend count from before the call: 1 for the suspended thread, 0
  // once it has ended, and -1 as a DWORD for a closed handle.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(gate.ran.load());
  EXPECT_EQ(ResumeThread(thread), 0u);
  CloseHandle(thread);
  EXPECT_EQ(ResumeThread(thread), static_cast<DWORD>(-1));
}

LRESULT CALLBACK PlainWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The window is deliberately left undestroyed, so that its end can only come from the end of the
// thread.
unsigned __stdcall CreateWindowAndReturn(void* context) {
  *static_cast<HWND*>(context) = CreateWindowExA(0, "KernelThreadWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                                 nullptr, GetModuleHandleA(nullptr), nullptr);
  return 0;
}

TEST(KernelThreads, WindowsOfAThreadAreGoneWhenTheWaitForItReturns) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = PlainWindowProcedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "KernelThreadWindow";
  ASSERT_NE(RegisterClassExA(&windowClass), 0);
  HWND window = nullptr;
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CreateWindowAndReturn, &window, 0, nullptr));
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
  // Needed for the next check to mean anything: IsWindow is false for a null handle as well.
  EXPECT_NE(window, nullptr);
  EXPECT_FALSE(IsWindow(window));
  CloseHandle(thread);
  UnregisterClassA("KernelThreadWindow", GetModuleHandleA(nullptr));
}

}  // namespace
