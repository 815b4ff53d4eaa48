// The append and its tail repair: on any answer log that reads, appending a
// row keeps every row that read before, with the same fields, and the new row
// reads last; the log still reads (one whose header is one of the log's forms).
// The input is the log's text; rows with
// quoted line breaks come from the corpus and its mutations.
#include <stdlib.h>  // mkdtemp
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Append.h"
#include "protocol/AnswerLog.h"

namespace {

// One scratch folder for the whole run; each input rewrites the file in it.
const std::string& LogFile() {
  static const std::string file = [] {
    std::string folder = "/tmp/kaze-log-append-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) std::abort();
    return folder + "/answers.csv";
  }();
  return file;
}

bool IsFormHeader(std::string_view text, const std::optional<std::string>& first_line) {
  for (const std::size_t count : kaze::kAnswerLogForms) {
    std::string header;
    for (std::size_t c = 0; c < count; ++c) header += (c > 0 ? "," : "") + std::string(kaze::kAnswerLogColumns[c]);
    if (first_line == header) return true;
  }
  return !first_line && kaze::AnswerLogHeader().starts_with(text);  // the header cut short, or none yet
}

kaze::AnswerRow NewRow() {
  kaze::AnswerRow row;
  row.session_started = "2027-01-01T10:00:00+00:00";
  row.slide_base = "new,\"base\"\r\nline";
  row.subject = "NEW";
  row.slide = 7;
  return row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto before = kaze::ParseAnswerLog(text);
  if (!before) return 0;  // a log that does not read is no log to keep
  // Rows of this version's form go only into a log whose header is one of the
  // forms (a later version's columns, or a header put together by hand, would
  // read them otherwise): no other log is appended to by any program of ours.
  if (!IsFormHeader(text, before->first_line)) return 0;
  const std::string& file = LogFile();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  const kaze::AnswerRow row = NewRow();
  if (!kaze::files::AppendRecord(file, kaze::AnswerLogRow(row), kaze::AnswerLogHeader(), kaze::IsCutShortRow)) {
    std::abort();
  }
  const auto after = kaze::ReadAnswerLogFile(file, [](const kaze::LoggedRow&) { return true; });
  const auto rows = kaze::ParseLogTableFile(kaze::kAnswerLogSchema, file);
  if (!after || !rows || rows->rows.size() != before->rows.size() + 1) std::abort();
  for (std::size_t i = 0; i < before->rows.size(); ++i) {
    if (rows->rows[i].fields != before->rows[i].fields || rows->rows[i].line != before->rows[i].line) std::abort();
  }
  if (rows->rows.back().fields != kaze::AnswerLogFields(row) || rows->cut_short_line) std::abort();
  return 0;
}
