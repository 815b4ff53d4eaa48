// The run limit of a session's order: exact counts, uniform draws over every
// valid order (a chi-square test against the orders listed by brute force),
// and the seed that replays a draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "protocol/SessionPlan.h"

namespace kaze {
namespace {

std::size_t LongestRun(const std::string& keys) {
  std::size_t longest = 0, run = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    run = i > 0 && keys[i] == keys[i - 1] ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  return longest;
}

// Every arrangement of the keys that meets the limit, by brute force.
std::vector<std::string> ValidArrangements(std::string keys, std::size_t limit) {
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> valid;
  do {
    if (LongestRun(keys) <= limit) valid.push_back(keys);
  } while (std::next_permutation(keys.begin(), keys.end()));
  return valid;
}

// The chi-square statistic's bound that a uniform sample passes with
// probability 0.999 (Wilson-Hilferty), for `categories` equally likely outcomes.
double ChiSquareBound(std::size_t categories) {
  const double df = static_cast<double>(categories - 1);
  constexpr double kZ = 3.090;  // the normal quantile of 0.999
  const double a = 2.0 / (9.0 * df);
  return df * std::pow(1.0 - a + kZ * std::sqrt(a), 3.0);
}

double ChiSquare(const std::map<std::string, int>& counts, std::size_t categories, int draws) {
  const double expected = static_cast<double>(draws) / static_cast<double>(categories);
  double statistic = 0;
  for (const auto& [order, count] : counts) statistic += (count - expected) * (count - expected) / expected;
  // Categories never drawn count too.
  statistic += static_cast<double>(categories - counts.size()) * expected;
  return statistic;
}

constexpr int kDraws = 100'000;

std::string AsKeys(const std::vector<bool>& sequence) {
  std::string keys;
  for (const bool yes : sequence) keys += yes ? 'y' : 'n';
  return keys;
}

TEST(RunLimit, CountsMatchTheListedOrders) {
  for (const auto& [keys, limit] : std::vector<std::pair<std::string, int>>{
           {"yyyynnn", 1}, {"yyyynnn", 2}, {"yyyyyyn", 2}, {"yyyyyynn", 2}, {"yyyyyyyynnnn", 3},
           {"yyyyyyyyyyn", 2}, {"yyy", 3}, {"yyy", 2}, {"", 1}, {"ynynynyn", 20}}) {
    const auto yes = static_cast<std::size_t>(std::count(keys.begin(), keys.end(), 'y'));
    EXPECT_EQ(CountRunLimitedSequences(yes, keys.size() - yes, limit),
              std::to_string(ValidArrangements(keys, static_cast<std::size_t>(limit)).size()))
        << keys << " max " << limit;
  }
  // Large bases are counted exactly: 2^100 orders of 100 alternating pairs.
  EXPECT_EQ(CountRunLimitedSequences(100, 100, 1), "2");
  EXPECT_EQ(CountRunLimitedSequences(200, 0, 20), "0");
  EXPECT_EQ(CountRunLimitedSequences(60, 60, 20).size(), 35u) << "about C(120, 60), 35 digits";
}

// Each small base: every valid answer sequence drawn about equally often, and
// every draw meets the limit.
TEST(RunLimit, DrawsAreUniformOverEveryValidSequence) {
  RandomSource random(20240501);
  for (const auto& [keys, limit] : std::vector<std::pair<std::string, int>>{
           {"yyyynnn", 2}, {"yyyyynnn", 2}, {"yyyyyyyynnnn", 3}, {"yyynnn", 1}, {"yyyyyyyyyynnn", 3}}) {
    const auto yes = static_cast<std::size_t>(std::count(keys.begin(), keys.end(), 'y'));
    const auto valid = ValidArrangements(keys, static_cast<std::size_t>(limit));
    std::map<std::string, int> counts;
    for (int draw = 0; draw < kDraws; ++draw) {
      const auto sequence = DrawRunLimitedSequence(yes, keys.size() - yes, limit, random);
      ASSERT_TRUE(sequence);
      const std::string drawn = AsKeys(*sequence);
      ASSERT_LE(LongestRun(drawn), static_cast<std::size_t>(limit)) << drawn;
      ++counts[drawn];
    }
    EXPECT_EQ(counts.size(), valid.size()) << keys << ": every valid sequence comes up";
    EXPECT_LT(ChiSquare(counts, valid.size(), kDraws), ChiSquareBound(valid.size())) << keys;
  }
  EXPECT_FALSE(DrawRunLimitedSequence(10, 1, 2, random)) << "no order meets it";
}

// The whole order: practice first in file order, then the measured slides in
// one of the valid orders, every one (slides, not only answers) equally likely.
TEST(RunLimit, OrdersOfSlidesAreUniformAndTheSeedReplaysThem) {
  const std::string correct = "nyyynn";  // slide 0 is practice
  RandomSource random(7);
  std::map<std::string, int> counts;
  for (int draw = 0; draw < kDraws; ++draw) {
    const auto order = RunLimitedOrder(correct, 1, true, 2, random);
    ASSERT_EQ(order.size(), 6u);
    ASSERT_EQ(order[0], 0u);
    std::string keys, slides;
    for (std::size_t i = 1; i < order.size(); ++i) {
      keys += correct[order[i]];
      slides += static_cast<char>('0' + order[i]);
    }
    ASSERT_LE(LongestRun(keys), 2u) << slides;
    ++counts[slides];
  }
  // Valid answer sequences of yyynn under 2, times 3! and 2! placements of the slides.
  const std::size_t orders = ValidArrangements("yyynn", 2).size() * 6 * 2;
  EXPECT_EQ(counts.size(), orders);
  EXPECT_LT(ChiSquare(counts, orders, kDraws), ChiSquareBound(orders));
  RandomSource first(99), again(99);
  EXPECT_EQ(RunLimitedOrder("yyyyyynnnnnyyn", 0, true, 2, first), RunLimitedOrder("yyyyyynnnnnyyn", 0, true, 2, again));
  RandomSource any(1);
  EXPECT_EQ(RunLimitedOrder("yyyn", 0, false, 1, any), (std::vector<std::size_t>{0, 1, 2, 3}))
      << "file order is kept (checked when the base is loaded)";
}

}  // namespace
}  // namespace kaze
