/*
 * Turns the `key = value` text of an options file into ExperimentOptions and checks them against
 * the slides of the base. ReadLines feeds one OptionsReader line by line, so the values and the
 * keys already seen build up in that object, and a callback decides whether a bad line ends the
 * reading. ParseExperimentOptions and ReadExperimentOptions stop at the first error, while
 * CheckExperimentOptions collects the errors and keeps the good lines. The run limit is judged
 * after the whole text is parsed, because it depends on the practice count, which may stand on a
 * later line.
 */
#include "slides/ExperimentOptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/BaseFileName.h"
#include "platform/ByteText.h"
#include "platform/FileNames.h"
#include "platform/LineWords.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"
#include "platform/PrintableText.h"
#include "platform/ReadFile.h"
#include "slides/SlideFile.h"

namespace kaze {

namespace {

// A hand-written options file is a few lines; anything this large is some other file.
// The slide count when the options are read without their base: any practice count will do.
constexpr std::size_t kUnknownSlideCount = std::numeric_limits<std::int64_t>::max();
// Tokens quoted in a message are cut so that the message stays readable.

// "none", or some of the three questions, each once, separated by commas or blanks.
std::optional<SubjectQuestions> Questions(std::string_view value) {
  const std::string words = Lower(value);
  if (words == "none") return SubjectQuestions{};
  SubjectQuestions asked;
  std::size_t named = 0;
  std::size_t at = 0;
  while (at < words.size()) {
    const std::size_t end = std::min(words.find_first_of(", \t", at), words.size());
    const std::string_view word = std::string_view(words).substr(at, end - at);
    // Steps over the separator; after the last word this lands one past the end, which the loop
    // condition accepts. In "age, sex" the comma and the blank give an empty word between them,
    // which is skipped.
    at = end + 1;
    if (word.empty()) continue;
    bool* question = word == "age"          ? &asked.age
                     : word == "sex"        ? &asked.sex
                     : word == "handedness" ? &asked.handedness
                                            : nullptr;
    // A flag that is already set means the word came before, so "age, age" is refused like an
    // unknown word. "none" next to another word ends here too, as it is no question.
    if (question == nullptr || *question) return std::nullopt;
    *question = true;
    ++named;
  }
  // An empty value or one of separators alone is refused: asking nothing has to be written as
  // "none".
  if (named == 0) return std::nullopt;
  return asked;
}

// One of two words for a key, or nothing.
template <class T>
std::optional<T> Choice(std::string_view value, std::string_view first, T first_value, std::string_view second,
                        T second_value) {
  // Only the value is put in lower case, so `first` and `second` must be passed in lower case to
  // match.
  const std::string word = Lower(value);
  if (word == first) return first_value;
  if (word == second) return second_value;
  return std::nullopt;
}

// The range of a key with a whole-number value.
struct Range {
  std::int64_t low;
  std::int64_t high;
};

// The options together with the lines that later checks blame. A line of 0 means that the key was
// not given, or that its value was refused.
struct ParsedOptions {
  ExperimentOptions options;
  std::size_t max_run_line = 0;  // the line of each key checked against more than its text
  std::size_t instructions_line = 0;
};

// Collects the options over successive calls of Line. One reader serves one text, since the keys
// seen stay marked and a second text would be refused for repeating them.
class OptionsReader {
 public:
  explicit OptionsReader(std::size_t slide_count) : slide_count_(slide_count) {}

  // Applies line `number`; an error names the line (the file is the caller's).
  Expected<void, OptionsFileError> Line(std::string_view line, std::size_t number) {
    // The file is left empty in the error; the callers that know its name fill it in.
    const auto refused = [number](std::string reason) {
      return Unexpected(OptionsFileError{{}, number, std::move(reason)});
    };
    // The comment is cut off before the line is split, so a value cannot contain '#'. Without a
    // '#', find gives npos and substr keeps the whole line.
    line = Trimmed(line.substr(0, line.find('#')));
    if (line.empty()) return {};
    // The first "=" divides the line; later ones belong to the value.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return refused("no \"=\" in " + Quoted(line));
    const std::string key = Lower(Trimmed(line.substr(0, equals)));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    const auto known = std::find(kKeys.begin(), kKeys.end(), key);
    if (known == kKeys.end()) return refused("unknown key " + Quoted(key));
    // The position of a key in kKeys is also its position in given_.
    bool& given = given_[static_cast<std::size_t>(known - kKeys.begin())];
    if (given) return refused("the key " + key + " is given twice");
    // Marked before the value is checked, so when reading goes on past a bad value, a second line
    // with the same key is still reported as given twice.
    given = true;
    if (!Apply(key, value)) return refused("bad value " + Quoted(value) + " for " + key + Allowed(key));
    if (key == "max_run") parsed_.max_run_line = number;
    if (key == "instructions") parsed_.instructions_line = number;
    return {};
  }

  const ParsedOptions& Parsed() const { return parsed_; }

 private:
  // A key added here also needs its branch in Apply and its text in Allowed. Without them it would
  // be read as a number within the practice range and stored nowhere.
  static constexpr std::array<std::string_view, 10> kKeys = {"order",        "practice", "feedback", "answer_keys",
                                                             "max_run",      "iti_ms",   "fixation", "break_every",
                                                             "instructions", "questions"};

  // The keys with words or a name return early; whatever reaches the end of the function is a
  // whole number checked by RangeOf. False leaves the option as it was, and Line builds the
  // message.
  bool Apply(std::string_view key, std::string_view value) {
    ExperimentOptions& options = parsed_.options;
    if (key == "order")
      return Set(options.order, Choice(value, "file", SlideOrder::kFile, "shuffled", SlideOrder::kShuffled));
    if (key == "feedback") return Set(options.feedback, Choice(value, "yes", true, "no", false));
    if (key == "fixation") return Set(options.fixation, Choice(value, "yes", true, "no", false));
    if (key == "answer_keys") {
      return Set(options.answer_keys, Choice(value, "fixed", AnswerKeys::kFixed, "alternate", AnswerKeys::kAlternate));
    }
    if (key == "questions") return Set(options.questions, Questions(value));
    if (key == "instructions") {
      // A file beside the base: a name without a directory part.
      if (value.empty() || value.find_first_of("/\\") != std::string_view::npos) return false;
      options.instructions = value;
      return true;
    }
    const std::optional<std::int64_t> number = ParseInteger(value);
    const Range range = RangeOf(key);
    // The range is checked before the casts below, so the narrowing to int loses nothing and a
    // negative practice count does not become a huge std::size_t.
    if (!number || *number < range.low || *number > range.high) return false;
    if (key == "practice") options.practice = static_cast<std::size_t>(*number);
    if (key == "max_run") options.max_run = static_cast<int>(*number);
    if (key == "iti_ms") options.iti_ms = static_cast<int>(*number);
    if (key == "break_every") options.break_every = static_cast<int>(*number);
    return true;
  }

  // Assigns only when there is a value, so a refused word leaves the option at its default.
  template <class T>
  static bool Set(T& option, std::optional<T> value) {
    if (value) option = *value;
    return value.has_value();
  }

  // Ends with the range of practice, the one number key not named above it. A base of 12 slides
  // gives 0 to 11; one with no slide or a single slide allows only 0.
  Range RangeOf(std::string_view key) const {
    if (key == "max_run") return {1, 20};
    if (key == "iti_ms") return {0, 5000};
    if (key == "break_every") return {1, 9999};
    return {0, static_cast<std::int64_t>(MostPracticeSlides(slide_count_))};
  }

  std::string Allowed(std::string_view key) const {
    if (key == "order") return " (file or shuffled)";
    if (key == "feedback" || key == "fixation") return " (yes or no)";
    if (key == "answer_keys") return " (fixed or alternate)";
    if (key == "instructions") return " (a file name beside the slide base)";
    if (key == "questions") return " (none, or any of age, sex and handedness, each once)";
    // With no base known the upper bound is a placeholder that would mean nothing to the reader of
    // the message, so it is not printed.
    if (key == "practice" && slide_count_ == kUnknownSlideCount) return " (a whole number, 0 or more)";
    const Range range = RangeOf(key);
    return " (" + FormatInteger(range.low) + " to " + FormatInteger(range.high) + ")";
  }

  // Bounds the practice count and nothing else; kUnknownSlideCount when no base is known.
  std::size_t slide_count_;
  ParsedOptions parsed_;
  std::array<bool, kKeys.size()> given_{};
};

// Applies every line; `refused` takes each bad line's error and says whether to read on.
template <class Refused>
ParsedOptions ReadLines(std::string_view text, std::size_t slide_count, Refused&& refused) {
  OptionsReader reader(slide_count);
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // On a last line without LF, `end + 1` would wrap to 0 and the loop would not move on, so the
    // rest is removed by its size. A final LF adds no empty line: "a\nb\n" has two lines.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (auto applied = reader.Line(line, line_number); !applied && !refused(applied.error())) break;
  }
  return reader.Parsed();
}

// The callback returns false, so reading ends at the first bad line and the options gathered
// before it are dropped.
Expected<ParsedOptions, OptionsFileError> Parse(std::string_view text, std::size_t slide_count) {
  std::optional<OptionsFileError> first;
  ParsedOptions parsed = ReadLines(text, slide_count, [&first](OptionsFileError error) {
    first = std::move(error);
    return false;
  });
  if (first) return Unexpected(std::move(*first));
  return parsed;
}

std::optional<OptionsFileError> TooLarge(std::size_t bytes, const std::string& shown) {
  if (bytes <= kMaxOptionsFileBytes) return std::nullopt;
  return OptionsFileError{shown, 0, shown + ": larger than an options file can be (64 KiB)"};
}

// The instructions' text with LF line ends, or why it is no plain text.
Expected<std::string, Error> PlainText(std::string_view bytes, std::string_view shown) {
  std::string text;
  std::size_t line = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // Drops a CR only in front of an LF. A lone CR falls through to the refusal below, as does a
    // tab.
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;  // CR LF
    if (c == '\n') {
      ++line;
    } else if (c < ' ' || c > '~') {
      return Unexpected(Error{std::string(shown), line,
                              "the instructions file " + std::string(shown) + " is no plain text (" +
                                  Printable(std::string(1, c)) + " in its line " +
                                  FormatInteger(static_cast<std::int64_t>(line)) + ")"});
    }
    text += c;
  }
  return text;
}

// The run restarts at 1 whenever the key changes: "yynyyy" counts 1, 2, 1, 1, 2, 3 and gives 3. No
// keys give 0.
std::size_t LongestRun(std::string_view keys) {
  std::size_t longest = 0, run = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    run = i > 0 && keys[i] == keys[i - 1] ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  return longest;
}

}  // namespace

Expected<std::string, Error> ReadInstructionsFile(const std::string& name) {
  const auto found = files::FindIgnoringCase(name);
  if (!found) return Unexpected(Error{name, 0, "the instructions file " + name + " is missing", ENOENT});
  const std::string shown = found->filename().string();
  const auto bytes = files::ReadWholeUpTo(name, kMaxOptionsFileBytes);
  // Too large a file gets its own wording with the limit in it; other read errors keep their
  // message and code.
  if (!bytes && bytes.error().code == EFBIG) {
    return Unexpected(Error{shown, 0, "the instructions file " + shown + " is larger than 64 KiB"});
  }
  if (!bytes) return Unexpected(Error{name, 0, "the instructions file " + bytes.error().Message(), bytes.error().code});
  return PlainText(AsText(*bytes), shown);
}

std::string RefusedOptionsMessage(const OptionsFileError& error) {
  return error.Message() + ". No option of this file is used.";
}

// Without the test for 0 the unsigned subtraction would wrap to the largest std::size_t.
std::size_t MostPracticeSlides(std::size_t slide_count) { return slide_count == 0 ? 0 : slide_count - 1; }

std::size_t PracticeSlides(const ExperimentOptions& options, std::size_t slide_count) {
  return std::min(options.practice, MostPracticeSlides(slide_count));
}

std::string OptionsFileName(std::string_view base_name) { return BaseFileName(base_name, ".EXP"); }

// Judges the text alone: max_run is not compared with the slides, and the instructions file is not
// opened, so instructions_text stays empty.
Expected<ExperimentOptions, OptionsFileError> ParseExperimentOptions(std::string_view text, std::size_t slide_count,
                                                                     std::string_view file) {
  auto parsed = Parse(text, slide_count);
  if (!parsed) {
    OptionsFileError error = parsed.error();
    error.file = file;
    return Unexpected(std::move(error));
  }
  return parsed->options;
}

// `measured_keys` must be without the practice slides. The file order is fixed and is simply
// measured, whereas for a shuffled order the counts of the two answers decide.
std::optional<std::string> RunLimitConflict(const ExperimentOptions& options, std::string_view measured_keys) {
  if (!options.max_run) return std::nullopt;
  const auto limit = static_cast<std::size_t>(*options.max_run);
  const std::string said = "max_run = " + FormatInteger(*options.max_run);
  if (options.order == SlideOrder::kFile) {
    const std::size_t longest = LongestRun(measured_keys);
    if (longest <= limit) return std::nullopt;
    return said + " is broken by the file order of the measured slides (" +
           FormatInteger(static_cast<std::int64_t>(longest)) + " in a row with the same correct answer)";
  }
  if (measured_keys.size() > kMaxRunLimitedSlides) {
    return said + " with a shuffled order allows at most " +
           FormatInteger(static_cast<std::int64_t>(kMaxRunLimitedSlides)) + " measured slides (" +
           FormatInteger(static_cast<std::int64_t>(measured_keys.size())) + " here)";
  }
  const auto yes = static_cast<std::size_t>(std::count(measured_keys.begin(), measured_keys.end(), 'y'));
  const std::size_t no = measured_keys.size() - yes;
  // The rarer answer leaves min + 1 gaps, each holding up to `limit` of the other. With a limit of
  // 2 and 2 n there are 3 gaps, so 6 y fit (yynyynyy) and 7 do not.
  if (std::max(yes, no) <= limit * (std::min(yes, no) + 1)) return std::nullopt;
  return said + " cannot be met by any order of the measured slides (" + FormatInteger(static_cast<std::int64_t>(yes)) +
         " y, " + FormatInteger(static_cast<std::int64_t>(no)) + " n)";
}

namespace {

std::optional<OptionsFileError> RunLimitProblem(const ParsedOptions& parsed, std::string_view correct_keys,
                                                const std::string& shown) {
  // PracticeSlides is at most the number of keys, so substr stays in range even for a base without
  // slides.
  const std::string_view measured = correct_keys.substr(PracticeSlides(parsed.options, correct_keys.size()));
  if (const auto conflict = RunLimitConflict(parsed.options, measured))
    return OptionsFileError{shown, parsed.max_run_line, *conflict};
  return std::nullopt;
}

// Reads the instructions file the options name (in `folder`) into them.
std::optional<OptionsFileError> TakeInstructions(ParsedOptions& parsed, const std::string& shown,
                                                 const std::filesystem::path& folder) {
  ExperimentOptions& options = parsed.options;
  if (options.instructions.empty()) return std::nullopt;
  auto text = ReadInstructionsFile((folder / options.instructions).string());
  // The error points at the options file and its `instructions` line, not at a line of the
  // instructions file; the reason text tells what is wrong there.
  if (!text) return OptionsFileError{shown, parsed.instructions_line, text.error().reason};
  options.instructions_text = std::move(*text);
  return std::nullopt;
}

}  // namespace

Expected<ExperimentOptions, OptionsFileError> ReadExperimentOptions(std::string_view base_name,
                                                                    std::string_view correct_keys) {
  const std::string file_name = OptionsFileName(base_name);
  const auto found = files::FindIgnoringCase(file_name);
  if (!found) return ExperimentOptions{};
  const std::string shown = found->filename().string();
  const auto bytes = files::ReadWholeUpTo(file_name, kMaxOptionsFileBytes);
  // TooLarge yields an error for any size above the limit, so one byte more makes the dereference
  // valid; the true size is not part of the message.
  if (!bytes && bytes.error().code == EFBIG) return Unexpected(*TooLarge(kMaxOptionsFileBytes + 1, shown));
  if (!bytes) return Unexpected(OptionsFileError{shown, 0, bytes.error().Message(), bytes.error().code});
  auto parsed = Parse(AsText(*bytes), correct_keys.size());
  if (!parsed) {
    OptionsFileError error = parsed.error();
    error.file = shown;
    return Unexpected(std::move(error));
  }
  // The run limit comes before the instructions file, so when both fail the run limit is the one
  // reported.
  if (auto conflict = RunLimitProblem(*parsed, correct_keys, shown)) return Unexpected(std::move(*conflict));
  if (auto instructions = TakeInstructions(*parsed, shown, {})) return Unexpected(std::move(*instructions));
  return std::move(parsed->options);
}

// A text that is too large is not parsed at all, and its size is then the only problem listed.
// Otherwise problems follow in the order bad lines, run limit, instructions.
OptionsFileCheck CheckExperimentOptions(std::string_view text, std::optional<std::string_view> correct_keys,
                                        const std::string& file, const std::filesystem::path& folder) {
  OptionsFileCheck check;
  if (auto large = TooLarge(text.size(), file)) {
    check.problems.push_back(std::move(*large));
    return check;
  }
  ParsedOptions parsed =
      ReadLines(text, correct_keys ? correct_keys->size() : kUnknownSlideCount, [&](OptionsFileError error) {
        error.file = file;
        check.problems.push_back(std::move(error));
        return true;
      });
  // Works on the options of the good lines. If the practice line was refused, practice is still 0
  // and the run limit is judged over all slides; if max_run was refused, there is no limit to
  // judge.
  if (correct_keys)
    if (auto conflict = RunLimitProblem(parsed, *correct_keys, file)) check.problems.push_back(std::move(*conflict));
  if (auto instructions = TakeInstructions(parsed, file, folder)) check.problems.push_back(std::move(*instructions));
  check.options = std::move(parsed.options);
  return check;
}

// Feedback shows only as part of the practice token, so it leaves no trace without practice
// slides. The fullest line with a two-digit count, "Rnd P12F Alt", is exactly 12 characters.
std::string OptionsStatusText(const ExperimentOptions& options) {
  std::string text;
  const auto add = [&text](std::string_view token) { text += (text.empty() ? "" : " ") + std::string(token); };
  if (options.order == SlideOrder::kShuffled) add("Rnd");
  if (options.practice > 0) {
    add("P" + FormatInteger(static_cast<std::int64_t>(options.practice)) + (options.feedback ? "F" : ""));
  }
  if (options.answer_keys == AnswerKeys::kAlternate) add("Alt");
  return text;
}

}  // namespace kaze

namespace kaze {

// Builds the line with and without blanks and picks by the length of the first. "R3 I500+ B20 T Q"
// has 16 characters, so "R3I500+B20TQ" with 12 is returned. The "+" depends on the blank: fixation
// with iti_ms at 0 is not shown.
std::string SessionFlowStatusText(const ExperimentOptions& options) {
  std::vector<std::string> tokens;
  if (options.max_run) tokens.push_back("R" + FormatInteger(*options.max_run));
  if (options.iti_ms > 0) tokens.push_back("I" + FormatInteger(options.iti_ms) + (options.fixation ? "+" : ""));
  if (options.break_every) tokens.push_back("B" + FormatInteger(*options.break_every));
  if (!options.instructions.empty()) tokens.push_back("T");
  if (options.questions.Any()) tokens.push_back("Q");
  constexpr std::size_t kPanelCells = 12;
  std::string spaced, packed;
  for (const std::string& token : tokens) {
    spaced += (spaced.empty() ? "" : " ") + token;
    packed += token;
  }
  return spaced.size() <= kPanelCells ? spaced : packed;
}

}  // namespace kaze
