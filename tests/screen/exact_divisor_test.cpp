// The multiply-and-shift division against the integer division it replaces, at
// the numerators where a rounding fault would show: next to every multiple of
// the divisor, at the ends of the range, and at random.
#include "screen/exact_divisor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int64_t kLimit = (int64_t{1} << ExactDivisor::kNumeratorBits) - 1;  // largest numerator magnitude

// Divisors at and next to powers of two, small ones, the calibration's
// determinants' size, and the ends of the range.
const int64_t kDivisors[] = {1,
                             2,
                             3,
                             5,
                             7,
                             100,
                             641,
                             1023,
                             1024,
                             1025,
                             (1843 * 1843) / 4,
                             (int64_t{1} << 20) - 1,
                             (int64_t{1} << 20) + 1,
                             2147483647,
                             (int64_t{1} << 32) + 15,
                             (int64_t{1} << 47) - 1,
                             (int64_t{1} << 60) + 3,
                             int64_t{1} << 61};

// Numerators up to LIMIT in magnitude.
std::vector<int64_t> NumeratorsFor(int64_t d, int64_t limit, std::mt19937_64& random) {
  std::vector<int64_t> n = {0, 1, limit, limit - 1};
  const int64_t largestK = limit / d;
  for (int64_t k : {int64_t{1}, int64_t{2}, int64_t{3}, int64_t{1000}, largestK / 2, largestK - 1, largestK}) {
    if (k < 1 || k > largestK) continue;
    for (int64_t delta : {int64_t{-1}, int64_t{0}, int64_t{1}}) {
      const int64_t v = k * d + delta;
      if (v <= limit) n.push_back(v);
    }
  }
  // Anywhere in the range, and within a few multiples of the divisor.
  std::uniform_int_distribution<int64_t> any(-limit, limit);
  const int64_t near = d <= limit / 4 ? d * 4 : limit;
  std::uniform_int_distribution<int64_t> small(-near, near);
  for (int i = 0; i < 2000; ++i) {
    n.push_back(any(random));
    n.push_back(small(random));
  }
  const size_t positives = n.size();
  for (size_t i = 0; i < positives; ++i) n.push_back(-n[i]);
  return n;
}

TEST(ExactDivisor, MatchesIntegerDivisionNextToEveryKindOfMultiple) {
  std::mt19937_64 random(61);
  for (int64_t d : kDivisors) {
    const ExactDivisor divisor(d);
    for (int64_t n : NumeratorsFor(d, kLimit, random)) {
      ASSERT_EQ(divisor.Divide(n), n / d) << n << " / " << d;
    }
  }
}

TEST(ExactDivisor, MatchesIntegerDivisionForEveryNumeratorNearZero) {
  for (int64_t d = 1; d <= 300; ++d) {
    const ExactDivisor divisor(d);
    for (int64_t n = -5000; n <= 5000; ++n) ASSERT_EQ(divisor.Divide(n), n / d) << n << " / " << d;
  }
}

// The bounded divisor up to its bound (|n| < 2^61 and |n| * d < 2^62), which
// is what a numerator one beyond it is refused by.
TEST(BoundedDivisor, MatchesIntegerDivisionUpToItsBound) {
  std::mt19937_64 random(62);
  for (int64_t d : kDivisors) {
    const int64_t limit = std::min(kLimit, (int64_t{1} << 62) / d - 1);
    ASSERT_TRUE(BoundedDivisor::Holds(limit, d)) << d;
    ASSERT_FALSE(BoundedDivisor::Holds(limit + 1, d)) << d;
    const BoundedDivisor divisor(d);
    for (int64_t n : NumeratorsFor(d, limit, random)) {
      ASSERT_EQ(divisor.DivideQuadrupled(n * 4), n / d) << n << " / " << d;
    }
    for (int64_t n = -3000; n <= 3000; ++n) ASSERT_EQ(divisor.DivideQuadrupled(n * 4), n / d) << n << " / " << d;
  }
}

// The 32-bit parts stand in for the 128-bit product on compilers without one
// (the 32-bit Windows build); here both exist.
TEST(ExactDivisor, ThirtyTwoBitPartsGiveTheFullProductsHighHalf) {
#if defined(__SIZEOF_INT128__)
  std::mt19937_64 random(32);
  std::vector<int64_t> values = {
      0, 1, -1, INT64_MAX, INT64_MIN, (int64_t{1} << 62) + 1, -(int64_t{1} << 62), 0xFFFFFFFF, -0xFFFFFFFFLL};
  for (int i = 0; i < 200; ++i) values.push_back(static_cast<int64_t>(random()));
  for (int64_t a : values) {
    for (int64_t b : values) {
      const int64_t expected = static_cast<int64_t>((static_cast<__int128>(a) * b) >> 64);
      ASSERT_EQ(MultiplyHighIn32BitParts(a, b), expected) << a << " * " << b;
    }
  }
#else
  GTEST_SKIP() << "no 128-bit type to compare with";
#endif
}

}  // namespace
