// Division by a positive divisor fixed in advance, by a multiplication and two
// shifts, with the same result as the integer division (truncated toward zero)
// it replaces, for every numerator below 2^61 in magnitude.
//
// Why it is exact. For the divisor d, let l = max(1, ceil(log2 d)), so that
// d <= 2^l, k = 61 + l and m = floor(2^k / d) + 1, so m * d = 2^k + e with
// 0 < e <= d. Then for a numerator n with |n| < 2^61,
//   n * m / 2^k = n / d + n * e / (d * 2^k),  and  |n| * e < 2^61 * 2^l = 2^k,
// so the second term is below 1 / d in magnitude and has the sign of n.
// - n >= 0, n = q * d + r (0 <= r < d): n * m / 2^k lies in
//   [q + r / d, q + (r + 1) / d), inside [q, q + 1): its floor is q.
// - n < 0: n * m / 2^k lies in (n / d - 1 / d, n / d), strictly below n / d
//   and above the integer below it (n / d is at least 1 / d above it when it
//   is not itself an integer), so its floor is trunc(n / d) - 1.
// Hence trunc(n / d) = floor(n * m / 2^k) + (n < 0 ? 1 : 0). m <= 2^62 + 1
// (2^k / d < 2^62 when l = ceil(log2 d) >= 1, and 2^62 when d = 1), so the
// signed product (4n) * m fits 128 bits; its high 64 bits are
// floor(n * m / 2^62), and an arithmetic shift by l - 1 gives
// floor(n * m / 2^k).
#pragma once

#include <cstdint>

// The high 64 bits of the 128-bit signed product A * B, from 32-bit parts, for
// compilers without a 128-bit type (32-bit targets).
constexpr int64_t MultiplyHighIn32BitParts(int64_t a, int64_t b) {
  const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
  const uint64_t aLow = ua & 0xFFFFFFFFu, aHigh = ua >> 32, bLow = ub & 0xFFFFFFFFu, bHigh = ub >> 32;
  const uint64_t low = aLow * bLow, cross1 = aHigh * bLow, cross2 = aLow * bHigh;
  const uint64_t middle = (low >> 32) + (cross1 & 0xFFFFFFFFu) + (cross2 & 0xFFFFFFFFu);  // below 3 * 2^32
  const uint64_t unsignedHigh = aHigh * bHigh + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32);
  // Two's complement: a negative factor contributes (factor + 2^64) * other.
  return static_cast<int64_t>(unsignedHigh - (a < 0 ? ub : 0) - (b < 0 ? ua : 0));
}

// floor(2^K / D) for D > 0 when it is below 2^64, one bit of 2^K at a time:
// the remainder stays below D, so for D <= 2^63 doubling it cannot overflow.
constexpr uint64_t PowerOfTwoQuotient(int k, uint64_t d) {
  uint64_t quotient = d == 1 ? 1 : 0, remainder = d == 1 ? 0 : 1;
  for (int bit = 0; bit < k; ++bit) {
    quotient <<= 1;
    remainder <<= 1;
    if (remainder >= d) {
      remainder -= d;
      quotient |= 1;
    }
  }
  return quotient;
}

// The high 64 bits of the 128-bit signed product A * B.
[[gnu::always_inline]] inline int64_t MultiplyHigh(int64_t a, int64_t b) {
#if defined(__SIZEOF_INT128__)
  return static_cast<int64_t>((static_cast<__int128>(a) * b) >> 64);
#else
  return MultiplyHighIn32BitParts(a, b);
#endif
}

class ExactDivisor {
 public:
  // Numerators must be below 2^61 in magnitude.
  static constexpr int kNumeratorBits = 61;

  // DIVISOR > 0, at most 2^61.
  explicit ExactDivisor(int64_t divisor) : multiplier_(0), shift_(0) {
    const uint64_t d = static_cast<uint64_t>(divisor);
    int l = 1;
    while ((uint64_t{1} << l) < d) ++l;
    shift_ = l - 1;
    // floor(2^k / d) < 2^63.
    multiplier_ = static_cast<int64_t>(PowerOfTwoQuotient(kNumeratorBits + l, d) + 1);
  }

  // N / divisor truncated toward zero, for |N| < 2^61.
  [[gnu::always_inline]] inline int64_t Divide(int64_t n) const {
    return (MultiplyHigh(n * 4, multiplier_) >> shift_) - (n >> 63);
  }

 private:
  int64_t multiplier_;
  int shift_;
};

// Division by a positive divisor d fixed in advance for numerators n with
// |n| < 2^61 and |n| * d < 2^62, taken as 4n: one multiplication, no shift.
// The proof above with k = 62 (m = floor(2^62 / d) + 1, m * d = 2^62 + e,
// 0 < e <= d): |n| * e <= |n| * d < 2^k, so again
// trunc(n / d) = floor(n * m / 2^62) + (n < 0 ? 1 : 0), and floor(n * m / 2^62)
// is the high 64 bits of (4n) * m. m <= 2^62 + 1.
class BoundedDivisor {
 public:
  // DIVISOR > 0.
  explicit BoundedDivisor(int64_t divisor)
      : multiplier_(static_cast<int64_t>(PowerOfTwoQuotient(62, static_cast<uint64_t>(divisor)) + 1)) {}

  // Whether every numerator up to LARGEST in magnitude divides exactly.
  static bool Holds(int64_t largest, int64_t divisor) {
    return largest < (int64_t{1} << 61) && largest < (int64_t{1} << 62) / divisor;
  }

  // n / divisor truncated toward zero, from N4 = 4n.
  [[gnu::always_inline]] inline int64_t DivideQuadrupled(int64_t n4) const {
    return MultiplyHigh(n4, multiplier_) - (n4 >> 63);
  }

 private:
  int64_t multiplier_;
};
