#include "slides/SlideFile.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/BaseFileName.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"
#include "platform/PrintableText.h"
#include "slides/SlideBase.h"
#include "slides/TextCursor.h"

namespace kaze {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kLineBreak = '\r';  // inside a text
constexpr char kQuote = '"';
constexpr std::size_t kNoteLineLength = 255;
constexpr std::size_t kShownTokenLength = 40;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A token ends at a blank, a line end or the end of the file.
bool EndsToken(const TextCursor& cursor) { return cursor.AtLineEnd() || IsBlank(cursor.Peek()); }

std::string Shown(std::string_view token) { return Printable(token.substr(0, kShownTokenLength)); }

// Characters the reader keeps in a text: a line break becomes a line end, and
// the reader drops control characters and ends the text at a quote, so the
// writer leaves those out instead of writing a file that reads differently.
bool IsWrittenInText(char c) { return c == kLineBreak || (static_cast<unsigned char>(c) >= 32 && c != kQuote); }

class SlideFileReader {
 public:
  explicit SlideFileReader(std::string_view text) : cursor_(text) {}

  // After a note line: has the file ended (nothing but empty lines left)?
  bool AtEndOfSlides() const { return cursor_.OnlyEmptyLinesLeft(); }
  void SkipNoteLine() { cursor_.TakeLine(); }

  // One record, from its text to the start of the next note line.
  bool ReadRecord(Slide& slide) {
    if (!ReadText(slide.Text)) return false;
    if (!ReadImageNumber(slide.Image1) || !ReadImageNumber(slide.Image2)) return false;
    if (!ReadCorrect(slide.Correct)) return false;
    while (!cursor_.AtLineEnd()) {
      SubjectAnswer answer;
      if (!ReadAnswer(answer)) return false;
      slide.Answers.push_back(std::move(answer));
    }
    cursor_.TakeLineEnd();
    return true;
  }

  const SlideFileError& Error() const { return error_; }

 private:
  bool Fail(std::size_t line, std::string reason) {
    error_.line = line;
    error_.reason = std::move(reason);
    return false;
  }

  // Up to the closing quote: a line end is a line break, other control
  // characters are dropped, and characters beyond the text's length too.
  bool ReadText(LongText& text) {
    const std::size_t first_line = cursor_.Line();
    std::string read;
    for (;;) {
      if (cursor_.AtEnd()) return Fail(first_line, "the file ends before the closing quote of the text begun here");
      if (cursor_.AtLineEnd()) {
        cursor_.TakeLineEnd();
        read += kLineBreak;
        continue;
      }
      const char c = cursor_.Take();
      if (c == kQuote) break;
      if (c == kLineBreak) {
        read += kLineBreak;  // a lone CR, as some editors end lines
      } else if (static_cast<unsigned char>(c) >= 32) {
        read += c;
      }
    }
    text = read;  // cut to the text's length
    return true;
  }

  // Blanks and line ends before the number are skipped.
  bool ReadImageNumber(std::int16_t& number) {
    while (!cursor_.AtEnd() && (IsBlank(cursor_.Peek()) || cursor_.AtLineEnd())) {
      if (cursor_.AtLineEnd()) {
        cursor_.TakeLineEnd();
      } else {
        cursor_.Take();
      }
    }
    if (cursor_.AtEnd()) return Fail(cursor_.Line(), "the file ends before the image numbers of a slide");
    const std::string_view token = TakeToken();
    const std::optional<std::int64_t> value = ParseInteger(token);
    if (!value) return Fail(cursor_.Line(), "image number \"" + Shown(token) + "\" is not a number");
    if (*value < std::numeric_limits<std::int16_t>::min() || *value > std::numeric_limits<std::int16_t>::max()) {
      return Fail(cursor_.Line(), "image number " + Shown(token) + " is out of range");
    }
    number = static_cast<std::int16_t>(*value);
    return true;
  }

  // The blank after Image2 is dropped; the character after it is the answer
  // as it was pressed, whatever it is.
  bool ReadCorrect(char& correct) {
    if (cursor_.AtLineEnd()) return Fail(cursor_.Line(), "the correct answer of a slide is missing");
    cursor_.Take();
    if (cursor_.AtEnd()) return Fail(cursor_.Line(), "the correct answer of a slide is missing");
    correct = cursor_.Take();
    return true;
  }

  bool ReadAnswer(SubjectAnswer& answer) {
    cursor_.Take();  // the separating blank
    std::string name;
    while (name.size() < ShortName::kMaxLength && !cursor_.AtLineEnd()) name += cursor_.Take();
    answer.Name = name;
    while (!cursor_.AtLineEnd() && IsBlank(cursor_.Peek())) cursor_.Take();
    if (cursor_.AtLineEnd()) return Fail(cursor_.Line(), "the answer of " + Shown(name) + " has no time");
    const std::string_view token = TakeToken();
    const std::optional<double> time = ParseReal(token);
    if (!time) return Fail(cursor_.Line(), "answer time \"" + Shown(token) + "\" is not a number");
    answer.Time = *time;
    if (cursor_.AtLineEnd()) return Fail(cursor_.Line(), "the answer of " + Shown(name) + " has no key");
    cursor_.Take();  // the blank before the key
    if (cursor_.AtEnd()) return Fail(cursor_.Line(), "the answer of " + Shown(name) + " has no key");
    answer.Answer = cursor_.Take();
    return true;
  }

  std::string_view TakeToken() {
    token_.clear();
    while (!EndsToken(cursor_)) token_ += cursor_.Take();
    return token_;
  }

  TextCursor cursor_;
  std::string token_;
  SlideFileError error_;
};

// The old file's lines, one at a time; an exhausted file gives empty lines.
class OldLines {
 public:
  explicit OldLines(std::string_view text) : cursor_(text) {}
  std::string_view Next() { return cursor_.AtEnd() ? std::string_view{} : cursor_.TakeLine(); }

 private:
  TextCursor cursor_;
};

void WriteRecord(std::string& out, const Slide& slide, OldLines& old) {
  out += old.Next().substr(0, kNoteLineLength);
  out += kLineEnd;
  old.Next();  // the old record's first text line
  for (const char c : slide.Text.str()) {
    if (!IsWrittenInText(c)) continue;
    if (c == kLineBreak) {
      out += kLineEnd;
      old.Next();
    } else {
      out += c;
    }
  }
  out += kQuote;
  out += ' ' + FormatInteger(slide.Image1) + ' ' + FormatInteger(slide.Image2) + ' ';
  out += slide.Correct;
  for (const SubjectAnswer& answer : slide.Answers) {
    // Padded, so that the reader takes exactly the name and the separating blank stays one.
    std::string name = answer.Name.str();
    name.resize(ShortName::kMaxLength, ' ');
    out += ' ' + name + ' ' + FormatFixed(answer.Time, 3, 2) + ' ';
    out += answer.Answer;
  }
  out += kLineEnd;
}

}  // namespace

std::string SlideFileName(std::string_view base_name) { return BaseFileName(base_name, ".SLD"); }

Expected<SlideList, SlideFileError> ParseSlideFile(std::string_view text, std::string_view file) {
  SlideFileReader reader(text);
  SlideList slides;
  reader.SkipNoteLine();
  while (!reader.AtEndOfSlides()) {
    auto slide = std::make_unique<Slide>();
    if (!reader.ReadRecord(*slide)) {
      SlideFileError error = reader.Error();
      error.file = file;
      return Unexpected(std::move(error));
    }
    slides.push_back(std::move(slide));
    if (reader.AtEndOfSlides()) break;
    reader.SkipNoteLine();
  }
  return slides;
}

std::string FormatSlideFile(const SlideList& slides, std::string_view old_file) {
  OldLines old(old_file);
  std::string out;
  for (const auto& slide : slides) WriteRecord(out, *slide, old);
  return out;
}

}  // namespace kaze
