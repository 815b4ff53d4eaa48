// The append and its tail repair: on any answer log that reads, appending a
// row keeps every row that read before, with the same fields, and the new row
// reads last; the log still reads. The input is the log's text; rows with
// quoted line breaks come from the corpus and its mutations.
#include <stdlib.h>  // mkdtemp
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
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
