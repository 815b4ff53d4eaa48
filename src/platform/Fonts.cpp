/*
 * Turns two embedded fonts into lookup tables indexed by character: 8x8 bitmaps from a PSF font
 * and pen strokes from Hershey text. The PSF path checks the header, uses the font's unicode
 * table, if it has one, to pair codes with glyphs, then cuts each glyph down to 8x8. The Hershey
 * path splits the text into lines, joins continued records and converts character pairs to points.
 * Each table is built on the first call of its accessor and kept, so the returned references stay
 * valid. Bad font data gives blank or substitute glyphs, and callers are not told.
 */
#include "platform/Fonts.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ByteText.h"

namespace kaze {
namespace fonts {
// Generated at build time from the Debian font files.
extern const std::span<const unsigned char> kConsoleFontData;  // decompressed PSF
extern const std::span<const unsigned char> kGothicFontData;   // Hershey .jhf text
}  // namespace fonts

namespace {

using Glyph8 = std::array<std::uint8_t, 8>;
using ConsoleTable = std::array<Glyph8, 256>;
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Does no range check: the caller must know that at + 1 is inside the span. The bytes 34 12 (hex)
// give 0x1234.
std::uint32_t ReadLe16(std::span<const unsigned char> bytes, std::size_t at) {
  return bytes[at] | (std::uint32_t{bytes[at + 1]} << 8);
}
std::uint32_t ReadLe32(std::span<const unsigned char> bytes, std::size_t at) {
  return ReadLe16(bytes, at) | (ReadLe16(bytes, at + 2) << 16);
}

// The parts of a PSF file we need, whatever its version.
struct PsfFont {
  // A view into the font data, not a copy, so the data must outlive this struct.
  std::span<const unsigned char> glyphs;  // glyph_count * bytes_per_glyph
  std::size_t glyph_count = 0;
  std::size_t bytes_per_glyph = 0;
  std::size_t bytes_per_row = 1;
  std::size_t rows = 0;
  std::span<const unsigned char> unicode_table;  // empty when the font has none
  bool utf8_table = false;                       // PSF2 tables are UTF-8, PSF1 UCS-2
};

std::optional<PsfFont> ParsePsf1(std::span<const unsigned char> data) {
  if (data.size() < 4) return std::nullopt;
  const unsigned mode = data[2];
  PsfFont font;
  font.glyph_count = (mode & 0x01) ? 512 : 256;
  // One number serves as both height and glyph size because a row here is one byte, the default of
  // bytes_per_row.
  font.rows = font.bytes_per_glyph = data[3];
  const std::size_t glyph_bytes = font.glyph_count * font.bytes_per_glyph;
  if (data.size() < 4 + glyph_bytes) return std::nullopt;
  font.glyphs = data.subspan(4, glyph_bytes);
  if (mode & 0x06) font.unicode_table = data.subspan(4 + glyph_bytes);
  return font;
}

std::optional<PsfFont> ParsePsf2(std::span<const unsigned char> data) {
  if (data.size() < 32) return std::nullopt;
  const std::size_t header_size = ReadLe32(data, 8);
  const std::uint32_t flags = ReadLe32(data, 12);
  PsfFont font;
  font.glyph_count = ReadLe32(data, 16);
  font.bytes_per_glyph = ReadLe32(data, 20);
  font.rows = ReadLe32(data, 24);
  const std::size_t width = ReadLe32(data, 28);
  // Rows are padded to whole bytes: a width of 8 gives 1 byte, a width of 9 gives 2.
  font.bytes_per_row = (width + 7) / 8;
  // Both factors are held to the data size before they are multiplied, and header_size is checked
  // so that the subtraction below cannot wrap around.
  if (font.bytes_per_row == 0 || font.glyph_count > data.size() || font.bytes_per_glyph > data.size() ||
      header_size > data.size())
    return std::nullopt;
  const std::size_t glyph_bytes = font.glyph_count * font.bytes_per_glyph;
  if (data.size() - header_size < glyph_bytes) return std::nullopt;
  font.glyphs = data.subspan(header_size, glyph_bytes);
  if (flags & 0x01) {
    font.unicode_table = data.subspan(header_size + glyph_bytes);
    font.utf8_table = true;
  }
  return font;
}

std::optional<PsfFont> ParsePsf(std::span<const unsigned char> data) {
  if (data.size() >= 2 && data[0] == 0x36 && data[1] == 0x04) return ParsePsf1(data);
  if (data.size() >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A && data[3] == 0x86)
    return ParsePsf2(data);
  return std::nullopt;
}

// Decodes one UTF-8 sequence at `at`, advancing it; malformed bytes decode as themselves.
char32_t DecodeUtf8(std::span<const unsigned char> bytes, std::size_t& at) {
  const unsigned lead = bytes[at++];
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 following
  // bytes. For C3 A9, 0x03 shifted left by 6 and joined with 0x29 gives 0xE9.
  char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (; extra > 0 && at < bytes.size() && (bytes[at] & 0xC0) == 0x80; --extra)
    code = (code << 6) | (bytes[at++] & 0x3F);
  return code;
}

// For each code point below 256 (and U+FFFD), the first glyph that the unicode
// table maps it to. Combining sequences (after the separator) are skipped.
struct CodeMap {
  std::array<std::optional<std::size_t>, 256> latin1;
  std::optional<std::size_t> replacement;

  void Map(char32_t code, std::size_t glyph) {
    if (code < latin1.size() && !latin1[code]) latin1[code] = glyph;
    if (code == kReplacementCharacter && !replacement) replacement = glyph;
  }
};

// The table lists codes glyph by glyph, and a terminator moves on to the next glyph. Stopping at
// glyph_count means every index stored in the map is valid for GlyphRows.
CodeMap ReadUnicodeTable(const PsfFont& font) {
  CodeMap map;
  const auto table = font.unicode_table;
  std::size_t glyph = 0;
  bool in_sequence = false;
  if (font.utf8_table) {
    for (std::size_t at = 0; at < table.size() && glyph < font.glyph_count;) {
      // 0xFF and 0xFE never occur in UTF-8, so they can be tested before decoding. DecodeUtf8 does
      // not swallow them either, since it takes only continuation bytes after the lead.
      if (table[at] == 0xFF) {
        ++glyph, ++at, in_sequence = false;
      } else if (table[at] == 0xFE) {
        ++at, in_sequence = true;
      } else {
        const char32_t code = DecodeUtf8(table, at);
        if (!in_sequence) map.Map(code, glyph);
      }
    }
  } else {
    for (std::size_t at = 0; at + 1 < table.size() && glyph < font.glyph_count; at += 2) {
      const char32_t code = ReadLe16(table, at);
      if (code == 0xFFFF) {
        ++glyph, in_sequence = false;
      } else if (code == 0xFFFE) {
        in_sequence = true;
      } else if (!in_sequence) {
        map.Map(code, glyph);
      }
    }
  }
  return map;
}

// The top 8 rows and leftmost 8 columns of a glyph.
Glyph8 GlyphRows(const PsfFont& font, std::size_t glyph) {
  Glyph8 rows{};
  // Needs glyph < glyph_count; ParsePsf has already checked that this many glyphs fit in the data.
  const auto bytes = font.glyphs.subspan(glyph * font.bytes_per_glyph, font.bytes_per_glyph);
  for (std::size_t row = 0; row < rows.size() && row < font.rows; ++row) {
    const std::size_t at = row * font.bytes_per_row;
    // The first byte of a row holds its leftmost 8 pixels. Rows beyond the glyph's bytes stay
    // blank.
    if (at < bytes.size()) rows[row] = bytes[at];
  }
  return rows;
}

ConsoleTable BuildConsoleTable() {
  ConsoleTable table{};
  const auto font = ParsePsf(fonts::kConsoleFontData);
  if (!font) return table;  // an unreadable font draws blanks rather than garbage
  if (font->unicode_table.empty()) {
    for (std::size_t c = 0; c < table.size() && c < font->glyph_count; ++c) table[c] = GlyphRows(*font, c);
    return table;
  }
  const CodeMap map = ReadUnicodeTable(*font);
  for (std::size_t c = 0; c < table.size(); ++c) {
    // A code the font lacks shows the replacement glyph, or stays blank when there is none.
    const auto glyph = map.latin1[c] ? map.latin1[c] : map.replacement;
    if (glyph) table[c] = GlyphRows(*font, *glyph);
  }
  return table;
}

// --- Hershey .jhf ---------------------------------------------------------
// A record: glyph number (5 columns), vertex count (3 columns), then that many
// pairs of characters, each coordinate offset by 'R'. The first pair is the
// left and right extent; the pair " R" lifts the pen. Long records continue on
// the following lines.

constexpr int kHersheyOrigin = 'R';
constexpr unsigned char kFirstGothic = 32;
constexpr std::size_t kGothicCount = 95;  // printable ASCII, 32-126

// The views point into `text`. A final line end does not add an empty line.
std::vector<std::string_view> TextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Skips anything but digits, so the space-padded field " 12" gives 12. The caller passes at most
// three characters, so the value cannot overflow.
int ParseCount(std::string_view digits) {
  int value = 0;
  for (char c : digits)
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
  return value;
}

StrokeGlyph ParseHersheyPairs(std::string_view pairs) {
  StrokeGlyph glyph;
  if (pairs.size() < 2) return glyph;
  glyph.left = pairs[0] - kHersheyOrigin;
  glyph.right = pairs[1] - kHersheyOrigin;
  std::vector<StrokeGlyph::Point> stroke;
  for (std::size_t at = 2; at + 1 < pairs.size(); at += 2) {
    if (pairs[at] == ' ' && pairs[at + 1] == 'R') {
      if (!stroke.empty()) glyph.strokes.push_back(std::move(stroke));
      // A moved-from vector has an unspecified state; clearing it makes it safe to fill again.
      stroke.clear();
      continue;
    }
    // x is counted from the glyph's left extent, y from the origin. With extents "JZ", left is -8
    // and right is 8, so the pair "RR" becomes the point (8, 0).
    stroke.push_back({pairs[at] - kHersheyOrigin - glyph.left, pairs[at + 1] - kHersheyOrigin});
  }
  if (!stroke.empty()) glyph.strokes.push_back(std::move(stroke));
  return glyph;
}

std::vector<StrokeGlyph> ParseHershey(std::string_view text) {
  std::vector<StrokeGlyph> glyphs;
  const auto lines = TextLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() < 8) continue;
    // The count includes the extent pair: a count of 3 means 6 characters, the extents and two
    // further pairs.
    const std::size_t wanted = 2 * static_cast<std::size_t>(ParseCount(lines[i].substr(5, 3)));
    // A copy is needed because continuation lines are joined to it. Taking them advances i, so the
    // outer loop does not read them as new records.
    std::string record(lines[i].substr(8));
    while (record.size() < wanted && i + 1 < lines.size()) record += lines[++i];
    glyphs.push_back(ParseHersheyPairs(std::string_view(record).substr(0, wanted)));
  }
  return glyphs;
}

std::vector<StrokeGlyph> BuildGothicTable() {
  const auto& data = fonts::kGothicFontData;
  auto glyphs = ParseHershey(AsText(data));
  // Keeps front() valid in the next line when no record could be read.
  if (glyphs.empty()) glyphs.push_back(StrokeGlyph{{}, -8, 8});
  // Records are matched to characters by position alone, the first being character 32; their glyph
  // numbers are not read. Records past the 95th are dropped.
  glyphs.resize(kGothicCount, glyphs.front());  // missing glyphs draw as the space
  return glyphs;
}

}  // namespace

const std::array<std::uint8_t, 8>& ConsoleGlyph(unsigned char c) {
  static const ConsoleTable table = BuildConsoleTable();
  return table[c];
}

const StrokeGlyph& GothicGlyph(unsigned char c) {
  static const std::vector<StrokeGlyph> table = BuildGothicTable();
  const bool printable = c >= kFirstGothic && c < kFirstGothic + kGothicCount;
  // 'A' (65) uses entry 33; characters outside 32-126 use entry 0, the space.
  return table[printable ? c - kFirstGothic : 0];
}

}  // namespace kaze
