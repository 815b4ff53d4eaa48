#pragma once
// The words of a line of a hand-written settings file (".EXP", a design
// file): blanks around them dropped, keys compared without case, a bad
// token shown quoted and cut short in a message.
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace kaze {

inline std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

inline std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// "token" in quotes, its first 20 characters and "..." when it is longer.
inline std::string Quoted(std::string_view token) {
  constexpr std::size_t kMaxQuoted = 20;
  return "\"" + std::string(token.substr(0, kMaxQuoted)) + (token.size() > kMaxQuoted ? "...\"" : "\"");
}

}  // namespace kaze
