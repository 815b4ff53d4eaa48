// Whole numbers of any size, checked against 128-bit arithmetic and against
// decimal texts worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "protocol/Natural.h"
#include "protocol/WideDecimal.h"

namespace kaze {
namespace {

using testing::Decimal;

using Wide = unsigned __int128;

// Builds a Natural from two 64-bit halves, high * 2^64 + low. 2^64 does not fit the 64-bit
// constructor, so it is made as 2^32 * 2^32. The helper itself relies on Natural's product and
// sum, so a fault in either can show up in any check that uses it.
Natural FromWide(Wide value) {
  return Natural(static_cast<std::uint64_t>(value >> 64)) *
             (Natural(std::uint64_t{1} << 32) * Natural(std::uint64_t{1} << 32)) +
         Natural(static_cast<std::uint64_t>(value));
}

// Operands across limb boundaries and carries: sums, differences and
// products within 128 bits agree with the machine's.
TEST(Natural, ArithmeticAgreesWith128Bits) {
  // Held as Wide so that max64 + 1 and max64 * 3 + 7 carry into the upper half instead of wrapping
  // at 64 bits.
  const Wide max64 = ~std::uint64_t{0};
  std::vector<Wide> values = {0,
                              1,
                              2,
                              9,
                              max64 - 1,
                              max64,
                              max64 + 1,
                              max64 * 3 + 7,
                              (Wide{1} << 100) + 12345,
                              (Wide{1} << 127) - 1,
                              Wide{10'000'000'000'000'000'000u}};
  RandomSource random(11);
  for (int i = 0; i < 40; ++i) values.push_back((Wide{random.Bits()} << random.Random(64)) ^ random.Bits());
  for (const Wide a : values) {
    EXPECT_EQ(FromWide(a).Decimal(), Decimal(a));
    for (const Wide b : values) {
      const Natural x = FromWide(a), y = FromWide(b);
      EXPECT_EQ(x < y, a < b);
      EXPECT_EQ(x == y, a == b);
      // Wide wraps at 2^128, and a wrapped sum is smaller than its operand; such pairs are skipped
      // because the machine's answer is no longer the true one.
      if (a + b >= a) {
        EXPECT_EQ((x + y).Decimal(), Decimal(a + b));
      }
      // A natural number has no negative values, so only differences of zero or more are asked
      // for.
      if (b <= a) {
        EXPECT_EQ((x - y).Decimal(), Decimal(a - b));
      }
      // The product fits in 128 bits exactly when a <= max / b; b == 0 is tested first to avoid
      // dividing by zero.
      if (b == 0 || a <= (~Wide{0}) / b) {
        EXPECT_EQ((x * y).Decimal(), Decimal(a * b));
      }
      // AddDifference computes z + y - c in place. c may exceed y as long as the total is not
      // negative: with a = max64, b = 0 and c = max64 the result is 0.
      for (const Wide c : {Wide{0}, Wide{1}, max64, b / 2, b}) {
        if (a + b < a || c > a + b) continue;
        Natural z = x;
        z.AddDifference(y, FromWide(c));
        EXPECT_EQ(z.Decimal(), Decimal(a + b - c));
      }
    }
  }
  EXPECT_EQ(FromWide(Wide{1} << 100).BitLength(), 101u);
  EXPECT_EQ(Natural().BitLength(), 0u);
}

// Numbers beyond 128 bits: 2^256 and 30! squared, decimal texts from tables.
TEST(Natural, LargeProductsReadAsTheirDecimalTexts) {
  Natural power(1);
  // Doubling 1 256 times gives 2^256. The operand is also the target, so += must cope with adding
  // a number to itself.
  for (int i = 0; i < 256; ++i) power += power;
  EXPECT_EQ(power.Decimal(), "115792089237316195423570985008687907853269984665640564039457584007913129639936");
  Natural factorial(1);
  for (std::uint64_t i = 2; i <= 30; ++i) factorial = factorial * Natural(i);
  EXPECT_EQ(factorial.Decimal(), "265252859812191058636308480000000");
  EXPECT_EQ((factorial * factorial).Decimal(), "70359079638545882374689246780656119576032161719910400000000000000");
  // Subtracting 1 from 2^256 borrows through every lower bit, and adding it back carries all the
  // way up again.
  EXPECT_EQ((power - Natural(1) + Natural(1)).Decimal(), power.Decimal());
}

// Every number below the bound comes up about equally often, none at or above it.
TEST(Natural, UniformBelowIsUniform) {
  RandomSource random(5);
  for (const std::uint64_t bound : {1u, 2u, 3u, 5u, 100u}) {
    std::map<std::string, int> counts;
    constexpr int kDraws = 20'000;
    for (int i = 0; i < kDraws; ++i) {
      const Natural drawn = Natural::UniformBelow(Natural(bound), random);
      ASSERT_LT(drawn, Natural(bound));
      ++counts[drawn.Decimal()];
    }
    // The loop below sees only values that were drawn, so a value that never came up is caught
    // here.
    EXPECT_EQ(counts.size(), bound);
    const double expected = static_cast<double>(kDraws) / static_cast<double>(bound);
    // The tolerance is about five standard deviations: for bound 100, 200 draws are expected per
    // value, give or take about 72.
    for (const auto& [value, count] : counts) EXPECT_NEAR(count, expected, 5 * std::sqrt(expected) + 1) << value;
  }
  // Above 64 bits: below 3 * 2^64, each third about as often.
  const Natural bound = FromWide(Wide{3} << 64);
  std::map<int, int> thirds;
  constexpr int kDraws = 3000;
  for (int i = 0; i < kDraws; ++i) {
    const Natural drawn = Natural::UniformBelow(bound, random);
    ASSERT_LT(drawn, bound);
    // The thirds are split at 2^64 and 2 * 2^64, so two of the three hold only numbers wider than
    // 64 bits.
    ++thirds[drawn < FromWide(Wide{1} << 64) ? 0 : drawn < FromWide(Wide{2} << 64) ? 1 : 2];
  }
  for (const auto& [third, count] : thirds) EXPECT_NEAR(count, kDraws / 3, 5 * std::sqrt(kDraws / 3.0)) << third;
  EXPECT_EQ(thirds.size(), 3u);
}

}  // namespace
}  // namespace kaze
