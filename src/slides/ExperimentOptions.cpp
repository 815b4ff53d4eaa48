#include "slides/ExperimentOptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/Files.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"
#include "slides/SlideFile.h"

namespace kaze {

namespace {

// A hand-written options file is a few lines; anything this large is some other file.
constexpr std::size_t kMaxOptionsFileBytes = 64 * 1024;
// Tokens quoted in a message are cut so that the message stays readable.
constexpr std::size_t kMaxQuoted = 20;

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string Quoted(std::string_view token) {
  return "\"" + std::string(token.substr(0, kMaxQuoted)) + (token.size() > kMaxQuoted ? "...\"" : "\"");
}

// One of two words for a key, or nothing.
template <class T>
std::optional<T> Choice(std::string_view value, std::string_view first, T first_value, std::string_view second,
                        T second_value) {
  const std::string word = Lower(value);
  if (word == first) return first_value;
  if (word == second) return second_value;
  return std::nullopt;
}

class OptionsReader {
 public:
  explicit OptionsReader(std::size_t slide_count) : slide_count_(slide_count) {}

  // Applies one line; an error gives the reason.
  Expected<void, std::string> Line(std::string_view line) {
    line = Trimmed(line.substr(0, line.find('#')));
    if (line.empty()) return {};
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Unexpected("no \"=\" in " + Quoted(line));
    const std::string key = Lower(Trimmed(line.substr(0, equals)));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    const auto known = std::find(kKeys.begin(), kKeys.end(), key);
    if (known == kKeys.end()) return Unexpected("unknown key " + Quoted(key));
    bool& given = given_[static_cast<std::size_t>(known - kKeys.begin())];
    if (given) return Unexpected("the key " + key + " is given twice");
    given = true;
    if (!Apply(key, value)) return Unexpected("bad value " + Quoted(value) + " for " + key + Allowed(key));
    return {};
  }

  const ExperimentOptions& Options() const { return options_; }

 private:
  static constexpr std::array<std::string_view, 4> kKeys = {"order", "practice", "feedback", "answer_keys"};

  bool Apply(std::string_view key, std::string_view value) {
    if (key == "order") return Set(options_.order, Choice(value, "file", SlideOrder::kFile, "shuffled", SlideOrder::kShuffled));
    if (key == "feedback") return Set(options_.feedback, Choice(value, "yes", true, "no", false));
    if (key == "answer_keys") {
      return Set(options_.answer_keys, Choice(value, "fixed", AnswerKeys::kFixed, "alternate", AnswerKeys::kAlternate));
    }
    const std::optional<std::int64_t> count = ParseInteger(value);
    if (!count || *count < 0 || *count > MaxPractice()) return false;
    options_.practice = static_cast<std::size_t>(*count);
    return true;
  }

  template <class T>
  static bool Set(T& option, std::optional<T> value) {
    if (value) option = *value;
    return value.has_value();
  }

  // At least one slide must stay a measured one.
  std::int64_t MaxPractice() const { return slide_count_ == 0 ? 0 : static_cast<std::int64_t>(slide_count_) - 1; }

  std::string Allowed(std::string_view key) const {
    if (key == "order") return " (file or shuffled)";
    if (key == "feedback") return " (yes or no)";
    if (key == "answer_keys") return " (fixed or alternate)";
    return " (0 to " + FormatInteger(MaxPractice()) + ")";
  }

  std::size_t slide_count_;
  ExperimentOptions options_;
  std::array<bool, kKeys.size()> given_{};
};

}  // namespace

std::string RefusedOptionsMessage(const OptionsFileError& error) {
  return error.Message() + ". No option of this file is used.";
}

std::string OptionsFileName(std::string_view base_name) {
  std::string name = SlideFileName(base_name);  // the same name beside the slide file
  return name.replace(name.size() - std::string_view("SLD").size(), std::string_view::npos, "EXP");
}

Expected<ExperimentOptions, OptionsFileError> ParseExperimentOptions(std::string_view text,
                                                                     std::size_t slide_count) {
  OptionsReader reader(slide_count);
  std::size_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (auto applied = reader.Line(line); !applied) {
      return Unexpected(OptionsFileError{{}, line_number, applied.error()});
    }
  }
  return reader.Options();
}

Expected<ExperimentOptions, OptionsFileError> ReadExperimentOptions(std::string_view base_name,
                                                                    std::size_t slide_count) {
  const std::string file_name = OptionsFileName(base_name);
  const auto found = files::FindIgnoringCase(file_name);
  if (!found) return ExperimentOptions{};
  const std::string shown = found->filename().string();
  const auto bytes = files::ReadWhole(file_name);
  if (!bytes) return Unexpected(OptionsFileError{shown, 0, bytes.error().Message(), bytes.error().code});
  if (bytes->size() > kMaxOptionsFileBytes) {
    return Unexpected(OptionsFileError{shown, 0, shown + ": larger than an options file can be (64 KiB)"});
  }
  auto parsed = ParseExperimentOptions({reinterpret_cast<const char*>(bytes->data()), bytes->size()}, slide_count);
  if (!parsed) {
    OptionsFileError error = parsed.error();
    error.file = shown;
    return Unexpected(std::move(error));
  }
  return parsed;
}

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
