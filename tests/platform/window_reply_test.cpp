// InSendMessage and ReplyMessage: a procedure handling a message sent from
// another thread releases the sender early with its chosen result.
#include <atomic>
#include <future>
#include <thread>

#include "window_fixture.h"

namespace vx::testing {
namespace {

constexpr UINT kAsk = WM_USER + 40;

TEST(WindowReply, ReplyMessageReleasesTheSenderBeforeTheProcedureReturns) {
  TestClass cls;
  Recorder recorder;
  std::atomic<bool> insideSend{false};
  std::atomic<BOOL> firstReply{FALSE}, secondReply{FALSE};
  std::promise<void> senderReleased;
  auto released = senderReleased.get_future();
  recorder.handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != kAsk) return std::nullopt;
    insideSend = InSendMessage() != FALSE;
    firstReply = ReplyMessage(42);
    secondReply = ReplyMessage(43);  // still in a sent message, but the sender has its answer
    // The sender returns while this procedure is still running.
    released.wait_for(std::chrono::seconds(5));
    return 7;  // not seen by the sender any more
  };
  std::promise<HWND> made;
  auto madeFuture = made.get_future();
  DWORD ownerId = 0;
  std::thread owner([&] {
    ownerId = GetCurrentThreadId();
    made.set_value(cls.Create(&recorder));
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  });
  HWND hwnd = madeFuture.get();

  EXPECT_EQ(SendMessageA(hwnd, kAsk, 0, 0), 42);
  senderReleased.set_value();
  PostThreadMessageA(ownerId, WM_QUIT, 0, 0);
  owner.join();
  // Read only now: the sender was released before the procedure went on.
  EXPECT_TRUE(insideSend);
  EXPECT_TRUE(firstReply);
  EXPECT_TRUE(secondReply);
}

TEST(WindowReply, ASameThreadSendIsNoSentMessage) {
  TestClass cls;
  Recorder recorder;
  BOOL inside = TRUE, replied = TRUE;
  recorder.handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != kAsk) return std::nullopt;
    inside = InSendMessage();
    replied = ReplyMessage(1);
    return 5;
  };
  HWND hwnd = cls.Create(&recorder);
  EXPECT_EQ(SendMessageA(hwnd, kAsk, 0, 0), 5);
  EXPECT_FALSE(inside);
  EXPECT_FALSE(replied);
  EXPECT_FALSE(InSendMessage());
  DestroyWindow(hwnd);
}

}  // namespace
}  // namespace vx::testing
