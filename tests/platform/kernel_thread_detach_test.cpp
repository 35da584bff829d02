// The thread-end notification the platform gives a process's modules, as a
// DLL's entry point gets DLL_THREAD_DETACH: on the ending thread, once, while
// its windows still exist, and never after its removal.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/thread_detach.h"
#include "win32/api.h"

namespace {

struct Seen {
  DWORD thread;
  BOOL windowAlive;
};

std::mutex g_mutex;
std::vector<Seen> g_seen;
HWND g_window = nullptr;  // the window of the thread under test

void RecordDetach() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_seen.push_back({GetCurrentThreadId(), IsWindow(g_window)});
}

std::vector<Seen> SeenFor(DWORD thread) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<Seen> seen;
  for (const Seen& s : g_seen)
    if (s.thread == thread) seen.push_back(s);
  return seen;
}

LRESULT CALLBACK PlainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The thread's body: a window, and the thread's id for the test.
void MakeWindow(DWORD* id) {
  *id = GetCurrentThreadId();
  g_window = CreateWindowExA(0, "ThreadDetachWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
}

unsigned __stdcall MakeWindowAndReturn(void* id) {
  MakeWindow(static_cast<DWORD*>(id));
  return 0;
}

class ThreadDetach : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = PlainProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ThreadDetachWindow";
    RegisterClassExA(&windowClass);
    ASSERT_TRUE(vx::platform::AddThreadDetachCallback(&RecordDetach));
  }
  void TearDown() override {
    vx::platform::RemoveThreadDetachCallback(&RecordDetach);
    UnregisterClassA("ThreadDetachWindow", GetModuleHandleA(nullptr));
  }
};

TEST_F(ThreadDetach, RunsOnceOnTheEndingThreadWhileItsWindowsExist) {
  struct Case {
    const char* name;
    bool beginthreadex;
  } cases[] = {{"_beginthreadex", true}, {"std::thread", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD id = 0;
    if (c.beginthreadex) {
      HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, MakeWindowAndReturn, &id, 0, nullptr));
      ASSERT_NE(thread, nullptr);
      ASSERT_EQ(WaitForSingleObject(thread, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
      CloseHandle(thread);
    } else {
      std::thread thread(MakeWindow, &id);
      thread.join();
    }
    ASSERT_NE(g_window, nullptr);
    EXPECT_FALSE(IsWindow(g_window));  // gone with the thread, after the notification
    const std::vector<Seen> seen = SeenFor(id);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].windowAlive);
  }
}

TEST_F(ThreadDetach, ACallbackAddedTwiceRunsOnceAndNotAfterItsRemoval) {
  ASSERT_TRUE(vx::platform::AddThreadDetachCallback(&RecordDetach));
  DWORD id = 0;
  std::thread(MakeWindow, &id).join();
  EXPECT_EQ(SeenFor(id).size(), 1u);

  vx::platform::RemoveThreadDetachCallback(&RecordDetach);
  std::thread(MakeWindow, &id).join();
  EXPECT_TRUE(SeenFor(id).empty());
}

}  // namespace
