// The run limit of a session's order: exact counts, uniform draws over every
// valid order (a chi-square test against the orders listed by brute force),
// and the seed that replays a draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "protocol/RunLimitedSequences.h"
#include "protocol/SessionPlan.h"
#include "protocol/WideDecimal.h"

namespace kaze {
namespace {

using testing::Decimal;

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
  for (const auto& [keys, limit] : std::vector<std::pair<std::string, int>>{{"yyyynnn", 1},
                                                                            {"yyyynnn", 2},
                                                                            {"yyyyyyn", 2},
                                                                            {"yyyyyynn", 2},
                                                                            {"yyyyyyyynnnn", 3},
                                                                            {"yyyyyyyyyyn", 2},
                                                                            {"yyy", 3},
                                                                            {"yyy", 2},
                                                                            {"", 1},
                                                                            {"ynynynyn", 20}}) {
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

// The sequences counted answer by answer, the state being the answers left of
// each kind and the current run (its answer and length): no runs are split.
unsigned __int128 CountByPosition(int yes, int no, int limit) {
  // ways[y][n][answer][run]: sequences of y yes and n no answers still to place after a run.
  std::map<std::tuple<int, int, int, int>, unsigned __int128> ways;
  const auto count = [&](auto& self, int y, int n, int answer, int run) -> unsigned __int128 {
    if (y == 0 && n == 0) return 1;
    const auto key = std::make_tuple(y, n, answer, run);
    if (const auto found = ways.find(key); found != ways.end()) return found->second;
    unsigned __int128 total = 0;
    if (y > 0 && !(answer == 1 && run == limit)) total += self(self, y - 1, n, 1, answer == 1 ? run + 1 : 1);
    if (n > 0 && !(answer == 0 && run == limit)) total += self(self, y, n - 1, 0, answer == 0 ? run + 1 : 1);
    return ways[key] = total;
  };
  return count(count, yes, no, -1, 0);
}

// Bases too large to list, up to 2^128 orders, against a count by position;
// with a limit no run reaches, every arrangement: the binomial coefficient.
TEST(RunLimit, CountsMatchACountByPosition) {
  for (const auto& [yes, no, limit] : std::vector<std::tuple<int, int, int>>{{40, 40, 3},
                                                                             {50, 20, 3},
                                                                             {60, 20, 3},
                                                                             {20, 60, 3},
                                                                             {30, 30, 1},
                                                                             {31, 30, 1},
                                                                             {45, 45, 2},
                                                                             {35, 35, 7},
                                                                             {1, 0, 1},
                                                                             {0, 2, 2},
                                                                             {0, 3, 2},
                                                                             {17, 5, 20},
                                                                             {61, 20, 3}}) {
    EXPECT_EQ(CountRunLimitedSequences(yes, no, limit), Decimal(CountByPosition(yes, no, limit)))
        << yes << " y, " << no << " n, max " << limit;
  }
  unsigned __int128 binomial = 1;  // C(120, 60)
  for (int i = 1; i <= 60; ++i) binomial = binomial * static_cast<unsigned __int128>(60 + i) / i;
  EXPECT_EQ(CountRunLimitedSequences(60, 60, 60), Decimal(binomial));
}

// Each small base: every valid answer sequence drawn about equally often, and
// every draw meets the limit.
TEST(RunLimit, DrawsAreUniformOverEveryValidSequence) {
  RandomSource random(20240501);
  // Runs short and long for their answer, limits that bind and that barely do.
  for (const auto& [keys, limit] : std::vector<std::pair<std::string, int>>{{"yyyynnn", 2},
                                                                            {"yyyyynnn", 2},
                                                                            {"yyyyyyyynnnn", 3},
                                                                            {"yyynnn", 1},
                                                                            {"yyyyyyyyyynnn", 3},
                                                                            {"yyyyyyyyynn", 3},
                                                                            {"yyyyyyyynnnnnnnn", 3},
                                                                            {"yyyyyyyyyyynnn", 4},
                                                                            {"yyyyyyyyyyyynnnn", 5},
                                                                            {"yyyyyyyyyyn", 20},
                                                                            {"yyyyyyy", 7}}) {
    const auto yes = static_cast<std::size_t>(std::count(keys.begin(), keys.end(), 'y'));
    const auto valid = ValidArrangements(keys, static_cast<std::size_t>(limit));
    const RunLimitedSequences sequences(yes, keys.size() - yes, limit);
    ASSERT_EQ(sequences.Count().Decimal(), std::to_string(valid.size())) << keys;
    std::map<std::string, int> counts;
    for (int draw = 0; draw < kDraws; ++draw) {
      const std::string drawn = AsKeys(sequences.Draw(random));
      ASSERT_EQ(std::count(drawn.begin(), drawn.end(), 'y'), static_cast<std::ptrdiff_t>(yes)) << drawn;
      ASSERT_EQ(drawn.size(), keys.size());
      ASSERT_LE(LongestRun(drawn), static_cast<std::size_t>(limit)) << drawn;
      ++counts[drawn];
    }
    EXPECT_EQ(counts.size(), valid.size()) << keys << ": every valid sequence comes up";
    if (valid.size() > 1) {
      EXPECT_LT(ChiSquare(counts, valid.size(), kDraws), ChiSquareBound(valid.size())) << keys;
    }
  }
  EXPECT_FALSE(DrawRunLimitedSequence(10, 1, 2, random)) << "no order meets it";
  ASSERT_TRUE(DrawRunLimitedSequence(0, 0, 3, random));
  EXPECT_TRUE(DrawRunLimitedSequence(0, 0, 3, random)->empty());
}

// A base too large to list: how many runs of yes answers a drawn sequence
// has, against the exact share of each number of runs counted by position
// (rare numbers pooled so that every category expects at least 5 draws).
TEST(RunLimit, TheNumberOfRunsFollowsTheExactShares) {
  for (const auto& [yes, no, limit] : std::vector<std::tuple<int, int, int>>{{30, 30, 3}, {40, 16, 4}, {20, 35, 2}}) {
    // by_runs[k]: sequences with k runs of yes answers, counted by position.
    std::map<std::tuple<int, int, int, int, int>, std::map<int, double>> memo;
    const auto count = [&](auto& self, int y, int n, int answer, int run) -> std::map<int, double> {
      if (y == 0 && n == 0) return {{0, 1.0}};
      const auto key = std::make_tuple(y, n, answer, run, 0);
      if (const auto found = memo.find(key); found != memo.end()) return found->second;
      std::map<int, double> total;
      if (y > 0 && !(answer == 1 && run == limit)) {
        for (const auto& [k, ways] : self(self, y - 1, n, 1, answer == 1 ? run + 1 : 1))
          total[k + (answer != 1)] += ways;
      }
      if (n > 0 && !(answer == 0 && run == limit)) {
        for (const auto& [k, ways] : self(self, y, n - 1, 0, answer == 0 ? run + 1 : 1)) total[k] += ways;
      }
      return memo[key] = total;
    };
    const std::map<int, double> by_runs = count(count, yes, no, -1, 0);
    double all = 0;
    for (const auto& [k, ways] : by_runs) all += ways;
    constexpr int kRunDraws = 20'000;
    const RunLimitedSequences sequences(static_cast<std::size_t>(yes), static_cast<std::size_t>(no), limit);
    RandomSource random(static_cast<std::uint64_t>(yes * 100 + no));
    std::map<int, int> drawn;
    for (int draw = 0; draw < kRunDraws; ++draw) {
      const std::string keys = AsKeys(sequences.Draw(random));
      ASSERT_LE(LongestRun(keys), static_cast<std::size_t>(limit));
      int runs = 0;
      for (std::size_t i = 0; i < keys.size(); ++i) runs += keys[i] == 'y' && (i == 0 || keys[i - 1] != 'y');
      ++drawn[runs];
    }
    // Categories: each number of runs expecting at least 5 draws; the rest pooled.
    double statistic = 0, pooled_expected = 0;
    int pooled_drawn = 0;
    std::size_t categories = 0;
    for (const auto& [k, ways] : by_runs) {
      const double expected = kRunDraws * ways / all;
      const int got = drawn.contains(k) ? drawn.at(k) : 0;
      if (expected < 5) {
        pooled_expected += expected;
        pooled_drawn += got;
        continue;
      }
      statistic += (got - expected) * (got - expected) / expected;
      ++categories;
    }
    if (pooled_expected > 0) {
      statistic += (pooled_drawn - pooled_expected) * (pooled_drawn - pooled_expected) / pooled_expected;
      ++categories;
    }
    for (const auto& [k, got] : drawn) EXPECT_TRUE(by_runs.contains(k)) << k << " runs cannot occur";
    ASSERT_GE(categories, 4u);
    EXPECT_LT(statistic, ChiSquareBound(categories)) << yes << " y, " << no << " n, max " << limit;
  }
}

// Large bases: every order a permutation of the measured slides after the
// practice ones, within the limit.
TEST(RunLimit, LargeOrdersArePermutationsWithinTheLimit) {
  for (const auto& [yes, no, limit] : std::vector<std::tuple<std::size_t, std::size_t, int>>{
           {1000, 1000, 3}, {1500, 500, 3}, {600, 1100, 2}, {999, 1000, 1}, {800, 900, 20}}) {
    std::string correct = "yn";  // practice
    for (std::size_t i = 0; i < yes + no; ++i) correct += i < yes ? 'y' : 'n';
    std::rotate(correct.begin() + 2, correct.begin() + 2 + static_cast<std::ptrdiff_t>(yes / 3), correct.end());
    const RunLimitedOrders orders(correct, 2, true, limit);
    RandomSource random(yes * 7 + no);
    for (int draw = 0; draw < 5; ++draw) {
      const std::vector<std::size_t> order = orders.Draw(random);
      ASSERT_EQ(order.size(), correct.size());
      EXPECT_EQ(order[0], 0u);
      EXPECT_EQ(order[1], 1u);
      std::vector<std::size_t> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      std::vector<std::size_t> all(correct.size());
      std::iota(all.begin(), all.end(), std::size_t{0});
      ASSERT_EQ(sorted, all) << "each slide once";
      std::string keys;
      for (std::size_t i = 2; i < order.size(); ++i) keys += correct[order[i]];
      ASSERT_LE(LongestRun(keys), static_cast<std::size_t>(limit)) << yes << " y, " << no << " n";
    }
  }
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
