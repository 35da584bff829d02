// Window classes, creation, destruction, attributes and FindWindowA.
#include <algorithm>
#include <cctype>
#include <thread>

#include "window_fixture.h"

namespace vx::testing {
namespace {

// Checks window behaviour from class registration through creation and showing to destruction,
// mostly on the thread that owns the window. Two tests look inside the creation sequence:
// ObservingProc writes what it sees into a CreateObservation on the test's stack, reached through
// t_observed. That pointer must be set before a window is created and stay set until the window is
// gone. Other tests that need a window use the Recorder instead, handed over as the creation
// parameter.
struct CreateObservation {
  std::vector<UINT> order;
  LONG_PTR userDataAtCreate = -1;
  BOOL isWindowAtCreate = FALSE;
  CREATESTRUCTA create{};
  std::string className;
  LRESULT createResult = 0;
  HWND hwnd = nullptr;
};
// Per thread is enough, because Windows calls a window's procedure on the thread that created it,
// here the test's own.
thread_local CreateObservation* t_observed = nullptr;

// Leaves the user data alone, unlike RecordingProc, so that a test can see its value during
// WM_CREATE. It needs t_observed for every message, up to and including WM_NCDESTROY.
LRESULT CALLBACK ObservingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CreateObservation& seen = *t_observed;
  seen.order.push_back(message);
  seen.hwnd = hwnd;
  if (message == WM_CREATE) {
    seen.userDataAtCreate = GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    seen.isWindowAtCreate = IsWindow(hwnd);
    seen.create = *reinterpret_cast<CREATESTRUCTA*>(lParam);
    // The name is copied into a string, because the structure copied above holds only pointers,
    // which need not stay valid after the message.
    seen.className = seen.create.lpszClass;
    // 0 lets creation go on; -1 makes CreateWindowExA destroy the window and return null.
    return seen.createResult;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(WindowLifecycle, CreateSendsCreationMessagesInsideWithUserDataStillZero) {
  CreateObservation seen;
  t_observed = &seen;
  TestClass cls(ObservingProc);
  int param = 7;
  HWND hwnd = CreateWindowExA(0, cls.name(), "t", WS_POPUP, 10, 20, 300, 200, nullptr, nullptr, nullptr, &param);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(seen.hwnd, hwnd);
  ASSERT_GE(seen.order.size(), 3u);
  EXPECT_EQ(seen.order[0], static_cast<UINT>(WM_NCCREATE));
  EXPECT_EQ(seen.order[1], static_cast<UINT>(WM_NCCALCSIZE));
  EXPECT_EQ(seen.order[2], static_cast<UINT>(WM_CREATE));
  EXPECT_EQ(seen.userDataAtCreate, 0);
  EXPECT_TRUE(seen.isWindowAtCreate);
  EXPECT_EQ(seen.create.lpCreateParams, &param);
  EXPECT_EQ(seen.create.x, 10);
  EXPECT_EQ(seen.create.y, 20);
  EXPECT_EQ(seen.create.cx, 300);
  EXPECT_EQ(seen.create.cy, 200);
  EXPECT_EQ(seen.className, cls.name());
  // Later user data is there, through both forms.
  int tool = 0;
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&tool));
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&tool));
  // Win32 gives every top-level window WS_CLIPSIBLINGS as well.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & ~DWORD{WS_CLIPSIBLINGS}, static_cast<DWORD>(WS_POPUP));
  EXPECT_TRUE(DestroyWindow(hwnd));
  t_observed = nullptr;
}

TEST(WindowLifecycle, CreateRefusedByWmCreateIsDestroyed) {
  CreateObservation seen;
  seen.createResult = -1;
  t_observed = &seen;
  TestClass cls(ObservingProc);
  EXPECT_EQ(cls.Create(nullptr), nullptr);
  // Creation returned null, so the handle the procedure noted is the only way to ask about the
  // refused window.
  ASSERT_NE(seen.hwnd, nullptr);
  EXPECT_FALSE(IsWindow(seen.hwnd));
  // WM_NCDESTROY is the last message; whether WM_DESTROY comes first is not
  // documented (Wine sends none), so it may come once at most.
  EXPECT_EQ(seen.order.back(), static_cast<UINT>(WM_NCDESTROY));
  EXPECT_LE(std::count(seen.order.begin(), seen.order.end(), static_cast<UINT>(WM_DESTROY)), 1);
  // The class has no window left and can go.
  EXPECT_TRUE(UnregisterClassA(cls.name(), nullptr));
  t_observed = nullptr;
}

TEST(WindowLifecycle, ClassRegisteredTwiceKeepsTheFirst) {
  Recorder recorder;
  TestClass cls;
  WNDCLASSEXA again{};
  again.cbSize = sizeof(again);
  // A different procedure from the first: had this registration replaced it, the recorder would
  // stay empty and the WM_CREATE count below would be 0.
  again.lpfnWndProc = DefWindowProcA;
  again.lpszClassName = cls.name();
  SetLastError(0);
  EXPECT_EQ(RegisterClassExA(&again), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  HWND hwnd = cls.Create(&recorder);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(recorder.Count(WM_CREATE), 1u);  // the first procedure is in use
  SetLastError(0);
  EXPECT_FALSE(UnregisterClassA(cls.name(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  // A class can be unregistered only when it has no windows, so this must precede the fixture's
  // destructor.
  DestroyWindow(hwnd);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClassAnywhere", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
#ifndef _WIN32
  // Win32 reports ERROR_CANNOT_FIND_WND_CLASS; Wine reports ERROR_CLASS_DOES_NOT_EXIST.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
#endif
}

TEST(WindowLifecycle, CloseThroughDefWindowProcDestroysWithTimersAndQueuedMessages) {
  Recorder recorder;
  TestClass cls;
  HWND hwnd = cls.Create(&recorder);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_NE(SetTimer(hwnd, 5, 10, nullptr), 0u);
  ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 1, 0, 0));
  // DefWindowProcA answers WM_CLOSE by calling DestroyWindow, so the window is already gone when
  // the send returns.
  EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(recorder.Messages().back(), static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(recorder.Count(WM_DESTROY), 1u);
  // Neither the posted message nor a timer tick is left for the window. A
  // sleep: the 10 ms timer would have fallen due by then.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  MSG msg;
  // The null filter covers the whole thread queue, so a leftover WM_TIMER or WM_USER + 1 would
  // show up here.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  SetLastError(0);
  EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(KillTimer(hwnd, 5));
}

TEST(WindowLifecycle, OnlyTheOwnerThreadDestroys) {
  Recorder recorder;
  TestClass cls;
  HWND hwnd = cls.Create(&recorder);
  // Starts as TRUE so that the FALSE expected below can only come from the call on the other
  // thread.
  BOOL result = TRUE;
  DWORD error = 0;
  std::thread([&] {
    result = DestroyWindow(hwnd);
    // The last error is kept per thread, so it has to be read here, before the thread ends.
    error = GetLastError();
  }).join();
  EXPECT_FALSE(result);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST(WindowLifecycle, ShowAndPlacement) {
  Recorder recorder;
  TestClass cls;
  // Popup with every value defaulted: (0, 0), no size, as Win32 gives popups.
  HWND hwnd = CreateWindowExA(0, cls.name(), nullptr, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr, nullptr, nullptr, &recorder);
  ASSERT_NE(hwnd, nullptr);
  RECT rect;
  ASSERT_TRUE(GetWindowRect(hwnd, &rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right - rect.left, 0);
  EXPECT_EQ(rect.bottom - rect.top, 0);

  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));  // previously hidden
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_NE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));  // previously visible
  EXPECT_FALSE(IsWindowVisible(hwnd));

  // Topmost at 0, 0 with size 0, 0, then maximised: the whole screen.
  ASSERT_TRUE(SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  // ShowWindow reports the visibility before the call, TRUE here because SWP_SHOWWINDOW has
  // already shown the window.
  EXPECT_TRUE(ShowWindow(hwnd, SW_SHOWMAXIMIZED));
  RECT client;
  ASSERT_TRUE(GetWindowRect(hwnd, &rect));
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, width);
  EXPECT_EQ(rect.bottom, height);
  // A plain popup has no border or caption, so the client area is as large as the window.
  EXPECT_EQ(client.right, width);
  EXPECT_EQ(client.bottom, height);

  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, &pid), GetCurrentThreadId());
  EXPECT_NE(pid, 0u);
  DestroyWindow(hwnd);
}

TEST(WindowLifecycle, FindWindowByClassAndTitleAcrossThreads) {
  TestClass cls(RecordingProc, "VxFindMe");
  Recorder recorder;
  HWND mine = cls.Create(&recorder, WS_POPUP, RECT{0, 0, 10, 10}, "Mouse Mode");
  ASSERT_NE(mine, nullptr);
  std::string lower = cls.name();
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    const char* cls;
    const char* title;
    HWND expected;
  };
  // A null class or title matches anything, and two given values must both match: the right class
  // with "Other" finds nothing. The lower-case rows show that case is ignored, and the atom can
  // stand in for the name.
  const Case cases[] = {
      {cls.name(), nullptr, mine},       {lower.c_str(), nullptr, mine},
      {nullptr, "mouse mode", mine},     {cls.name(), "Mouse Mode", mine},
      {cls.name(), "Other", nullptr},    {"VxNoSuchClass", nullptr, nullptr},
      {MAKEINTATOM(cls.atom()), nullptr, mine},
  };
  // Searched from another thread: top-level windows of every thread count.
  std::thread([&] {
    for (const Case& c : cases) {
      EXPECT_EQ(FindWindowA(c.cls, c.title), c.expected) << (c.title ? c.title : "(any title)");
    }
  }).join();
  DestroyWindow(mine);
  // The class is still registered here; FindWindowA looks for windows, so it finds nothing once
  // the only one is destroyed.
  EXPECT_EQ(FindWindowA(cls.name(), nullptr), nullptr);
}

// A null instance asks for the system's predefined resources, so nothing has to be loaded from the
// test program.
TEST(WindowLifecycle, StockIconAndCursorAreNonNull) {
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

}  // namespace
}  // namespace vx::testing
