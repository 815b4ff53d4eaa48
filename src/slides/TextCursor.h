#pragma once
// Reading a text file character by character and line by line, the way the
// slide base and image description readers walk it. A line ends with CR LF as
// the program writes it, or with a lone LF as Linux editors write it; the last
// line may lack its end. A lone CR is an ordinary character here: a slide's
// correct answer is stored as the key pressed, and Enter (CR) is written as it
// is, right before the line end.
#include <cstddef>
#include <string_view>

namespace kaze {

class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ >= text_.size(); }
  // True at a line end and at the end of the text.
  bool AtLineEnd() const { return LineEndLength() > 0 || AtEnd(); }
  // The next character, not taken; only when not AtEnd().
  char Peek() const { return text_[at_]; }
  // The next character, taken as it is (a line end character too); only when not AtEnd().
  char Take() { return text_[at_++]; }
  // 1-based number of the line the cursor is on.
  std::size_t Line() const { return line_; }

  // At a line end: steps over it (CR LF counts as one).
  void TakeLineEnd();
  // The rest of the current line, and the cursor at the start of the next one.
  std::string_view TakeLine();
  // True when nothing but line ends (and a DOS end-of-file mark, Ctrl-Z) is
  // left: the empty lines an editor leaves at the end of a file.
  bool OnlyEmptyLinesLeft() const;

 private:
  // 2 for CR LF, 1 for LF (or a CR that ends the text), 0 elsewhere.
  std::size_t LineEndLength() const;

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
};

}  // namespace kaze
