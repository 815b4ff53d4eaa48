/*
 * Turns an answered trial into one CSV row, appends it to a log file and reads such logs back into
 * records. On the way out, AnswerLogRow formats the values and JoinRow quotes and joins them;
 * AnswerLog::Append passes the row and the header on to files::AppendRecord. On the way in,
 * CsvReader moves one cursor through the text, and ParseAnswerLog then checks the header and fills
 * up rows of the older, shorter form. The values in AnswerLogRow are matched to kAnswerLogColumns
 * by position alone, so the two must change together.
 */
#include "experiment/AnswerLog.h"

#include <ctime>
#include <exception>
#include <utility>

#include "experiment/ExperimentImages.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/NumberFormat.h"

namespace kaze {

namespace {

constexpr std::string_view kRowEnd = "\r\n";

bool NeedsQuotes(std::string_view field) { return field.find_first_of(",\"\r\n") != std::string_view::npos; }

// An inner quote is doubled so that QuotedField can tell it from the closing one: a"b is written
// as "a""b".
std::string Quoted(std::string_view field) {
  if (!NeedsQuotes(field)) return std::string(field);
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string JoinRow(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    row += Quoted(fields[i]);
  }
  return row + std::string(kRowEnd);
}

std::string Bool(bool value) { return value ? "true" : "false"; }

// Esc is the one key spelled out; a comma or quote key stays a single character here and gets its
// quotes in JoinRow.
std::string KeyText(char key) { return key == static_cast<char>(keys::kEsc) ? "ESC" : std::string(1, key); }

// Nanoseconds as milliseconds with three decimals, to the nearest microsecond.
std::string Milliseconds(std::int64_t nanoseconds) {
  // Adding half a microsecond before the division rounds to nearest: 1234567 ns gives 1235 and
  // then "1.235". This holds for values from zero up, which the clamp in AnswerLogRow ensures.
  const std::int64_t microseconds = (nanoseconds + 500) / 1000;
  return FormatInteger(microseconds / 1000) + "." + FormatDigits(microseconds % 1000, 3);
}

std::string Offset(long seconds_east) {
  // The sign is taken off first so that the division and remainder work on a positive number:
  // -12600 seconds gives "-03:30".
  const char sign = seconds_east < 0 ? '-' : '+';
  const long minutes = (seconds_east < 0 ? -seconds_east : seconds_east) / 60;
  return sign + FormatDigits(minutes / 60, 2) + ":" + FormatDigits(minutes % 60, 2);
}

// ---------------------------------------------------------------------------
// Reading.

class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  // A comma promises another field, so "a," at the end of the text gives two fields, the second
  // empty. A blank line gives a record with one empty field, and empty text gives no records. The
  // result is moved out of records_, so a reader serves one call.
  Expected<std::vector<CsvRecord>, std::string> Records() {
    while (at_ < text_.size()) {
      CsvRecord record;
      for (;;) {
        auto field = Field();
        if (!field) return Unexpected(Where() + field.error());
        record.push_back(std::move(*field));
        if (at_ < text_.size() && text_[at_] == ',') {
          ++at_;
          continue;
        }
        // Field stops at a comma, a line end character or the end of the text; with the comma
        // handled above, RecordEnd can fail only on a lone carriage return.
        if (!RecordEnd()) return Unexpected(Where() + "a carriage return without its line feed");
        break;
      }
      records_.push_back(std::move(record));
    }
    return std::move(records_);
  }

 private:
  // Finished records plus one is the record being read; the header counts as record 1.
  std::string Where() const { return "record " + FormatInteger(static_cast<std::int64_t>(records_.size() + 1)) + ": "; }

  // At the end of the text or past a line end.
  bool RecordEnd() {
    if (at_ == text_.size()) return true;
    if (text_[at_] == '\n') {
      ++at_;
      return true;
    }
    if (text_.substr(at_, 2) == "\r\n") {
      at_ += 2;
      return true;
    }
    return false;
  }

  bool AtFieldEnd() const {
    return at_ == text_.size() || text_[at_] == ',' || text_[at_] == '\n' || text_[at_] == '\r';
  }

  Expected<std::string, std::string> Field() {
    if (at_ < text_.size() && text_[at_] == '"') return QuotedField();
    std::string field;
    while (!AtFieldEnd()) {
      if (text_[at_] == '"') return Unexpected(std::string("a quote inside an unquoted field"));
      field += text_[at_++];
    }
    return field;
  }

  Expected<std::string, std::string> QuotedField() {
    std::string field;
    ++at_;  // the opening quote
    for (;;) {
      if (at_ == text_.size()) return Unexpected(std::string("a quoted field without its closing quote"));
      const char c = text_[at_++];
      if (c != '"') {
        field += c;
        continue;
      }
      // A second quote right after the first stands for one quote in the text; otherwise the first
      // one closed the field. Commas and line ends before that are kept as part of the field.
      if (at_ < text_.size() && text_[at_] == '"') {
        field += '"';
        ++at_;
        continue;
      }
      if (!AtFieldEnd()) return Unexpected(std::string("text after a closing quote"));
      return field;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<CsvRecord> records_;
};

// A row written before the last four columns: every session then showed the
// measured slides in file order with the standard keys.
void CompleteFirstFormRow(CsvRecord& row) {
  // With slides shown in file order, the slide number also serves as the trial number. The seed
  // stays empty, as in a row without order_seed.
  constexpr std::size_t kSlideColumn = 3;
  const std::string slide = row[kSlideColumn];
  row.insert(row.end(), {"measured", slide, "", "standard"});
}

}  // namespace

// Drops trailing spaces only: "AB  " becomes "AB", leading spaces stay, and a name of nothing but
// spaces becomes empty.
std::string LoggedName(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  return std::string(name.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string AnswerLogHeader() {
  return JoinRow(std::vector<std::string>(std::begin(kAnswerLogColumns), std::end(kAnswerLogColumns)));
}

std::string AnswerLogRow(const AnswerRow& row) {
  const bool same_object = IsSameObjectPair(row.image1, row.image2);
  // A key time before the onset is logged as 0.000 ms rather than a negative time; the unclamped
  // onset and key still go into their own columns.
  const MonoTime measured = row.key > row.onset ? row.key - row.onset : MonoTime::zero();
  return JoinRow({
      row.session_started,
      row.slide_base,
      LoggedName(row.subject),
      FormatInteger(row.slide),
      FormatInteger(row.image1),
      FormatInteger(row.image2),
      Bool(same_object),
      same_object ? FormatInteger(kDegreesPerClass * AngleClass(row.image1, row.image2)) : std::string(),
      KeyText(row.correct_key),
      KeyText(row.answer_key),
      Bool(row.answer_key == row.correct_key),
      Milliseconds(measured.count()),
      FormatFixed(row.stored_time, 3, 2),
      FormatInteger(row.onset.count()),
      FormatInteger(row.key.count()),
      row.practice ? "practice" : "measured",
      FormatInteger(row.trial),
      row.order_seed ? FormatInteger(*row.order_seed) : std::string(),
      row.keys_swapped ? "swapped" : "standard",
  });
}

std::string IsoLocalTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // tm_gmtoff is the offset in force at that moment, summer time included.
  return std::string(text, length) + Offset(local.tm_gmtoff);
}

AnswerLog::AnswerLog(std::string file_name) : file_name_(std::move(file_name)) {}

Expected<void, std::string> AnswerLog::Append(const AnswerRow& row) noexcept {
  try {
    const auto appended = files::AppendRecord(file_name_, AnswerLogRow(row), AnswerLogHeader());
    if (appended) return {};
    failure_ = appended.error().message;
  } catch (const std::exception& error) {  // out of memory while building the row
    failure_ = "Cannot append to " + file_name_ + ": " + error.what();
  }
  // Both ways of failing meet here, so a failed call counts once. A later success resets neither
  // the count nor failure_.
  ++unwritten_rows_;
  return Unexpected(failure_);
}

Expected<std::vector<CsvRecord>, std::string> ParseCsv(std::string_view text) { return CsvReader(text).Records(); }

Expected<std::vector<CsvRecord>, std::string> ParseAnswerLog(std::string_view text) {
  // Whatever follows the last CRLF is an unfinished row and is dropped instead of failing the
  // whole log. Text without any CRLF becomes empty and reads as a log with no rows.
  const std::size_t last_row_end = text.rfind(kRowEnd);
  text = text.substr(0, last_row_end == std::string_view::npos ? 0 : last_row_end + kRowEnd.size());
  auto records = ParseCsv(text);
  if (!records) return records;
  if (records->empty()) return std::vector<CsvRecord>{};
  const CsvRecord header(std::begin(kAnswerLogColumns), std::end(kAnswerLogColumns));
  const CsvRecord first_header(std::begin(kAnswerLogColumns), std::begin(kAnswerLogColumns) + kFirstLogColumnCount);
  const bool first_form = records->front() == first_header;
  if (!first_form && records->front() != header) {
    return Unexpected(std::string("record 1: not the answer log's header row"));
  }
  for (std::size_t i = 1; i < records->size(); ++i) {
    CsvRecord& row = (*records)[i];
    // A log begun with the short header may also hold full-length rows, which pass unchanged.
    // Under the full header a short row is an error.
    if (first_form && row.size() == kFirstLogColumnCount) CompleteFirstFormRow(row);
    if (row.size() != kAnswerLogColumnCount) {
      return Unexpected("record " + FormatInteger(static_cast<std::int64_t>(i + 1)) + ": " +
                        FormatInteger(static_cast<std::int64_t>(row.size())) + " fields instead of " +
                        FormatInteger(static_cast<std::int64_t>(kAnswerLogColumnCount)));
    }
  }
  // The header goes last, so that the record numbers in the messages above still count it.
  records->erase(records->begin());
  return records;
}

}  // namespace kaze
