#include "objects/ObjectFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "objects/ObjectBase.h"
#include "platform/AtomicWrite.h"
#include "platform/BaseFileName.h"
#include "platform/Error.h"
#include "platform/FileNames.h"
#include "platform/NumberFormat.h"
#include "platform/PrintableText.h"
#include "platform/ReadFile.h"
#include "platform/RuntimeError.h"

namespace kaze {

namespace {

constexpr char kEndOfFile = '\x1A';  // Ctrl-Z ends a text file before its physical end
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kNameLength = ShortName::kMaxLength;
constexpr int kRealWidth = 7;
constexpr int kRealDecimals = 2;
constexpr std::size_t kShownTokenLength = 40;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Grammar checks, so that only plain decimal forms count as numbers (the
// converters would also take "inf", "nan" or hexadecimal).
std::size_t SkipDigits(std::string_view token, std::size_t at) {
  while (at < token.size() && IsDigit(token[at])) ++at;
  return at;
}

std::size_t SkipSign(std::string_view token, std::size_t at) {
  return at < token.size() && (token[at] == '+' || token[at] == '-') ? at + 1 : at;
}

bool IsIntegerToken(std::string_view token) {
  const std::size_t digits = SkipSign(token, 0);
  return digits < token.size() && SkipDigits(token, digits) == token.size();
}

// [sign] (digits [. [digits]] | . digits) [(e|E) [sign] digits]
bool IsRealToken(std::string_view token) {
  std::size_t at = SkipSign(token, 0);
  const std::size_t whole_start = at;
  at = SkipDigits(token, at);
  std::size_t digit_count = at - whole_start;
  if (at < token.size() && token[at] == '.') {
    const std::size_t fraction_start = ++at;
    at = SkipDigits(token, at);
    digit_count += at - fraction_start;
  }
  if (digit_count == 0) return false;
  if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
    const std::size_t exponent_start = SkipSign(token, at + 1);
    at = SkipDigits(token, exponent_start);
    if (at == exponent_start) return false;
  }
  return at == token.size();
}

std::string_view WithoutPlus(std::string_view token) { return token.starts_with('+') ? token.substr(1) : token; }

// Reads a file the way text files are read field by field: numbers skip blanks
// (line ends included) and end at the next blank; names and line skips work on
// characters. The first failure is kept and every later read fails.
class ObjectFileReader {
 public:
  explicit ObjectFileReader(std::string_view text)
      : text_(text.substr(0, std::min(text.find(kEndOfFile), text.size()))) {}

  bool AtEnd() const { return at_ >= text_.size(); }
  // The end-of-line test of the lists: the very next character only. A lone LF
  // ends a line too, so a base saved by a Linux editor reads like one we wrote.
  bool AtLineEnd() const { return AtEnd() || text_[at_] == '\r' || text_[at_] == '\n'; }

  // Up to `length` characters, stopping early at the end of the line.
  std::string ReadText(std::size_t length) {
    const std::size_t start = at_;
    while (at_ - start < length && !AtLineEnd()) ++at_;
    return std::string(text_.substr(start, at_ - start));
  }

  void SkipChar() {
    if (!AtEnd()) ++at_;
  }

  // Skips the rest of the line and its line end (CR LF, CR or a lone LF).
  void SkipLine() {
    while (!AtLineEnd()) ++at_;
    if (AtEnd()) return;
    if (text_[at_++] == '\r' && !AtEnd() && text_[at_] == '\n') ++at_;
  }

  bool ReadInteger(std::int16_t& value) {
    const std::string_view token = NextToken();
    if (!IsIntegerToken(token)) return Fail(runtime_error_code::kInvalidNumber, token);
    // Read as a 32-bit value, which must then fit 16 bits.
    std::int32_t wide = 0;
    const std::string_view digits = WithoutPlus(token);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), wide);
    if (error != std::errc() || wide < std::numeric_limits<std::int16_t>::min() ||
        wide > std::numeric_limits<std::int16_t>::max()) {
      return Fail(runtime_error_code::kRange, token);
    }
    value = static_cast<std::int16_t>(wide);
    return true;
  }

  bool ReadReal(double& value) {
    const std::string_view token = NextToken();
    if (!IsRealToken(token)) return Fail(runtime_error_code::kInvalidNumber, token);
    const std::string_view number = WithoutPlus(token);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc()) return true;
    // Out of range either way: a value too small is its nearest double (0 or a
    // denormal), one too large for a double is a range error. The program never
    // changes the C locale, so strtod reads the decimal point as a point.
    const std::string copy(number);
    errno = 0;
    const double near = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(near)) return Fail(runtime_error_code::kRange, token);
    value = near;
    return true;
  }

  const ObjectFileError& Error() const { return *error_; }

 private:
  std::string_view NextToken() {
    while (!AtEnd() && IsBlank(text_[at_])) ++at_;
    token_start_ = at_;
    while (!AtEnd() && !IsBlank(text_[at_])) ++at_;
    return text_.substr(token_start_, at_ - token_start_);
  }

  bool Fail(int code, std::string_view token) {
    if (!error_) error_ = BadNumber(code, LineAt(token_start_), token);
    return false;
  }

  // Lines as an editor shows them: CR LF, CR and a lone LF each end one.
  std::size_t LineAt(std::size_t offset) const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
      if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'))) {
        ++line;
      }
    }
    return line;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t token_start_ = 0;
  std::optional<ObjectFileError> error_;
};

bool ReadVertex(ObjectFileReader& reader, Vertex& v) {
  return reader.ReadReal(v.X) && reader.ReadReal(v.Y) && reader.ReadReal(v.Z);
}

bool ReadPart(ObjectFileReader& reader, PartRef& part) {
  reader.SkipChar();  // the separator, whatever it is
  part.Name = reader.ReadText(kNameLength);
  return reader.ReadInteger(part.RotX) && reader.ReadInteger(part.RotY) && reader.ReadInteger(part.RotZ) &&
         reader.ReadReal(part.OriginX) && reader.ReadReal(part.OriginY) && reader.ReadReal(part.OriginZ);
}

// One definition's four lines; false on a malformed number.
bool ReadDefinition(ObjectFileReader& reader, ObjectDef& def) {
  def.Name = PaddedName(reader.ReadText(kNameLength));
  reader.SkipLine();
  while (!reader.AtLineEnd()) {
    if (!ReadVertex(reader, def.Vertices.emplace_back())) return false;
  }
  reader.SkipLine();
  while (!reader.AtLineEnd()) {
    if (!reader.ReadInteger(def.Surfaces.emplace_back().VertexNo)) return false;
  }
  reader.SkipLine();
  while (!reader.AtLineEnd()) {
    if (!ReadPart(reader, def.Parts.emplace_back())) return false;
  }
  reader.SkipLine();
  return true;
}

void AppendReal(std::string& out, double value) {
  out += ' ';
  out += FormatFixed(value, kRealWidth, kRealDecimals);
}

void AppendInteger(std::string& out, std::int16_t value) {
  out += ' ';
  out += FormatInteger(value);
}

// Shown in a one-line message: unprintable bytes escaped, long tokens cut.
std::string ShownToken(std::string_view token) {
  std::string shown = Printable(token.substr(0, kShownTokenLength));
  if (token.size() > kShownTokenLength) shown += "...";
  return shown;
}

}  // namespace

ObjectFileError BadNumber(int code, std::size_t line, std::string_view token) {
  std::string reason;
  if (code == runtime_error_code::kRange) {
    reason = ShownToken(token) + " is out of range";
  } else if (token.empty()) {
    reason = "a number is missing at the end of the file";
  } else {
    reason = "\"" + ShownToken(token) + "\" is not a number";
  }
  return ObjectFileError{{}, line, std::move(reason), code};
}

std::string ObjectFileName(std::string_view base_name) { return BaseFileName(base_name, ".STR"); }

Expected<ObjectList, ObjectFileError> ParseObjectFile(std::string_view text, std::string_view file) {
  ObjectFileReader reader(text);
  ObjectList definitions;
  while (!reader.AtEnd()) {
    auto def = std::make_unique<ObjectDef>();
    if (!ReadDefinition(reader, *def)) {
      ObjectFileError error = reader.Error();
      error.file = file;
      return Unexpected(std::move(error));
    }
    definitions.push_back(std::move(def));
  }
  return definitions;
}

std::string FormatDefinition(const ObjectDef& def) {
  std::string out = def.Name.str();
  out += kLineEnd;
  for (const Vertex& v : def.Vertices) {
    AppendReal(out, v.X);
    AppendReal(out, v.Y);
    AppendReal(out, v.Z);
  }
  out += kLineEnd;
  for (const SurfaceIndex& entry : def.Surfaces) AppendInteger(out, entry.VertexNo);
  out += kLineEnd;
  for (const PartRef& part : def.Parts) {
    // The reader takes exactly 5 characters after the separator.
    out += ' ';
    out += PaddedName(part.Name).str();
    AppendInteger(out, part.RotX);
    AppendInteger(out, part.RotY);
    AppendInteger(out, part.RotZ);
    AppendReal(out, part.OriginX);
    AppendReal(out, part.OriginY);
    AppendReal(out, part.OriginZ);
  }
  out += kLineEnd;
  return out;
}

std::string FormatObjectFile(const ObjectList& definitions) {
  std::string out;
  for (const auto& def : definitions) out += FormatDefinition(*def);
  return out;
}

// The whole file is read into a new list first: the base is replaced only when
// every definition was read, so a malformed file leaves the base as it was.
Expected<void, ObjectFileError> LoadObjectBase(ObjectBase& base, std::string_view name) {
  base.LoadFailed = false;
  const std::string file_name = ObjectFileName(name);
  // A file that is missing or cannot be read at all is not opened: the error
  // says so (Missing() for no file), as a slide base's load does.
  const auto bytes = files::ReadWhole(file_name);
  if (!bytes) {
    base.LoadFailed = true;
    return Unexpected(bytes.error());
  }
  // The message names the file as it is on disk (DEFLT.STR, not "deflt.STR").
  const auto found = files::FindIgnoringCase(file_name);
  auto parsed = ParseObjectFile(std::span<const std::uint8_t>(*bytes), found ? found->filename().string() : file_name);
  if (!parsed) return Unexpected(parsed.error());
  base.Replace(std::move(parsed.value()));
  return {};
}

Expected<void, Error> SaveObjectBase(const ObjectBase& base, std::string_view name) {
  return files::WriteAtomically(ObjectFileName(name), FormatObjectFile(base.Definitions()));
}

Expected<files::FileFingerprint, Error> SaveObjectBaseIfUnchanged(const ObjectBase& base, std::string_view name,
                                                                  const files::FileState& expected) {
  return files::SaveIfUnchanged(ObjectFileName(name), expected, [&base]() -> Expected<std::string, Error> {
    return FormatObjectFile(base.Definitions());
  });
}

}  // namespace kaze
