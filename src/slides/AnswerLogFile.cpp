/*
 * Turns the text of an answer log into rows that have the full set of columns. ParseAnswerLog
 * first drops an unfinished last row, then parses the rest as CSV, decides from the header which
 * of two column sets the log began with, and fills up or refuses the rows accordingly. The first
 * bad row ends the whole read with an error.
 */
#include "slides/AnswerLogFile.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/NumberFormat.h"

namespace kaze {

namespace {

constexpr std::string_view kRowEnd = "\r\n";

bool IsHeader(const CsvRecord& record, std::size_t columns) {
  return std::equal(record.fields.begin(), record.fields.end(), std::begin(kAnswerLogColumns),
                    std::begin(kAnswerLogColumns) + columns) &&
         record.fields.size() == columns;
}

// A row written before the last four columns: every session then showed the
// measured slides in file order with the standard keys.
void CompleteFirstFormRow(CsvRecord& row) {
  const std::string slide = row.fields[AnswerLogColumn("slide")];
  // Appended in column order: phase, trial, order_seed, key_map. Fifteen fields become nineteen,
  // so the size check in ParseAnswerLog passes.
  row.fields.insert(row.fields.end(), {"measured", slide, "", "standard"});
}

std::string Count(std::size_t n) { return FormatInteger(static_cast<std::int64_t>(n)); }

}  // namespace

Expected<AnswerLogRows, CsvError> ParseAnswerLog(std::string_view text) {
  const std::size_t last_row_end = text.rfind(kRowEnd);
  // The index just past the last CR LF. For "h\r\na\r\nb" it is 6, which leaves "b" out; the two
  // line feeds before it plus one give cut_short_line 3.
  const std::size_t whole = last_row_end == std::string_view::npos ? 0 : last_row_end + kRowEnd.size();
  AnswerLogRows log;
  if (whole < text.size())
    log.cut_short_line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + whole, '\n')) + 1;
  auto records = ParseCsv(text.substr(0, whole));
  if (!records) return Unexpected(records.error());
  if (records->empty()) return log;
  const bool first_form = IsHeader(records->front(), kFirstLogColumnCount);
  if (!first_form && !IsHeader(records->front(), kAnswerLogColumnCount))
    return Unexpected(CsvError{1, "not the answer log's header row"});
  for (auto row = records->begin() + 1; row != records->end(); ++row) {
    // A fifteen-field row under the nineteen-column header is not completed and fails the next
    // check.
    if (first_form && row->fields.size() == kFirstLogColumnCount) CompleteFirstFormRow(*row);
    if (row->fields.size() != kAnswerLogColumnCount) {
      const std::string expected =
          first_form ? Count(kFirstLogColumnCount) + " or " + Count(kAnswerLogColumnCount) : Count(kAnswerLogColumnCount);
      return Unexpected(CsvError{row->line, Count(row->fields.size()) + " fields instead of " + expected});
    }
  }
  log.rows.assign(std::make_move_iterator(records->begin() + 1), std::make_move_iterator(records->end()));
  return log;
}

}  // namespace kaze
