#pragma once
// The design of an experiment, kept beside its slide base in a hand-written
// options file (name + ".EXP": EXP.EXP for EXP.SLD), one `key = value` a line,
// '#' starting a comment:
//   order       = file | shuffled   measured slides in file order, or in a new
//                                   random order every session
//   practice    = N                 the first N slides are practice slides
//   feedback    = yes | no          "Correct" / "Wrong" after a practice answer
//   answer_keys = fixed | alternate "z" and "/" swapped for every second subject
// The options never change the ".SLD" file or what is stored in it; a base
// without an options file has every option at its default.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze {

enum class SlideOrder { kFile, kShuffled };
enum class AnswerKeys { kFixed, kAlternate };

struct ExperimentOptions {
  SlideOrder order = SlideOrder::kFile;
  std::size_t practice = 0;  // below the number of slides when read from a file
  bool feedback = false;
  AnswerKeys answer_keys = AnswerKeys::kFixed;

  bool operator==(const ExperimentOptions&) const = default;
};

// What is wrong with an options file: the line (from 1; 0 for the file as a whole).
using OptionsFileError = Error;

// The message of a refused options file: where and why, and that none of it is used.
std::string RefusedOptionsMessage(const OptionsFileError& error);

// name + ".EXP", the name cut as for the slide file (SlideFileName).
std::string OptionsFileName(std::string_view base_name);

// The options of the file's text for a base of `slide_count` slides. Keys and
// the words of values are read without regard to case; blanks around them do
// not count. An unknown key, a line without "=", a value that is not one of
// the key's, a practice count outside 0 .. slide_count - 1 or a key given
// twice is an error naming the line (`file` is left empty for the caller).
Expected<ExperimentOptions, OptionsFileError> ParseExperimentOptions(std::string_view text,
                                                                     std::size_t slide_count);

// Reads the options file of the base (found ignoring case): no file gives the
// defaults; a file that cannot be read or does not parse is an error naming it.
Expected<ExperimentOptions, OptionsFileError> ReadExperimentOptions(std::string_view base_name,
                                                                    std::size_t slide_count);

// The options as one line of the status panel (at most 12 characters, the
// panel's width, for a practice count below 100): "Rnd" for a shuffled order, "P" + the practice
// count with "F" after it when practice answers get feedback, "Alt" for
// alternating answer keys, separated by blanks; empty when every option is
// at its default.
std::string OptionsStatusText(const ExperimentOptions& options);

}  // namespace kaze
