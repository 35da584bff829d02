/*
 * Smooths touch points with a weighted average of four positions per axis. The history is a ring,
 * filterIndex is the slot for the next sample, and -1 means no stroke is in progress. The first
 * touch fills the ring, later points replace the oldest slot, and the release point is still
 * smoothed.
 */
#include "screen/stroke_smoothing.h"

namespace {

// Two's-complement addition: settings from the driver may be anything.
int32_t Add(int32_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

struct Axis {
  int32_t* history;
  int32_t* weights;
  int32_t* weightSum;
};

void StartStroke(Axis axis, const FilterCoefficients& c, int32_t sample) {
  const int32_t initialWeights[4] = {c.oldestWeight, c.secondOldestWeight, c.secondNewestWeight, c.newestStartWeight};
  int32_t sum = 0;
  for (int i = 0; i < 4; ++i) {
    axis.history[i] = sample;
    axis.weights[i] = initialWeights[i];
    sum = Add(sum, initialWeights[i]);
  }
  *axis.weightSum = sum;
}

// The newest weight rises by one on a large movement and falls by one on a small one, within its
// limits. With weights 1, 2, 3, 3, a maximum above 3 and history 100, 100, 100, 200, a jump over
// the threshold makes the last weight 4, giving 1400 / 10 = 140.
int32_t Smooth(Axis axis, const FilterCoefficients& c, int newest, bool strokeGoesOn, int32_t sample) {
  const int64_t previous = axis.history[(newest + 3) % 4];
  int64_t d = int64_t{axis.history[newest]} - previous;
  if (d < 0) d = -d;
  int32_t& newestWeight = axis.weights[3];
  if (d > c.movementThreshold) {
    if (newestWeight < c.newestMaxWeight) {
      ++newestWeight;
      *axis.weightSum = Add(*axis.weightSum, 1);
    }
  } else if (newestWeight > c.newestMinWeight) {
    --newestWeight;
    *axis.weightSum = Add(*axis.weightSum, -1);
  }
  if (*axis.weightSum == 0) return sample;

  // Exact for any plausible settings; wraps rather than overflows for absurd ones.
  uint64_t total = 0;
  // Weights go by age: with newest at 1, slots 2, 3, 0, 1 pair with weights[0] to weights[3].
  for (int i = 0; i < 4; ++i) {
    total += static_cast<uint64_t>(int64_t{axis.history[(newest + 1 + i) % 4]} * axis.weights[i]);
  }
  // Dividing the lowest 64-bit value by -1 would overflow, so that case negates in unsigned
  // arithmetic.
  const int64_t quotient = *axis.weightSum == -1 ? static_cast<int64_t>(0 - total)
                                                 : static_cast<int64_t>(total) / *axis.weightSum;
  const int32_t result = static_cast<int32_t>(quotient);
  // Storing the result makes later averages build on smoothed positions.
  if (strokeGoesOn) axis.history[newest] = result;
  return result;
}

}  // namespace

void SmoothPoint(SmoothingState& s, const FilterCoefficients& c, bool touching, int32_t& x, int32_t& y) {
  if (c.enabled == 0) return;
  const Axis ax{s.xHistory, s.xWeights, &s.xWeightSum};
  const Axis ay{s.yHistory, s.yWeights, &s.yWeightSum};

  int newest;
  if (touching && s.filterIndex == -1) {
    StartStroke(ax, c, x);
    StartStroke(ay, c, y);
    newest = 0;
    s.filterIndex = 1;
  } else if (s.filterIndex == -1) {
    return;  // a release with no stroke in progress
  } else {
    newest = s.filterIndex;
    s.xHistory[newest] = x;
    s.yHistory[newest] = y;
    s.filterIndex = touching ? (s.filterIndex + 1) % 4 : -1;
  }
  const bool strokeGoesOn = s.filterIndex >= 0;
  x = Smooth(ax, c, newest, strokeGoesOn, x);
  y = Smooth(ay, c, newest, strokeGoesOn, y);
}
