/*
 * Text enters through one cutting step and is read back only through const access or copies, so
 * the stored length never exceeds the template's maximum.
 */
#pragma once
// A text with the system's fixed maximum length: assigning a longer value cuts it.
#include <cstddef>
#include <string>
#include <string_view>

namespace kaze {

template <std::size_t MaxLength>
class BoundedString {
 public:
  static constexpr std::size_t kMaxLength = MaxLength;

  BoundedString() = default;
  BoundedString(std::string_view text) { Assign(text); }
  BoundedString(const char* text) { Assign(text); }
  BoundedString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  BoundedString& operator=(const char* text) {
    Assign(text);
    return *this;
  }

  const std::string& str() const { return text_; }
  // The view points into text_, so it must not outlive this object or be used after a later
  // assignment to it.
  operator std::string_view() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char operator[](std::size_t i) const { return text_[i]; }

  friend bool operator==(const BoundedString& a, const BoundedString& b) = default;
  // The right side is not cut first: a ShortName made from "cubes1" holds "cubes" and compares
  // unequal to "cubes1".
  friend bool operator==(const BoundedString& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const BoundedString& a, const char* b) { return a.text_ == b; }

 private:
  void Assign(std::string_view text) { text_.assign(text.substr(0, MaxLength)); }
  std::string text_;
};

using LongText = BoundedString<255>;
using ShortName = BoundedString<5>;

}  // namespace kaze
