#include "platform/Csv.h"

#include <algorithm>

#include <array>
#include <cstdint>
#include <utility>

#include "platform/CellText.h"
#include "platform/NumberFormat.h"

namespace kaze {

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The characters that end an unquoted field, or have no place in one: one
// look-up a character on the way through a field.
constexpr std::array<bool, 256> kFieldStops = [] {
  std::array<bool, 256> stops{};
  for (const char c : {',', '\r', '\n', '"'}) stops[static_cast<unsigned char>(c)] = true;
  return stops;
}();

}  // namespace

CsvScanner::Step CsvScanner::Faulted(std::string_view text, const Stop& where, std::string reason, bool whole) {
  // A fault is the text's only once a line end follows it: until then the
  // record may be the piece of a write cut short, which its reader leaves out.
  if (!whole && text.find_first_of("\r\n", where.at) == std::string_view::npos) {
    stop_ = where;
    stop_->at = text.size();  // no line end up to here: only what follows is looked at
    stop_->field.reset();
    stop_->fault = std::move(reason);
    return Step::kNeedMore;
  }
  fault_ = CsvError{{}, where.line, std::move(reason)};
  return Step::kFault;
}

// On kMore `at` is the first byte not taken into the span.
CsvScanner::Scan CsvScanner::Quoted(std::string_view text, bool whole, std::size_t& at, std::size_t& line,
                                    std::size_t& ends, Span& span) {
  for (;;) {
    if (at == text.size()) return Scan::kMore;  // the caller names the fault when the text is whole
    const char c = text[at];
    if (c == '\r' && at + 1 == text.size() && !whole) return Scan::kMore;  // a CR LF, perhaps
    if (c == '"' && at + 1 == text.size() && !whole) return Scan::kMore;   // a doubled quote, perhaps
    ++at;
    if (c == '\n') {
      ++line;
      ++ends;
    } else if (c == '\r') {
      if (at == text.size() || text[at] != '\n') ++ends;
    }
    if (c != '"') {
      if (span.own) copy_ += c;
      ++span.size;
      continue;
    }
    if (at < text.size() && text[at] == '"') {
      if (!span.own) {  // the first doubled quote: the field goes on in the copy
        const std::string_view so_far = text.substr(span.at, span.size);
        span = Span{true, copy_.size(), span.size};
        copy_.append(so_far);
      }
      copy_ += '"';
      ++span.size;
      ++at;
      continue;
    }
    if (at < text.size() && !IsLineEnd(text[at]) && text[at] != ',') return Scan::kFault;
    return Scan::kDone;
  }
}

CsvScanner::Scan CsvScanner::Unquoted(std::string_view text, bool whole, std::size_t& at, Span& span) {
  while (at < text.size() && !kFieldStops[static_cast<unsigned char>(text[at])]) ++at;
  span.size = at - span.at;
  if (at < text.size() && text[at] == '"') return Scan::kFault;
  if (at == text.size() && !whole) return Scan::kMore;
  return Scan::kDone;
}

CsvScanner::Step CsvScanner::Next(std::string_view text, bool whole) {
  fields_.clear();
  if (stop_ && stop_->at <= text.size()) {
    Stop where = *stop_;
    stop_.reset();
    if (where.fault) {
      std::string reason = std::move(*where.fault);
      where.fault.reset();
      return Faulted(text, where, std::move(reason), whole);
    }
    return Scanned(text, whole, std::move(where));
  }
  stop_.reset();
  spans_.clear();
  copy_.clear();
  // Most records are one line without quotes, ended by CR LF or LF: split at
  // the commas in one pass. Anything else takes the way below.
  const std::string_view near = text.substr(0, 4096);
  for (std::size_t at = 0, begin = 0; at < near.size(); ++at) {
    const char c = near[at];
    if (!kFieldStops[static_cast<unsigned char>(c)]) continue;
    if (c == '"') break;
    const bool crlf = c == '\r' && at + 1 < near.size() && near[at + 1] == '\n';
    if (c == '\r' && !crlf) break;
    fields_.push_back(near.substr(begin, at - begin));
    begin = at + 1;
    if (c == ',') continue;
    record_line_ = line_++;
    ++line_ends_;
    size_ = at + (crlf ? 2 : 1);
    ended_ = true;
    return Step::kRecord;
  }
  fields_.clear();
  Stop start;
  start.line = line_;
  start.ends = line_ends_;
  return Scanned(text, whole, start);
}

CsvScanner::Step CsvScanner::Scanned(std::string_view text, bool whole, Stop where) {
  std::size_t& at = where.at;
  for (;;) {
    if (!where.field) {
      if (at == text.size() && !whole) {  // whether the field is quoted is not known yet
        stop_ = std::move(where);
        return Step::kNeedMore;
      }
      where.field_line = where.line;
      where.quoted = at < text.size() && text[at] == '"';
      if (where.quoted) ++at;  // the opening quote
      where.field = Span{false, at, 0};
    }
    Span& span = *where.field;
    const Scan scan =
        where.quoted ? Quoted(text, whole, at, where.line, where.ends, span) : Unquoted(text, whole, at, span);
    if (scan == Scan::kMore) {
      if (!whole) {
        stop_ = std::move(where);
        return Step::kNeedMore;
      }
      fault_ = CsvError{{}, where.field_line, "a quoted field without its closing quote"};
      return Step::kFault;
    }
    if (scan == Scan::kFault) {
      // `at` is on the offending character: a quote in an unquoted field, or what follows a closing quote.
      const bool quoted = where.quoted;
      return Faulted(text, where, quoted ? "text after a closing quote" : "a quote inside an unquoted field", whole);
    }
    spans_.push_back(span);
    where.field.reset();
    if (at < text.size() && text[at] == ',') {
      ++at;
      continue;
    }
    break;
  }
  ended_ = at < text.size();
  if (ended_) {
    if (text[at] == '\r' && at + 1 == text.size() && !whole) {
      spans_.clear();  // a CR LF, perhaps: the record is read again with what follows
      copy_.clear();
      return Step::kNeedMore;
    }
    at += text.substr(at, 2) == "\r\n" ? 2 : 1;
    ++where.line;
    ++where.ends;
  }
  record_line_ = line_;
  line_ = where.line;
  line_ends_ = where.ends;
  size_ = at;
  for (const Span& span : spans_)
    fields_.push_back((span.own ? std::string_view(copy_) : text).substr(span.at, span.size));
  return Step::kRecord;
}

Expected<std::vector<CsvRecord>, CsvError> ParseCsv(std::string_view text) {
  std::vector<CsvRecord> records;
  CsvScanner scanner;
  while (!text.empty()) {
    if (scanner.Next(text, true) != CsvScanner::Step::kRecord) return Unexpected(scanner.Fault());
    records.push_back(CsvRecord{scanner.Line(), {scanner.Fields().begin(), scanner.Fields().end()}, scanner.Ended()});
    text.remove_prefix(scanner.Size());
  }
  return records;
}

std::string CsvField(std::string_view text) {
  std::string value = NeutralisedCell(text);
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  return line + "\r\n";
}

void CsvRecordStarts::Feed(std::string_view piece) {
  if (!in_quotes_ && piece.find('"') == std::string_view::npos) {
    if (const std::size_t end = piece.find_last_of("\r\n"); end != std::string_view::npos)
      last_record_ = size_ + end + 1;
  } else {
    for (std::size_t i = 0; i < piece.size(); ++i) {
      if (piece[i] == '"') {
        in_quotes_ = !in_quotes_;
      } else if (!in_quotes_ && IsLineEnd(piece[i])) {
        last_record_ = size_ + i + 1;
      }
    }
  }
  size_ += piece.size();
}

CsvLines CsvLinesOf(std::string_view text) {
  // A search a character, as lines are long: every LF is both; a CR that no
  // LF follows is a line end, and a line outside quotes (found by counting
  // the quotes before it: such a CR is rare).
  CsvLines counted;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) ++counted.lines;
  counted.line_ends = counted.lines;
  bool in_quotes = false;
  std::size_t quotes_to = 0;  // quotes before this are counted
  for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] == '\n') continue;
    ++counted.line_ends;
    for (std::size_t q = text.find('"', quotes_to); q != std::string_view::npos && q < at; q = text.find('"', q + 1))
      in_quotes = !in_quotes;
    quotes_to = at;
    if (!in_quotes) ++counted.lines;
  }
  return counted;
}

namespace {

// The first byte after the line end at `at` (a LF, a lone CR, or the CR of a
// CR LF); none for a CR that ends a text with more to come (its LF may follow).
std::optional<std::size_t> AfterLineEnd(std::string_view text, std::size_t at, bool whole) {
  if (text[at] == '\n') return at + 1;
  if (at + 1 < text.size()) return at + (text[at + 1] == '\n' ? 2 : 1);
  if (whole) return at + 1;
  return std::nullopt;
}

std::size_t Quotes(std::string_view text) {
  std::size_t quotes = 0;
  for (std::size_t at = text.find('"'); at != std::string_view::npos; at = text.find('"', at + 1)) ++quotes;
  return quotes;
}

// Follows a text from its beginning (outside any quotes) forward, knowing at
// each place whether it is inside a quoted field: every quote opens or closes
// one (a doubled quote does both). Quotes are rare in a log: the walk jumps
// from quote to quote.
class QuoteWalk {
 public:
  explicit QuoteWalk(std::string_view text) : text_(text) {}

  // The first line end outside quotes at or after `from` (which must not go back).
  std::optional<std::size_t> LineEndFrom(std::size_t from) {
    MoveTo(from);
    while (at_ < text_.size()) {
      if (in_quotes_) {
        const std::size_t quote = text_.find('"', at_);
        if (quote == std::string_view::npos) return std::nullopt;
        MoveTo(quote + 1);
        continue;
      }
      const std::size_t stop = text_.find_first_of("\r\n\"", at_);
      if (stop == std::string_view::npos) return std::nullopt;
      if (text_[stop] != '"') {
        MoveTo(stop);
        return stop;
      }
      MoveTo(stop + 1);
    }
    return std::nullopt;
  }

 private:
  void MoveTo(std::size_t to) {
    if (to <= at_) return;
    in_quotes_ = Quotes(text_.substr(at_, to - at_)) % 2 == 1 ? !in_quotes_ : in_quotes_;
    at_ = to;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  bool in_quotes_ = false;
};

// The end of the text's last whole record: after its last line end outside
// quotes (a line end is outside them when an even number of quotes is before
// it); 0 without one.
std::size_t LastRecordEnd(std::string_view text, bool whole) {
  std::size_t quotes_after = 0;
  const std::size_t quotes = Quotes(text);
  for (std::size_t at = text.size(); at > 0;) {
    const std::size_t stop = text.find_last_of("\r\n\"", at - 1);
    if (stop == std::string_view::npos) return 0;
    at = stop;
    if (text[stop] == '"') {
      ++quotes_after;
    } else if ((quotes - quotes_after) % 2 == 0) {
      if (const auto after = AfterLineEnd(text, stop, whole)) return *after;
    }
  }
  return 0;
}

}  // namespace

std::vector<std::size_t> CsvStretches(std::string_view text, std::size_t count, bool whole) {
  std::vector<std::size_t> starts{0};
  const std::size_t end = LastRecordEnd(text, whole);
  QuoteWalk walk(text);
  for (std::size_t k = 1; k < count; ++k) {
    const std::size_t nominal = end / count * k;
    if (nominal <= starts.back()) continue;
    const auto line_end = walk.LineEndFrom(nominal);
    if (!line_end) break;
    const auto start = AfterLineEnd(text, *line_end, true);
    if (*start >= end) break;
    starts.push_back(*start);
  }
  if (end > 0) starts.push_back(end);
  return starts;
}

std::size_t AfterLastLineEnd(std::string_view text) {
  const std::size_t at = text.find_last_of("\r\n");
  return at == std::string_view::npos ? 0 : at + 1;
}

std::optional<std::string> FirstLine(std::string_view text) {
  const std::size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(0, at));
}

bool IsCsvRecordCutShort(const std::optional<std::string>& first_line, std::string_view piece,
                         std::string_view header) {
  if (!first_line) return header.starts_with(piece);  // the header itself, cut short
  // A quoted field opened and never closed: no whole record has an odd number of quotes.
  if (std::count(piece.begin(), piece.end(), '"') % 2 == 1) return true;
  const auto columns = ParseCsv(*first_line);
  const auto row = ParseCsv(piece);
  if (!columns || columns->size() != 1 || !row || row->size() != 1) return false;
  return row->front().fields.size() < columns->front().fields.size();
}

}  // namespace kaze
