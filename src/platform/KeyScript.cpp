#include "platform/KeyScript.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "platform/Console.h"
#include "platform/NumberFormat.h"

namespace kaze {

namespace {

struct NamedKey {
  std::string_view name;
  ScriptKey key;
};

const std::vector<NamedKey>& NamedKeys() {
  static const std::vector<NamedKey> table{
      {"Enter", {{keys::kEnter}}},
      {"Esc", {{keys::kEsc}}},
      {"Backspace", {{keys::kBackspace}}},
      {"Tab", {{keys::kTab}}},
      {"Space", {{keys::kSpace}}},
      {"lt", {{'<'}}},
      {"F1", {{keys::kExtended, keys::kF1}}},
      {"Up", {{keys::kExtended, keys::kUp}}},
      {"Down", {{keys::kExtended, keys::kDown}}},
      {"Left", {{keys::kExtended, keys::kLeft}}},
      {"Right", {{keys::kExtended, keys::kRight}}},
  };
  return table;
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A run of decimal digits without sign; nullopt when empty, not all digits or
// larger than `limit`.
std::optional<std::int64_t> ParseDigits(std::string_view digits, std::int64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    const int digit = c - '0';
    // Tested before the multiplication, so that the next step cannot overflow. With limit 25 and
    // value 2, the digit 5 passes (2 > 20 / 10 is false) and the digit 6 fails (2 > 19 / 10). The
    // limit must be at least 9, as it is at every call here.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Seconds as "D" or "D.F" with up to nine decimals, exactly in nanoseconds:
// no floating point, so "1.52" is 1520000000 ns and not a near miss.
std::optional<MonoTime> ParseSeconds(std::string_view text) {
  constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
  constexpr std::size_t kMaxDecimals = 9;
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const auto seconds = ParseDigits(whole, std::numeric_limits<std::int64_t>::max() / kNanosecondsPerSecond - 1);
  if (!seconds) return std::nullopt;
  std::int64_t fraction_ns = 0;
  if (point != std::string_view::npos) {
    const std::string_view decimals = text.substr(point + 1);
    if (decimals.size() > kMaxDecimals) return std::nullopt;
    const auto fraction = ParseDigits(decimals, kNanosecondsPerSecond);
    if (!fraction) return std::nullopt;
    fraction_ns = *fraction;
    for (std::size_t i = decimals.size(); i < kMaxDecimals; ++i) fraction_ns *= 10;
  }
  return MonoTime(*seconds * kNanosecondsPerSecond + fraction_ns);
}

// Splits "name argument" at the first space; the argument starts after the
// spaces that follow the name.
std::pair<std::string_view, std::string_view> SplitToken(std::string_view token) {
  const std::size_t space = token.find(' ');
  if (space == std::string_view::npos) return {token, {}};
  const std::size_t argument = token.find_first_not_of(' ', space);
  return {token.substr(0, space), argument == std::string_view::npos ? std::string_view{} : token.substr(argument)};
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Expected<KeyScript, KeyScriptError> Parse() {
    while (position_ < text_.size()) {
      const char c = text_[position_];
      if (IsLineBreak(c)) {
        ++position_;
      } else if (c != '<') {
        Add(ScriptKey{{static_cast<std::uint8_t>(c)}});
        ++position_;
      } else if (auto parsed = ParseToken(); !parsed) {
        return Unexpected{parsed.error()};
      }
    }
    return std::move(script_);
  }

 private:
  // Each item is made in its place in the list: a variant made first and moved
  // in has GCC 12 (-O2) warn, wrongly, that its other members may be uninitialised.
  template <class Item>
  void Add(Item item) {
    script_.emplace_back(std::in_place_type<Item>, std::move(item));
  }

  // The token that starts at position_ (a "<"); moves past its ">".
  Expected<void, KeyScriptError> ParseToken() {
    const std::size_t start = position_;
    const std::size_t end = text_.find_first_of("<>\r\n", start + 1);
    if (end == std::string_view::npos || text_[end] != '>') {
      return Unexpected(ErrorAt(start, "a \"<\" without its \">\" (write <lt> for the character <)"));
    }
    const std::string_view token = text_.substr(start + 1, end - start - 1);
    position_ = end + 1;
    const auto [name, argument] = SplitToken(token);
    const std::string shown = "<" + std::string(token) + ">";

    for (const NamedKey& named : NamedKeys()) {
      if (name != named.name) continue;
      if (token != named.name) return Unexpected(ErrorAt(start, "the token " + shown + " takes no argument"));
      Add(named.key);
      return {};
    }
    if (name == "wait") {
      const auto duration = ParseSeconds(argument);
      if (!duration) {
        return Unexpected(ErrorAt(start, "malformed number of seconds in " + shown + " (like <wait 1.52>)"));
      }
      Add(ScriptWait{*duration});
      return {};
    }
    if (name == "frames") {
      const auto count = ParseDigits(argument, std::numeric_limits<std::int64_t>::max());
      if (!count) {
        return Unexpected(ErrorAt(start, "malformed number of frames in " + shown + " (like <frames 30>)"));
      }
      Add(ScriptFrames{*count});
      return {};
    }
    if (name == "snap") {
      if (argument.empty()) {
        return Unexpected(ErrorAt(start, "the token " + shown + " needs a file name (like <snap a.png>)"));
      }
      Add(ScriptSnap{std::string(argument)});
      return {};
    }
    return Unexpected(ErrorAt(start, "unknown token " + shown));
  }

  KeyScriptError ErrorAt(std::size_t offset, std::string what) const {
    KeyScriptError error;
    error.offset = offset;
    error.line = 1;
    error.column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
      const char c = text_[i];
      // CR LF is one line break; a lone CR or LF is one too.
      const bool breaks = c == '\n' || (c == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'));
      if (breaks) {
        ++error.line;
        error.column = 1;
      } else if (c != '\r') {
        ++error.column;
      }
    }
    error.reason = std::move(what);
    return error;
  }

  // Only a view: the caller's text must outlive the parser. The items hold their own copies.
  std::string_view text_;
  std::size_t position_ = 0;
  KeyScript script_;
};

}  // namespace

Expected<KeyScript, KeyScriptError> ParseKeyScript(std::string_view text) { return Parser(text).Parse(); }

}  // namespace kaze
