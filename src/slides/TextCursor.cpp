/*
 * Finds line ends and steps over them; line_ grows only in TakeLineEnd, so a line end taken
 * through Take is not counted.
 */
#include "slides/TextCursor.h"

namespace kaze {

namespace {

constexpr char kDosEndOfFile = '\x1A';

}  // namespace

std::size_t TextCursor::LineEndLength() const {
  if (AtEnd()) return 0;
  if (text_[at_] == '\n') return 1;
  if (text_[at_] != '\r') return 0;
  if (at_ + 1 == text_.size()) return 1;
  // In "a\r\r\n" the CR at index 1 gives 0 and stays text, while the one at index 2 gives 2.
  return text_[at_ + 1] == '\n' ? 2 : 0;
}

void TextCursor::TakeLineEnd() {
  const std::size_t length = LineEndLength();
  if (length == 0) return;
  at_ += length;
  ++line_;
}

std::string_view TextCursor::TakeLine() {
  const std::size_t start = at_;
  while (!AtLineEnd()) ++at_;
  const std::string_view line = text_.substr(start, at_ - start);
  TakeLineEnd();
  return line;
}

bool TextCursor::OnlyEmptyLinesLeft() const {
  for (std::size_t i = at_; i < text_.size(); ++i) {
    if (text_[i] != '\r' && text_[i] != '\n' && text_[i] != kDosEndOfFile) return false;
  }
  return true;
}

}  // namespace kaze
