#pragma once
// How one session of the slide show runs under the slide base's experiment
// options: which slides come in which order, which of them are practice, and
// which end of the bottom keyboard row means yes for this subject.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Expected.h"
#include "platform/RandomSource.h"
#include "protocol/RunLimitedSequences.h"
#include "slides/SlideBase.h"

namespace kaze {

struct SessionPlan {
  std::vector<std::size_t> order;    // positions in the base (from 0), in presentation order
  std::size_t practice = 0;          // the first `practice` presentations are practice slides
  std::optional<std::int64_t> seed;  // the seed of a shuffled order; none for file order
  bool keys_swapped = false;         // "z" means yes and "/" no
};

// The subject's answer for a key under the session's key map: "z" and "/",
// the two ends of the bottom row, are no and yes (yes and no when swapped);
// every other key stands for itself.
char MappedAnswer(char key, bool keys_swapped);
// The keys that give `answer` ('y' or 'n') under the key map, the letter
// first: "y/" and "nz", or "yz" and "n/" when swapped.
std::string KeysAnswering(char answer, bool keys_swapped);

// The practice slides (the first `practice` of the base) in file order, then
// the measured ones, in file order or shuffled with `random` (every
// permutation equally likely).
std::vector<std::size_t> PresentationOrder(std::size_t slide_count, std::size_t practice, bool shuffled,
                                           RandomSource& random);

// The number of sequences of `yes` answers y and `no` answers n in which no
// more than `max_run` equal answers stand in a row, in decimal (it can have
// thousands of digits).
std::string CountRunLimitedSequences(std::size_t yes, std::size_t no, int max_run);

// One of those sequences (true: y), every one equally likely, or nothing when
// there is none (RunLimitedSequences: counted exactly, so nothing is drawn
// again because a sequence broke the limit).
std::optional<std::vector<bool>> DrawRunLimitedSequence(std::size_t yes, std::size_t no, int max_run,
                                                        RandomSource& random);

// PresentationOrder under a run limit on the measured slides' correct answers
// (`correct_keys`, one a slide in file order; 'y' counts as one answer,
// anything else as the other). Shuffled: every order of the measured slides
// that meets the limit is equally likely (an answer sequence drawn uniformly,
// then the slides of each answer shuffled into its places); in file order,
// or without a limit, as PresentationOrder. A limit that no order meets, or
// more measured slides than a run limit allows, gives the unconstrained order
// (CheckRunLimit stops such a session first). The count of the sequences is
// built once, with the object, for every order drawn from it.
class RunLimitedOrders {
 public:
  RunLimitedOrders(std::string_view correct_keys, std::size_t practice, bool shuffled, std::optional<int> max_run);
  std::vector<std::size_t> Draw(RandomSource& random) const;

 private:
  std::size_t count_, practice_;
  bool shuffled_;
  std::vector<std::size_t> yes_, no_;             // the measured slides of each answer
  std::optional<RunLimitedSequences> sequences_;  // none: no run limit to keep
};

// One order of RunLimitedOrders.
std::vector<std::size_t> RunLimitedOrder(std::string_view correct_keys, std::size_t practice, bool shuffled,
                                         std::optional<int> max_run, RandomSource& random);

// A run limit that the slides as they are now cannot meet (slides made or
// deleted since the options were read): the message that the test cannot start.
Expected<void, Error> CheckRunLimit(const SlideBase& slides);

// The orders of sessions on the slide base with `practice` practice slides,
// to draw from a just seeded `random`: the practice slides, then the measured
// ones as the options order them. The slide show and the online export (which
// draws its orders for logged seeds) both use it, so an order online is one
// the workstation draws for the same seed.
RunLimitedOrders SessionOrders(const SlideBase& slides, std::size_t practice);
// One order of SessionOrders.
std::vector<std::size_t> SessionOrder(const SlideBase& slides, std::size_t practice, RandomSource& random);

// Whether the subject is the second, fourth, ... distinct subject name of the
// base in the answer log's text (names counted in the order their first
// sessions started, rows of one start time in the order read; a subject not
// in it yet comes next). A log that does not read gives false: the standard
// keys, which the log's key_map then records.
bool SwapsAnswerKeys(std::string_view log_text, std::string_view slide_base, std::string_view subject);
// What the logs of a folder ("" for the working folder, LogFolder.h) tell a
// new session of the subject: whether it is the second, fourth, ... distinct
// subject name of the base, counted over the answer rows and the session
// start rows of every log taken as one (a subject who started but has not
// answered yet counts; a log that does not read gives the standard keys), and
// the latest instant a session of the base started, in seconds since the
// epoch. Read in bounded memory.
struct KeyCount {
  bool keys_swapped = false;
  std::optional<std::int64_t> latest_start;
};
KeyCount CountSubjectsInFolder(const std::filesystem::path& folder, std::string_view slide_base,
                               std::string_view subject);
// Its keys_swapped.
bool SwapsAnswerKeysInFolder(const std::filesystem::path& folder, std::string_view slide_base,
                             std::string_view subject);

// With alternating answer keys every session counts the subjects in the
// answer logs and session logs of the working folder. A log that exists but cannot be read, or
// does not read as a log, gives the message that the test cannot start
// (naming the file and the line); the log itself is never changed. Without
// alternating keys, or without a log yet, nothing stops the session.
Expected<void, Error> CheckKeyCounting(const SlideBase& slides);

// The plan of a session of `subject` on the slide base, started at `now` on
// the monotonic clock. A shuffled order re-seeds `random` from `now` and keeps
// the seed. Alternating answer keys count the subjects in the working
// folder's logs (or take `keys`, counted already). At least one slide stays
// measured, even when slides were deleted after the options were read.
SessionPlan PlanSession(const SlideBase& slides, RandomSource& random, MonoTime now, std::string_view subject);
SessionPlan PlanSession(const SlideBase& slides, RandomSource& random, MonoTime now, const KeyCount& keys);

}  // namespace kaze
