// The read deadline timer: which expiry it keeps, and when a passed one stops
// making its descriptor readable.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>

#include "platform/serial/deadline_timer.h"

namespace vx::testing {
namespace {

using platform::DeadlineTimer;
using Clock = DeadlineTimer::Clock;
using std::chrono::milliseconds;

bool ReadableWithin(const DeadlineTimer& timer, int ms) {
  pollfd fd{timer.fd(), POLLIN, 0};
  return poll(&fd, 1, ms) == 1;
}

TEST(DeadlineTimer, KeepsTheEarlierOfTwoDeadlines) {
  DeadlineTimer timer;
  ASSERT_TRUE(timer);
  timer.Set(Clock::now() + milliseconds(20));
  timer.Set(Clock::now() + std::chrono::seconds(30));  // later: the 20 ms expiry stays
  EXPECT_TRUE(ReadableWithin(timer, 2000));

  DeadlineTimer replaced;
  replaced.Set(Clock::now() + std::chrono::seconds(30));
  replaced.Set(Clock::now() + milliseconds(20));  // earlier: replaces the 30 s one
  EXPECT_TRUE(ReadableWithin(replaced, 2000));
}

// Sets TIMER to a deadline already passed and looks at it once, as its
// watcher does when the descriptor becomes readable.
void ExpireAndLookOnce(DeadlineTimer& timer) {
  timer.Set(Clock::now() - milliseconds(1));
  ASSERT_TRUE(ReadableWithin(timer, 2000));
  timer.Acknowledge();
}

TEST(DeadlineTimer, APassedExpiryEndsWithTheNextSettingOrTheSecondLook) {
  DeadlineTimer timer;
  ExpireAndLookOnce(timer);
  EXPECT_TRUE(ReadableWithin(timer, 0)) << "the first look leaves the expiry for the next setting";
  timer.Set(Clock::now() + std::chrono::seconds(30));
  EXPECT_FALSE(ReadableWithin(timer, 20)) << "the setting clears it";

  DeadlineTimer lookedAtTwice;
  ExpireAndLookOnce(lookedAtTwice);
  lookedAtTwice.Acknowledge();
  EXPECT_FALSE(ReadableWithin(lookedAtTwice, 20)) << "a second look reads it out";
  lookedAtTwice.Set(Clock::now() + milliseconds(10));  // and a new deadline still fires
  EXPECT_TRUE(ReadableWithin(lookedAtTwice, 2000));

  DeadlineTimer disarmed;
  ExpireAndLookOnce(disarmed);
  disarmed.Disarm();
  EXPECT_FALSE(ReadableWithin(disarmed, 20)) << "a disarmed timer keeps no expiry";
}

}  // namespace
}  // namespace vx::testing
