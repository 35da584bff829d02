// The draw test's smoothing filter: a weighted average of the last four samples
// of a stroke in which the newest sample's weight grows with fast movement and
// shrinks with slow movement.
#pragma once

#include <cstdint>

#include "Vantrix.h"

// The driver's filter settings are the callers' FilterCoefficients record: the
// four starting weights (oldest sample first), the newest sample's weight at
// most and at least, the movement between samples that counts as fast, and 0
// for no smoothing.
static_assert(sizeof(FilterCoefficients) == 32, "the driver exchanges 32 bytes");

// Filter state of one stroke; both axes share filterIndex.
struct SmoothingState {
  int32_t xWeightSum = 0;
  int32_t yWeightSum = 0;
  int32_t xHistory[4] = {};
  int32_t yHistory[4] = {};
  int32_t filterIndex = -1;  // ring slot written next; -1: no stroke in progress
  int32_t xWeights[4] = {};  // index 0 for the oldest sample, 3 for the newest
  int32_t yWeights[4] = {};
};

// Smooths the point (X, Y) of a touch report in place. TOUCHING 0 ends the
// stroke. A weight sum of 0 leaves that coordinate unchanged (there is nothing
// to average by).
void SmoothPoint(SmoothingState& state, const FilterCoefficients& coefficients, bool touching, int32_t& x,
                 int32_t& y);
