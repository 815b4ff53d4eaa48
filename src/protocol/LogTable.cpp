#include "protocol/LogTable.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/CellText.h"
#include "platform/NumberFormat.h"
#include "platform/ReadFile.h"

namespace kaze {

namespace {

using Fields = std::vector<std::string_view>;

std::string Count(std::size_t n) { return FormatInteger(static_cast<std::int64_t>(n)); }

// "a", "a and b", "a, b and c" (`last` " and ").
std::string Joined(const std::vector<std::string>& parts, std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? last : ", ";
    text += parts[i];
  }
  return text;
}

std::optional<std::size_t> Find(std::span<const std::string_view> names, std::string_view name) {
  const auto at = std::find(names.begin(), names.end(), name);
  if (at == names.end()) return std::nullopt;
  return static_cast<std::size_t>(at - names.begin());
}

const FilledColumn* FillOf(const LogTableSchema& schema, std::string_view name) {
  for (const FilledColumn& filled : schema.filled)
    if (filled.name == name) return &filled;
  return nullptr;
}

bool IsNeeded(const LogTableSchema& schema, std::string_view name) {
  return std::find(schema.needed.begin(), schema.needed.end(), name) != schema.needed.end();
}

// Left behind by hand or by an older writer: no row.
bool IsBlankLine(const Fields& fields) { return fields.size() == 1 && fields[0].empty(); }

// The first `count` columns of the schema.
bool IsFormHeader(const LogTableSchema& schema, const Fields& fields, std::size_t count) {
  return fields.size() == count && count <= schema.columns.size() &&
         std::equal(fields.begin(), fields.end(), schema.columns.begin());
}

}  // namespace

std::string LogTableSchema::Header() const { return CsvLine(std::vector<std::string>(columns.begin(), columns.end())); }

std::vector<Error> TableSummary::Notes() const {
  std::vector<Error> notes;
  if (!unknown_columns.empty())
    notes.push_back(Error{file, 1,
                          "columns this version does not know are left out (a file of a later version?): " +
                              Joined(unknown_columns, ", ")});
  if (cut_short_line)
    notes.push_back(Error{file, *cut_short_line, "an unfinished last row (a write cut short) is left out"});
  return notes;
}

bool IsCutShortTableRow(const LogTableSchema& schema, const std::optional<std::string>& first_line,
                        std::string_view piece) {
  return IsCsvRecordCutShort(first_line, piece, schema.Header());
}

LogTableReader::LogTableReader(const LogTableSchema& schema, std::string file,
                               std::function<bool(const TableRow&)> take)
    : schema_(schema), take_(std::move(take)) {
  summary_.file = std::move(file);
  row_.fields.resize(schema_.columns.size());
}

Error LogTableReader::At(std::size_t line, std::string reason) const {
  return Error{summary_.file, line, std::move(reason)};
}

bool LogTableReader::IsAnyHeader(const Fields& fields) const {
  // A current file's header is one of the forms: compared once.
  if (!layouts_.front().identity && fields.size() == header_.size() &&
      std::equal(fields.begin(), fields.end(), header_.begin()))
    return true;
  return std::any_of(schema_.forms.begin(), schema_.forms.end(),
                     [&](std::size_t count) { return IsFormHeader(schema_, fields, count); });
}

void LogTableReader::ReadHeader(const Fields& fields) {
  header_.assign(fields.begin(), fields.end());
  summary_.header_columns = fields.size();
  Layout own{fields.size(), std::vector<std::size_t>(schema_.columns.size(), kFilled)};
  bool any_known = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto column = Find(schema_.columns, fields[i]);
    if (!column) {
      summary_.unknown_columns.emplace_back(fields[i]);
    } else if (own.field_of[*column] == kFilled) {
      own.field_of[*column] = i;
      any_known = true;
    }
  }
  std::vector<std::string> missing;
  for (std::size_t c = 0; c < schema_.columns.size(); ++c)
    if (own.field_of[c] == kFilled && IsNeeded(schema_, schema_.columns[c])) missing.emplace_back(schema_.columns[c]);
  if (!missing.empty()) {
    std::string reason = "not the " + std::string(schema_.title) + "'s header row";
    if (any_known) reason += " (no " + Joined(missing, " and ") + (missing.size() == 1 ? " column)" : " columns)");
    bad_row_ = At(1, reason);
    return;
  }
  own.identity = own.count == schema_.columns.size() && IsFormHeader(schema_, fields, own.count);
  layouts_.push_back(std::move(own));
  // A header of an older form: a later program appends rows of its own form.
  for (const std::size_t count : schema_.forms) {
    if (count <= fields.size() || !IsFormHeader(schema_, fields, fields.size())) continue;
    Layout later{count, std::vector<std::size_t>(schema_.columns.size(), kFilled)};
    for (std::size_t c = 0; c < count; ++c) later.field_of[c] = c;
    later.identity = count == schema_.columns.size();
    layouts_.push_back(std::move(later));
  }
}

const LogTableReader::Layout* LogTableReader::LayoutOf(std::size_t count) const {
  for (const Layout& layout : layouts_)
    if (layout.count == count) return &layout;
  return nullptr;
}

void LogTableReader::Take(const Fields& fields, std::size_t line) {
  if (records_++ == 0) {
    ReadHeader(fields);
    return;
  }
  if (bad_row_ || IsBlankLine(fields) || IsAnyHeader(fields)) return;
  const Layout* layout = LayoutOf(fields.size());
  if (!layout) {
    std::vector<std::size_t> counts;
    for (const Layout& accepted : layouts_) counts.push_back(accepted.count);
    std::sort(counts.begin(), counts.end());
    std::vector<std::string> texts;
    texts.reserve(counts.size());
    for (const std::size_t count : counts) texts.push_back(Count(count));
    bad_row_ = At(line, Count(fields.size()) + " fields instead of " + Joined(texts, " or "));
    return;
  }
  if (!taking_) return;
  row_.line = line;
  row_.ended = scanner_.Ended();
  if (layout->identity) {
    std::transform(fields.begin(), fields.end(), row_.fields.begin(), OriginalCell);
    taking_ = take_(row_);
    return;
  }
  // Columns in schema order; a filled column that copies another names one before it.
  for (std::size_t c = 0; c < row_.fields.size(); ++c) {
    const std::size_t from = layout->field_of[c];
    if (from != kFilled) {
      row_.fields[c] = OriginalCell(fields[from]);
      continue;
    }
    const FilledColumn* filled = FillOf(schema_, schema_.columns[c]);
    if (!filled) {
      row_.fields[c] = {};
    } else {
      row_.fields[c] = filled->same_as.empty() ? filled->fill : row_.fields[*Find(schema_.columns, filled->same_as)];
    }
  }
  taking_ = take_(row_);
}

void LogTableReader::Scan(bool whole) {
  std::string_view text = pending_;
  while (!fault_ && !text.empty()) {
    const CsvScanner::Step step = scanner_.Next(text, whole);
    if (step == CsvScanner::Step::kNeedMore) break;
    if (step == CsvScanner::Step::kFault) {
      fault_ = scanner_.Fault();
      fault_->file = summary_.file;
      break;
    }
    // The first record ends at or after the first line end: the whole first line is here.
    if (records_ == 0 && scanner_.Ended()) {
      summary_.first_line = FirstLine(text);
      summary_.opening = *summary_.first_line;
    }
    Take(scanner_.Fields(), scanner_.Line());
    text.remove_prefix(scanner_.Size());
  }
  pending_.erase(0, pending_.size() - text.size());
}

bool LogTableReader::Feed(std::string_view piece) {
  if (fault_) return false;
  pending_ += piece;
  Scan(false);
  return !fault_;
}

Expected<TableSummary, Error> LogTableReader::Finish() {
  if (!fault_ && !pending_.empty()) {
    // What is left is the last record, from its beginning to the end of the
    // text; when it can only be a row cut short, it is no row.
    if (records_ == 0) {
      summary_.first_line = FirstLine(pending_);
      summary_.opening = summary_.first_line.value_or(pending_);
    }
    CsvRecordStarts starts;
    starts.Feed(pending_);
    const bool ended = !starts.InQuotes() && starts.LastRecord() == pending_.size();
    if (!ended && IsCutShortTableRow(schema_, summary_.first_line, pending_)) {
      summary_.cut_short_line = scanner_.LineEnds() + 1;
      pending_.clear();
    }
    Scan(true);
  }
  if (fault_) return Unexpected(*fault_);
  if (bad_row_) return Unexpected(*bad_row_);
  return summary_;
}

Expected<TableSummary, Error> ReadLogTable(const LogTableSchema& schema, std::string_view text, std::string file,
                                           std::function<bool(const TableRow&)> take) {
  LogTableReader reader(schema, std::move(file), std::move(take));
  constexpr std::size_t kPiece = 1024 * 1024;  // the reader keeps no copy of the whole text
  for (std::size_t at = 0; at < text.size() && reader.Feed(text.substr(at, kPiece)); at += kPiece) {
  }
  return reader.Finish();
}

namespace {

std::function<bool(const TableRow&)> Keeper(std::vector<CsvRecord>& rows) {
  return [&rows](const TableRow& row) {
    rows.push_back(CsvRecord{row.line, {row.fields.begin(), row.fields.end()}, row.ended});
    return true;
  };
}

Expected<TableRows, Error> WithRows(Expected<TableSummary, Error> summary, std::vector<CsvRecord> rows) {
  if (!summary) return Unexpected(summary.error());
  TableRows table;
  static_cast<TableSummary&>(table) = std::move(*summary);
  table.rows = std::move(rows);
  return table;
}

}  // namespace

Expected<TableRows, Error> ParseLogTable(const LogTableSchema& schema, std::string_view text, std::string file) {
  std::vector<CsvRecord> rows;
  auto summary = ReadLogTable(schema, text, std::move(file), Keeper(rows));
  return WithRows(std::move(summary), std::move(rows));
}

Expected<TableSummary, Error> ReadLogTableFile(const LogTableSchema& schema, std::string_view file,
                                               std::function<bool(const TableRow&)> take) {
  LogTableReader reader(schema, std::string(file), std::move(take));
  if (auto read = files::ReadInPieces(file, [&reader](std::string_view piece) { return reader.Feed(piece); }); !read)
    return Unexpected(read.error());
  return reader.Finish();
}

Expected<TableRows, Error> ParseLogTableFile(const LogTableSchema& schema, std::string_view file) {
  std::vector<CsvRecord> rows;
  auto summary = ReadLogTableFile(schema, file, Keeper(rows));
  return WithRows(std::move(summary), std::move(rows));
}

}  // namespace kaze
