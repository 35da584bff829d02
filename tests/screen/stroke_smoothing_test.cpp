// The draw test's smoothing filter: stroke start, weight adaptation, worked
// values, and settings it must survive.
#include <gtest/gtest.h>

#include "screen/stroke_smoothing.h"

namespace {

constexpr FilterCoefficients kDefaults = {4, 4, 4, 12, 36, 1, 256, 1};

struct Stroke {
  SmoothingState state;
  FilterCoefficients coefficients = kDefaults;
  int32_t Feed(int32_t x, bool touching = true) {
    int32_t y = x;
    SmoothPoint(state, coefficients, touching, x, y);
    EXPECT_EQ(x, y);  // both axes filter alike
    return x;
  }
};

TEST(SmoothPoint, WorkedStroke) {
  Stroke s;
  EXPECT_EQ(s.Feed(1000), 1000);  // the first point passes unchanged
  EXPECT_EQ(s.state.filterIndex, 1);
  EXPECT_EQ(s.state.xWeights[3], 11);
  // history 1000 1200 1000 1000, weights 4 4 4 10: (12000 + 12000) / 22
  EXPECT_EQ(s.Feed(1200), 1090);
  // release: history 1000 1090 1300 1000, newest weight 9: 24060 / 21
  EXPECT_EQ(s.Feed(1300, false), 1145);
  EXPECT_EQ(s.state.filterIndex, -1);
  EXPECT_EQ(s.state.xHistory[2], 1300);  // a released sample is not replaced
}

TEST(SmoothPoint, NewestWeightFollowsTheSpeed) {
  struct Case {
    const char* name;
    int32_t step;  // alternate by this much (slow) or run away by it (fast)
    bool fast;
  } cases[] = {{"slow", 100, false}, {"fast", 1000, true}};
  for (const Case& c : cases) {
    Stroke s;
    s.Feed(5000);
    EXPECT_EQ(s.state.xWeights[3], 11) << c.name;  // the start point itself did not move
    int32_t expected = 11;
    for (int n = 1; n < 40; ++n) {
      const int32_t x = c.fast ? 5000 + n * c.step : 5000 + (n % 2) * c.step;
      s.Feed(x);
      expected = c.fast ? std::min(expected + 1, 36) : std::max(expected - 1, 1);
      ASSERT_EQ(s.state.xWeights[3], expected) << c.name << " report " << n;
      ASSERT_EQ(s.state.xWeightSum, 12 + expected) << c.name << " report " << n;
    }
  }
}

TEST(SmoothPoint, PointsPassUnchangedWhenTheFilterCannotAct) {
  struct Case {
    const char* name;
    FilterCoefficients coefficients;
  } cases[] = {
      {"switched off", {4, 4, 4, 12, 36, 1, 256, 0}},
      {"weights add up to 0", {0, 0, 0, 0, 0, 0, 256, 1}},
      {"weights cancel", {3, -2, -2, 1, 1, 1, 256, 1}},
  };
  for (const Case& c : cases) {
    Stroke s;
    s.coefficients = c.coefficients;
    for (int32_t x : {700, 900, 1400, 1200}) EXPECT_EQ(s.Feed(x), x) << c.name;
    EXPECT_EQ(s.Feed(1500, false), 1500) << c.name;
  }
}

TEST(SmoothPoint, ReleaseWithoutStrokeChangesNothing) {
  Stroke s;
  const SmoothingState before = s.state;
  EXPECT_EQ(s.Feed(4321, false), 4321);
  EXPECT_EQ(s.state.filterIndex, before.filterIndex);
  EXPECT_EQ(s.state.xWeightSum, before.xWeightSum);
  // and the next stroke starts fresh
  EXPECT_EQ(s.Feed(100), 100);
  EXPECT_EQ(s.state.filterIndex, 1);
}

TEST(SmoothPoint, AxesKeepTheirOwnHistory) {
  SmoothingState state;
  int32_t x = 1000, y = 3000;
  SmoothPoint(state, kDefaults, true, x, y);
  x = 1200;
  y = 3000;
  SmoothPoint(state, kDefaults, true, x, y);
  EXPECT_EQ(x, 1090);
  EXPECT_EQ(y, 3000);
}

}  // namespace
