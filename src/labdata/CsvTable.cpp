/*
 * Turns CSV text into a table in two passes, and writes single values back as fields. The first
 * pass splits the text into raw records by quotes, commas and line ends, without looking at how
 * many fields each has; the second makes the first record the header and measures the later ones
 * against its width. An error in either pass ends the parse, so no partial table is returned.
 */
#include "labdata/CsvTable.h"

#include "platform/NumberFormat.h"

namespace kaze::labdata {

std::optional<std::size_t> CsvTable::Column(std::string_view name) const {
  for (std::size_t i = 0; i < header.size(); ++i)
    if (header[i] == name) return i;
  return std::nullopt;
}

namespace {

struct RawRecord {
  std::size_t line = 0;
  std::vector<std::string> fields;
  bool ended = false;  // closed by a line end (not by the end of the text)
};

// Splits the text into records; an error only for a character after a closing quote.
Expected<std::vector<RawRecord>, CsvError> SplitRecords(std::string_view text) {
  std::vector<RawRecord> records;
  std::size_t line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    RawRecord record{line, {}, false};
    std::string field;
    bool quoted = false;
    // Stays set after the closing quote, so that only a comma or a line end may follow and a
    // second quoted part cannot open in the same field.
    bool was_quoted = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (quoted) {
        if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else {
          if (c == '\n') ++line;
          field += c;
        }
        continue;
      }
      if (c == '"' && field.empty() && !was_quoted) {
        quoted = was_quoted = true;
      } else if (c == ',') {
        record.fields.push_back(std::move(field));
        field.clear();
        was_quoted = false;
      } else if (c == '\r' || c == '\n') {
        // The break skips the loop's own ++i, so the line end is stepped over here. Text that ends
        // with a line end leaves i at its size, and no empty record follows.
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        ++line;
        record.ended = true;
        break;
      } else if (was_quoted) {
        return Unexpected(CsvError{line, "a character after the closing quote of a field"});
      } else {
        field += c;
      }
    }
    // An open quote at the end of the text leaves the record unended.
    if (quoted) record.ended = false;
    record.fields.push_back(std::move(field));
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

Expected<CsvTable, CsvError> ParseCsv(std::string_view text) {
  auto records = SplitRecords(text);
  if (!records) return Unexpected(records.error());
  if (records->empty()) return Unexpected(CsvError{1, "the file is empty: no header row"});
  CsvTable table;
  table.header = std::move(records->front().fields);
  for (std::size_t r = 1; r < records->size(); ++r) {
    RawRecord& record = (*records)[r];
    const bool last = r + 1 == records->size();
    if (record.fields.size() == table.header.size()) {
      table.rows.push_back({record.line, std::move(record.fields)});
    } else if (last && !record.ended) {
      // The width was tested first, so a last record without a line end but with all its fields is
      // still a row; under a three-column header, a closing "a,b" lands here instead.
      table.unfinished_row_line = record.line;
    } else if (record.fields.size() == 1 && record.fields[0].empty()) {
      // Under a one-column header an empty line has the right width and has already become a row
      // above.
      continue;  // an empty line
    } else {
      return Unexpected(CsvError{record.line, FormatInteger(static_cast<std::int64_t>(record.fields.size())) +
                                                  " fields where the header names " +
                                                  FormatInteger(static_cast<std::int64_t>(table.header.size()))});
    }
  }
  return table;
}

std::string CsvField(std::string_view value) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace kaze::labdata
