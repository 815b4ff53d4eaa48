#pragma once
// The design of an experiment, kept beside its slide base in a hand-written
// options file (name + ".EXP": EXP.EXP for EXP.SLD), one `key = value` a line,
// '#' starting a comment:
//   order       = file | shuffled   measured slides in file order, or in a new
//                                   random order every session
//   practice    = N                 the first N slides are practice slides
//   feedback    = yes | no          "Correct" / "Wrong" after a practice answer
//   answer_keys = fixed | alternate "z" and "/" swapped for every second subject
//   max_run     = N (1 to 20)       no more than N measured slides in a row with
//                                   the same correct answer
//   iti_ms      = T (0 to 5000)     a blank of T ms after each answer
//   fixation    = yes | no          a "+" in each picture pane during that blank
//   break_every = N (1 to 9999)     a break after every N measured slides
//   instructions = NAME.TXT         a text beside the base, paged before the first slide
// The options never change the ".SLD" file or what is stored in it; a base
// without an options file has every option at its default.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

// The largest options file, and instructions file, the workstation reads (64 KiB).
constexpr std::size_t kMaxOptionsFileBytes = 64 * 1024;

enum class SlideOrder { kFile, kShuffled };
enum class AnswerKeys { kFixed, kAlternate };

struct ExperimentOptions {
  SlideOrder order = SlideOrder::kFile;
  std::size_t practice = 0;  // below the number of slides when read from a file
  bool feedback = false;
  AnswerKeys answer_keys = AnswerKeys::kFixed;
  std::optional<int> max_run;      // none: any run of answers
  int iti_ms = 0;                  // the blank after each answer
  bool fixation = false;           // a "+" in each pane during the blank
  std::optional<int> break_every;  // none: no breaks
  std::string instructions;        // the file as named in the options file; empty: none
  std::string instructions_text;   // its text as read with the base, lines ended by LF

  bool operator==(const ExperimentOptions&) const = default;
};

// What is wrong with an options file: the line (from 1; 0 for the file as a whole).
using OptionsFileError = Error;

// The message of a refused options file: where and why, and that none of it is used.
std::string RefusedOptionsMessage(const OptionsFileError& error);

// The most practice slides a base of `slide_count` slides can have: at least
// one slide stays measured.
std::size_t MostPracticeSlides(std::size_t slide_count);
// The practice slides a session of `slide_count` slides has: the options'
// count, cut to MostPracticeSlides when slides were deleted after the options
// were read.
std::size_t PracticeSlides(const ExperimentOptions& options, std::size_t slide_count);

// name + ".EXP", the name cut as for every base file (BaseFileName).
std::string OptionsFileName(std::string_view base_name);

// The options of the file's text for a base of `slide_count` slides. Keys and
// the words of values are read without regard to case; blanks around them do
// not count. An unknown key, a line without "=", a value that is not one of
// the key's, a practice count outside 0 .. slide_count - 1 or a key given
// twice is an error naming `file` and the line.
Expected<ExperimentOptions, OptionsFileError> ParseExperimentOptions(std::string_view text, std::size_t slide_count,
                                                                     std::string_view file = {});

// Reads the options file of the base (found ignoring case) for slides whose
// correct answers, in file order, are `correct_keys` (one 'y' or 'n' a slide):
// no file gives the defaults; a file that cannot be read or does not parse is
// an error naming it. So is a max_run that the measured slides cannot meet (in
// file order with `order = file`, in any order with `order = shuffled`), and
// an instructions file that is missing, unreadable, larger than 64 KiB or not
// printable text; the error names the options file and the line of the key.
Expected<ExperimentOptions, OptionsFileError> ReadExperimentOptions(std::string_view base_name,
                                                                    std::string_view correct_keys);

// What the workstation's reader makes of an options file's text, reading on
// past a bad line: the options of the good lines, and every problem, each
// naming `file` and its line (0 for the file as a whole), as
// ReadExperimentOptions would refuse them: a file larger than 64 KiB, each
// bad line, a run limit the slides whose correct answers are `correct_keys`
// cannot meet, and an instructions file (looked for in `folder`) that the
// workstation would not show. Without `correct_keys` (no base known) the
// practice count is checked only as a number and the run limit not at all.
struct OptionsFileCheck {
  ExperimentOptions options;
  std::vector<OptionsFileError> problems;
};
OptionsFileCheck CheckExperimentOptions(std::string_view text, std::optional<std::string_view> correct_keys,
                                        const std::string& file, const std::filesystem::path& folder);

// An instructions file's text as the workstation shows it (lines ended by LF),
// or why it is not shown: missing, unreadable, larger than 64 KiB, or not
// printable text (the error's line is the line of the first such character).
Expected<std::string, Error> ReadInstructionsFile(const std::string& name);

// The most measured slides a shuffled order under a run limit can have: its
// orders are counted exactly, in time growing faster than the square of the
// slides (a session's first order of 10,000 takes about a second).
constexpr std::size_t kMaxRunLimitedSlides = 10000;

// Why `max_run` cannot be met by the measured slides (correct answers in file
// order) under the order option, or nothing when it can: shuffled, some order
// meets it exactly when the more frequent answer fits in runs of max_run
// between the others (max <= max_run * (min + 1)), and there are at most
// kMaxRunLimitedSlides of them.
std::optional<std::string> RunLimitConflict(const ExperimentOptions& options, std::string_view measured_keys);

// The options as one line of the status panel (at most 12 characters, the
// panel's width, for a practice count below 100): "Rnd" for a shuffled order, "P" + the practice
// count with "F" after it when practice answers get feedback, "Alt" for
// alternating answer keys, separated by blanks; empty when every option is
// at its default.
std::string OptionsStatusText(const ExperimentOptions& options);

// The options of how a session runs, the status panel's second options line:
// "R" + max_run, "I" + iti_ms ("+" after it with a fixation cross), "B" +
// break_every, "T" with instructions, separated by blanks (without blanks
// when that would run past the panel's 12 characters); empty when none is given.
std::string SessionFlowStatusText(const ExperimentOptions& options);

}  // namespace kaze
