/*
 * Turns the text of a sessions CSV into one record per data row, each keeping its file, line and
 * fields by column name. The first record is the header that the later rows are measured against.
 * One bad row fails the whole parse with an error naming its place.
 */
#include "labdata/SessionRecords.h"

#include <algorithm>

#include "platform/Csv.h"
#include "platform/NumberFormat.h"

namespace kaze::labdata {

// An absent column and an empty field look the same to the caller. The reference to a found field
// lives only as long as the record.
const std::string& SessionRecord::Field(std::string_view column) const {
  static const std::string kNone;
  const auto found = fields.find(column);
  return found == fields.end() ? kNone : found->second;
}

namespace {

std::string At(const std::string& file, std::size_t line) {
  return file + ":" + FormatInteger(static_cast<std::int64_t>(line)) + ": ";
}

bool Blank(const CsvRecord& record) { return record.fields.size() == 1 && record.fields[0].empty(); }

}  // namespace

Expected<std::vector<SessionRecord>, std::string> ParseSessionRecords(std::string_view text, const std::string& file) {
  const auto records = ParseCsv(text);
  if (!records) return Unexpected(At(file, records.error().line) + records.error().reason);
  std::vector<SessionRecord> sessions;
  if (records->empty()) return sessions;
  const std::vector<std::string>& header = records->front().fields;
  for (const char* needed : {"session_started", "subject"}) {
    if (std::find(header.begin(), header.end(), needed) == header.end())
      return Unexpected(At(file, 1) + "not a sessions.csv header row (no " + needed + " column)");
  }
  for (std::size_t i = 1; i < records->size(); ++i) {
    const CsvRecord& record = (*records)[i];
    // Repeated headers, as in joined files, are skipped.
    if (Blank(record) || record.fields == header) continue;
    if (record.fields.size() != header.size()) {
      // With five columns, an unended last row of three fields is dropped; the same row properly
      // ended is an error.
      if (i + 1 == records->size() && !record.ended) break;  // the piece of a row whose write was cut short
      return Unexpected(At(file, record.line) + FormatInteger(static_cast<std::int64_t>(record.fields.size())) +
                        " fields instead of " + FormatInteger(static_cast<std::int64_t>(header.size())));
    }
    SessionRecord session{file, record.line, {}};
    for (std::size_t c = 0; c < header.size(); ++c) session.fields.emplace(header[c], record.fields[c]);
    sessions.push_back(std::move(session));
  }
  return sessions;
}

}  // namespace kaze::labdata
