/*
 * Picks, for one set of candidate slides, which ones to use so that same and mirror slides look
 * alike in area ratio and overlap. DrawChoice picks at random; MatchChoice starts from such a draw
 * and lets Search swap single picks while the cost falls, with fresh draws when it gets stuck.
 * FiguresOf supplies the numbers behind both the cost and the stopping test. Picks run parallel to
 * the cells, object by object, and hold indices into them. The result is the cheapest choice found
 * and may still be over the limits, so the caller has to judge it.
 */
#include "labdata/DesignMatch.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "labdata/SlideStats.h"

namespace kaze::labdata {

namespace {

// The search stops early once every figure is within this share of its limit,
// so that the verdict, taken on the same numbers, has room to spare.
constexpr double kTargetShare = 0.5;
// Counts the first start, which uses the opening draw, so at most five new draws follow.
constexpr int kRestarts = 6;
constexpr int kRoundsPerStart = 30;

using Cells = std::vector<std::vector<CandidateMeasures>>;
using Picks = std::vector<std::vector<std::size_t>>;

// Shuffles each cell's indices and takes the first ones. An empty cell still adds an empty list,
// which keeps picks[object] in step with cells[object].
Picks DrawPicks(const Cells& cells, int repeats, RandomSource& random) {
  Picks picks;
  for (const auto& cell : cells) {
    std::vector<std::size_t> order(cell.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    for (std::size_t i = order.size(); i > 1; --i)
      std::swap(order[i - 1], order[static_cast<std::size_t>(random.Random(static_cast<int>(i)))]);
    std::vector<std::size_t> chosen;
    // The remainder repeats candidates only when the cell is too small: 3 candidates and 5 repeats
    // give places 0, 1, 2, 0, 1 of the shuffled order.
    for (int r = 0; r < repeats && !order.empty(); ++r)
      chosen.push_back(order[static_cast<std::size_t>(r) % order.size()]);
    picks.push_back(std::move(chosen));
  }
  return picks;
}

struct Figures {
  double area_ratio_difference = 0, overlap_difference = 0, separation = 0.5;
};

// Differences are same minus mirror and keep their sign. Means are taken over slides, so an object
// with more picks weighs more.
Figures FiguresOf(const AngleCandidates& candidates, const AngleChoice& choice) {
  std::vector<double> overlaps[2];
  double ratio_sum[2] = {0, 0};
  const Cells* cells[2] = {&candidates.same, &candidates.mirror};
  const Picks* picks[2] = {&choice.same, &choice.mirror};
  for (int kind = 0; kind < 2; ++kind) {
    for (std::size_t object = 0; object < picks[kind]->size(); ++object) {
      for (const std::size_t index : (*picks[kind])[object]) {
        const CandidateMeasures& m = (*cells[kind])[object][index];
        ratio_sum[kind] += m.area_ratio;
        overlaps[kind].push_back(m.overlap);
      }
    }
  }
  Figures figures;
  // With one kind missing there is nothing to compare, and the neutral figures 0, 0 and 0.5 also
  // avoid a division by zero.
  if (overlaps[0].empty() || overlaps[1].empty()) return figures;
  const double n0 = static_cast<double>(overlaps[0].size()), n1 = static_cast<double>(overlaps[1].size());
  figures.area_ratio_difference = ratio_sum[0] / n0 - ratio_sum[1] / n1;
  figures.overlap_difference = std::accumulate(overlaps[0].begin(), overlaps[0].end(), 0.0) / n0 -
                               std::accumulate(overlaps[1].begin(), overlaps[1].end(), 0.0) / n1;
  figures.separation = Separation(overlaps[0], overlaps[1]).value_or(0.5);
  return figures;
}

class Search {
 public:
  Search(const AngleCandidates& candidates, double max_mean_difference, double max_separation)
      : candidates_(candidates), max_diff_(max_mean_difference), max_sep_(max_separation) {}

  // Each figure over its limit, squared: 0 is a perfect match.
  double Cost(const AngleChoice& choice) const {
    // With limits 0.05 and 0.65, differences of 0.025 and 0.05 and a separation of 0.575 give 0.25
    // + 1 + 0.25 = 1.5. The mean limit must not be 0 nor the separation limit 0.5, as both serve
    // as divisors.
    const Figures f = FiguresOf(candidates_, choice);
    const double r = f.area_ratio_difference / max_diff_, o = f.overlap_difference / max_diff_;
    const double s = (f.separation - 0.5) / (max_sep_ - 0.5);
    return r * r + o * o + s * s;
  }

  bool OnTarget(const AngleChoice& choice) const {
    const Figures f = FiguresOf(candidates_, choice);
    return std::abs(f.area_ratio_difference) <= kTargetShare * max_diff_ &&
           std::abs(f.overlap_difference) <= kTargetShare * max_diff_ &&
           f.separation - 0.5 <= kTargetShare * (max_sep_ - 0.5);
  }

  // One round: every slot in turn takes the candidate of its cell that lowers
  // the cost most. Whether anything changed.
  bool Round(AngleChoice& choice, double& cost) const {
    bool changed = false;
    for (int kind = 0; kind < 2; ++kind) {
      Picks& picks = kind == 0 ? choice.same : choice.mirror;
      const Cells& cells = kind == 0 ? candidates_.same : candidates_.mirror;
      for (std::size_t object = 0; object < picks.size(); ++object) {
        for (std::size_t slot = 0; slot < picks[object].size(); ++slot) {
          const std::size_t kept = picks[object][slot];
          std::size_t best = kept;
          for (std::size_t c = 0; c < cells[object].size(); ++c) {
            // Keeps an object from showing one candidate twice. A cell with no more candidates
            // than repeats is already used up, so its slots never change.
            if (std::find(picks[object].begin(), picks[object].end(), c) != picks[object].end()) continue;
            picks[object][slot] = c;
            // Strictly lower, so ties keep the earlier pick and the search cannot circle among
            // equal choices.
            if (const double tried = Cost(choice); tried < cost) {
              cost = tried;
              best = c;
            }
          }
          // The slot still holds the last candidate tried, so the best one, or the old one, has to
          // be put back.
          picks[object][slot] = best;
          changed = changed || best != kept;
          if (changed && OnTarget(choice)) return true;
        }
      }
    }
    return changed;
  }

 private:
  // Held by reference: the candidates must outlive the search.
  const AngleCandidates& candidates_;
  double max_diff_, max_sep_;
};

}  // namespace

// Same is drawn before mirror from one source; swapping the two would change what a given seed
// yields.
AngleChoice DrawChoice(const AngleCandidates& candidates, int repeats, RandomSource& random) {
  AngleChoice choice;
  choice.same = DrawPicks(candidates.same, repeats, random);
  choice.mirror = DrawPicks(candidates.mirror, repeats, random);
  return choice;
}

AngleChoice MatchChoice(const AngleCandidates& candidates, int repeats, double max_mean_difference,
                        double max_separation, RandomSource& random) {
  const Search search(candidates, max_mean_difference, max_separation);
  AngleChoice best = DrawChoice(candidates, repeats, random);
  double best_cost = search.Cost(best);
  for (int start = 0; start < kRestarts && !search.OnTarget(best); ++start) {
    AngleChoice choice = start == 0 ? best : DrawChoice(candidates, repeats, random);
    double cost = search.Cost(choice);
    for (int round = 0; round < kRoundsPerStart && !search.OnTarget(choice); ++round)
      if (!search.Round(choice, cost)) break;
    if (cost < best_cost) {
      best = std::move(choice);
      best_cost = cost;
    }
  }
  return best;
}

}  // namespace kaze::labdata
