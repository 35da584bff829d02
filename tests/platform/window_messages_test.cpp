// Posting and sending within and across threads; Get/Peek; MsgWaitForMultipleObjects.
#include <atomic>
#include <future>
#include <thread>

#include "support/timing.h"
#include "window_fixture.h"

namespace vx::testing {
namespace {

using namespace std::chrono_literals;

// A thread that owns one recorded window and pumps its messages until asked to stop.
class WindowThread {
 public:
  explicit WindowThread(const TestClass& cls) {
    std::promise<HWND> made;
    auto madeFuture = made.get_future();
    thread_ = std::thread([&, this] {
      id_ = GetCurrentThreadId();
      HWND hwnd = cls.Create(&recorder);
      made.set_value(hwnd);
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    });
    hwnd_ = madeFuture.get();
  }
  ~WindowThread() { Stop(); }

  void Stop() {
    if (!thread_.joinable()) return;
    PostThreadMessageA(id_, WM_QUIT, 0, 0);
    thread_.join();
  }

  HWND hwnd() const { return hwnd_; }
  DWORD id() const { return id_; }
  Recorder recorder;

 private:
  std::thread thread_;
  HWND hwnd_ = nullptr;
  std::atomic<DWORD> id_{0};
};

TEST(WindowMessages, PostsFromAnotherThreadArriveInOrder) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder);
  constexpr int kCount = 2000;
  std::thread poster([&] {
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(PostMessageA(hwnd, WM_USER + 3, i, -i));
  });
  std::vector<WPARAM> got;
  MSG msg;
  while (got.size() < kCount && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_USER + 3) {
      EXPECT_EQ(msg.hwnd, hwnd);
      EXPECT_EQ(msg.lParam, -static_cast<LPARAM>(msg.wParam));
      got.push_back(msg.wParam);
    }
    DispatchMessageA(&msg);
  }
  poster.join();
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(got[i], static_cast<WPARAM>(i));
  DestroyWindow(hwnd);
}

// Linux only: Wine has no limit, where Win32 documents 10,000 posted messages
// per queue and ERROR_NOT_ENOUGH_QUOTA beyond.
#ifndef _WIN32
TEST(WindowMessages, QueueHoldsTenThousandPostedMessages) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder);
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(PostMessageA(hwnd, WM_USER, i, 0)) << i;
  SetLastError(0);
  EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 10000, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
  EXPECT_FALSE(PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0));
  // Taking one makes room for one.
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_TRUE(PostMessageA(hwnd, WM_USER, 10000, 0));
  EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 10001, 0));
  // Destroying the window drops its messages.
  DestroyWindow(hwnd);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}
#endif

TEST(WindowMessages, SendAcrossThreadsIsHandledByTheOwnerWhileTheSenderWaits) {
  TestClass cls;
  WindowThread owner(cls);
  owner.recorder.handler = [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_USER + 7) return std::nullopt;
    std::this_thread::sleep_for(50ms);  // the sender must wait for this
    return static_cast<LRESULT>(wParam * 2);
  };
  EXPECT_EQ(SendMessageA(owner.hwnd(), WM_USER + 7, 21, 0), 42);
  auto handled = owner.recorder.Of(WM_USER + 7);
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].thread, owner.id());
  // Same thread: the procedure is called directly.
  Recorder mine;
  HWND local = cls.Create(&mine);
  mine.handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    return message == WM_USER ? std::optional<LRESULT>(5) : std::nullopt;
  };
  EXPECT_EQ(SendMessageA(local, WM_USER, 0, 0), 5);
  DestroyWindow(local);
}

TEST(WindowMessages, ThreadsSendingToEachOtherDoNotDeadlock) {
  TestClass cls;
  WindowThread a(cls);
  WindowThread b(cls);
  // A's handler sends to B while B is blocked sending to A (nested), and both
  // also send to each other at the same moment (crossed).
  a.recorder.handler = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_USER + 1) return static_cast<LRESULT>(wParam + 1);
    if (message == WM_USER + 2) return SendMessageA(b.hwnd(), WM_USER + 1, wParam, 0) * 10;
    return std::nullopt;
  };
  b.recorder.handler = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_USER + 1) return static_cast<LRESULT>(wParam + 100);
    if (message == WM_USER + 3) return SendMessageA(a.hwnd(), WM_USER + 2, wParam, 0);
    return std::nullopt;
  };
  // main -> B, B -> A, A -> B (B is blocked in its send and answers).
  auto nested = std::async(std::launch::async, [&] { return SendMessageA(b.hwnd(), WM_USER + 3, 1, 0); });
  ASSERT_EQ(nested.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(nested.get(), 1010);

  // Crossed: A and B each send to the other from inside a handler at once.
  std::atomic<int> arrived{0};
  auto crossed = [&](HWND target) -> std::optional<LRESULT> {
    arrived.fetch_add(1);
    while (arrived.load() < 2) std::this_thread::yield();
    return SendMessageA(target, WM_USER + 1, 0, 0);
  };
  a.recorder.handler = [&, inner = a.recorder.handler](HWND h, UINT m, WPARAM w, LPARAM l) {
    return m == WM_USER + 9 ? crossed(b.hwnd()) : inner(h, m, w, l);
  };
  b.recorder.handler = [&, inner = b.recorder.handler](HWND h, UINT m, WPARAM w, LPARAM l) {
    return m == WM_USER + 9 ? crossed(a.hwnd()) : inner(h, m, w, l);
  };
  PostMessageA(a.hwnd(), WM_USER + 9, 0, 0);
  PostMessageA(b.hwnd(), WM_USER + 9, 0, 0);
  // Both crossed sends complete: each side handled the other's WM_USER + 1.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while ((a.recorder.Count(WM_USER + 1) < 1 || b.recorder.Count(WM_USER + 1) < 2) &&
         std::chrono::steady_clock::now() < deadline)
    // A sleep between two looks at another thread's state, which sends no message.
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(a.recorder.Count(WM_USER + 1), 1u);
  EXPECT_EQ(b.recorder.Count(WM_USER + 1), 2u);
}

TEST(WindowMessages, SendToAWindowWhoseThreadEndedReturnsZero) {
  TestClass cls;
  Recorder recorder;
  HWND orphan = nullptr;
  std::thread([&] { orphan = cls.Create(&recorder); }).join();
  ASSERT_NE(orphan, nullptr);
  EXPECT_FALSE(IsWindow(orphan));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageA(orphan, WM_USER, 0, 0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, vx::testing::kLate);
  EXPECT_EQ(recorder.Count(WM_USER), 0u);
}

TEST(WindowMessages, SendReturnsZeroWhenTheTargetGoesWhileTheSenderWaits) {
  TestClass cls;
  struct Case {
    const char* what;
    bool destroyWindow;  // else the owner thread just ends
  };
  for (const Case& c : {Case{"destroyed", true}, Case{"thread ended", false}}) {
    Recorder recorder;
    std::promise<HWND> made;
    std::promise<void> senderWaiting;
    auto waitingFuture = senderWaiting.get_future();
    std::thread owner([&] {
      HWND hwnd = cls.Create(&recorder);
      made.set_value(hwnd);
      // Busy: handles nothing until the sender waits, then goes away.
      waitingFuture.wait();
      // A sleep: the sender is blocked in its send meanwhile.
      std::this_thread::sleep_for(50ms);
      if (c.destroyWindow) DestroyWindow(hwnd);
    });
    HWND hwnd = made.get_future().get();
    auto send = std::async(std::launch::async, [&] {
      senderWaiting.set_value();
      return SendMessageA(hwnd, WM_USER + 5, 0, 0);
    });
    ASSERT_EQ(send.wait_for(5s), std::future_status::ready) << c.what;
    EXPECT_EQ(send.get(), 0) << c.what;
    EXPECT_EQ(recorder.Count(WM_USER + 5), 0u) << c.what;
    owner.join();
  }
}

TEST(WindowMessages, QuitComesAfterPostedMessages) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder);
  PostQuitMessage(3);
  PostMessageA(hwnd, WM_USER + 1, 0, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 0, 0);
  MSG msg;
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  DestroyWindow(hwnd);
}

TEST(WindowMessages, FiltersAndNoRemove) {
  TestClass cls;
  Recorder ra, rb;
  HWND a = cls.Create(&ra);
  HWND b = cls.Create(&rb);
  PostMessageA(a, WM_USER + 1, 0, 0);
  PostMessageA(b, WM_USER + 2, 0, 0);
  PostMessageA(a, WM_USER + 3, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
  ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));  // still there after PM_NOREMOVE
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
  EXPECT_FALSE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
  ASSERT_TRUE(GetMessageA(&msg, a, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  // A filter naming no window is an error, not an endless wait.
  HWND gone = b;
  DestroyWindow(b);
  SetLastError(0);
  EXPECT_EQ(GetMessageA(&msg, gone, 0, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  DestroyWindow(a);
}

TEST(WindowMessages, MsgWaitWakesForHandlesPostsAndSends) {
  TestClass cls;
  Recorder recorder;
  HWND hwnd = cls.Create(&recorder);
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);

  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 30, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));

  std::thread setter([&] {
    // A sleep: the wait below is in progress when the event is set.
    std::this_thread::sleep_for(20ms);
    SetEvent(event);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 2000, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0));
  setter.join();
  ResetEvent(event);

  std::thread poster([&] {
    // A sleep: the wait below is in progress when the message is posted.
    std::this_thread::sleep_for(20ms);
    PostMessageA(hwnd, WM_USER, 0, 0);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 2000, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  poster.join();
  // A posted message does not wake a wait for sent messages only.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_SENDMESSAGE), static_cast<DWORD>(WAIT_TIMEOUT));
  Drain();

  // A send from another thread wakes a QS_SENDMESSAGE wait; a Peek then handles it.
  recorder.handler = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    return m == WM_USER + 4 ? std::optional<LRESULT>(77) : std::nullopt;
  };
  auto send = std::async(std::launch::async, [&] { return SendMessageA(hwnd, WM_USER + 4, 0, 0); });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 2000, QS_SENDMESSAGE), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));  // handled, not returned
  ASSERT_EQ(send.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(send.get(), 77);
  CloseHandle(event);
  DestroyWindow(hwnd);
}

}  // namespace
}  // namespace vx::testing
