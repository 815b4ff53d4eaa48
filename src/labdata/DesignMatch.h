#pragma once
// Choosing the slides of one angle so that same-object and mirror slides
// cannot be told apart by their outlines: from the candidate pairs of every
// object and kind (each with its area ratio and overlap), `repeats` of each
// are chosen so that the kinds' mean area ratios and mean overlaps are close
// and the overlap separates them no better than chance would. The verdict on
// the choice is slide-stats' own (SlideStats.h); this only searches.
#include <cstddef>
#include <vector>

#include "platform/RandomSource.h"

namespace kaze::labdata {

struct CandidateMeasures {
  double area_ratio = 1.0;
  double overlap = 1.0;
};

// The candidates of one angle: per object, the same-object and the mirror pairs.
struct AngleCandidates {
  std::vector<std::vector<CandidateMeasures>> same, mirror;  // [object][candidate]
};

// Indices into the candidates, `repeats` per object and kind: distinct where
// the cell has that many candidates, its few taken in turn where not.
struct AngleChoice {
  std::vector<std::vector<std::size_t>> same, mirror;  // [object][repeat]
};

// Any choice, drawn at random: for the 0-degree angle, whose same-object
// pairs are two identical pictures whatever is chosen.
AngleChoice DrawChoice(const AngleCandidates& candidates, int repeats, RandomSource& random);

// A choice that keeps the kinds' differences in the means well inside
// `max_mean_difference` and the overlap's separation well inside
// `max_separation`, found by local search from random starts; the best found
// when no choice does.
AngleChoice MatchChoice(const AngleCandidates& candidates, int repeats, double max_mean_difference,
                        double max_separation, RandomSource& random);

}  // namespace kaze::labdata
