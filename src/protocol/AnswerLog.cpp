#include "protocol/AnswerLog.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <system_error>
#include <utility>

#include "protocol/ExperimentImages.h"
#include "platform/Console.h"
#include "platform/Csv.h"
#include "platform/Files.h"
#include "platform/NumberFormat.h"

namespace kaze {

namespace {

using Fields = std::vector<std::string_view>;

bool IsHeader(const Fields& fields, std::size_t columns) {
  return fields.size() == columns && std::equal(fields.begin(), fields.end(), std::begin(kAnswerLogColumns));
}

std::string Count(std::size_t n) { return FormatInteger(static_cast<std::int64_t>(n)); }

// A row written before phase, trial, order_seed and key_map: every session
// then showed the measured slides in file order with the standard keys.
void CompleteFirstForm(LoggedRow& row) {
  const std::string_view later[] = {"measured", row.fields[AnswerLogColumn("slide")], "", "standard"};
  std::copy(std::begin(later), std::end(later), row.fields.begin() + kFirstLogColumnCount);
}

// A row written before help_shown, when F1 during a slide went unrecorded:
// false keeps it in the analysis as it always was.
void CompleteSecondForm(LoggedRow& row) { row.fields[kSecondLogColumnCount] = "false"; }

// The forms of the log, oldest first, by their number of columns.
constexpr std::size_t kLogForms[] = {kFirstLogColumnCount, kSecondLogColumnCount, kAnswerLogColumnCount};

// The form of a header row; none when it is no header.
std::optional<std::size_t> HeaderForm(const Fields& fields) {
  for (const std::size_t columns : kLogForms)
    if (IsHeader(fields, columns)) return columns;
  return std::nullopt;
}

// The field counts a row of a log with `header_columns` may have, as the
// error names them: "19 or 20", "15, 19 or 20".
std::string AcceptedCounts(std::size_t header_columns) {
  std::string text;
  for (std::size_t i = 0; i < std::size(kLogForms); ++i) {
    if (kLogForms[i] < header_columns) continue;
    if (!text.empty()) text += i + 1 == std::size(kLogForms) ? " or " : ", ";
    text += Count(kLogForms[i]);
  }
  return text;
}

// The number of line ends in the text, a CR LF counted once.
std::size_t LineEnds(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++count;
  }
  return count;
}

// Left behind by hand or by an older writer; neither is a row.
bool IsBlankLine(const Fields& fields) { return fields.size() == 1 && fields[0].empty(); }
bool IsAnyHeader(const Fields& fields) { return HeaderForm(fields).has_value(); }

std::string Bool(bool value) { return value ? "true" : "false"; }

std::string KeyText(char key) { return key == static_cast<char>(keys::kEsc) ? "ESC" : std::string(1, key); }

// Nanoseconds as milliseconds with three decimals, to the nearest microsecond.
std::string Milliseconds(std::int64_t nanoseconds) {
  const std::int64_t microseconds = (nanoseconds + 500) / 1000;
  return FormatInteger(microseconds / 1000) + "." + FormatDigits(microseconds % 1000, 3);
}

std::string Offset(long seconds_east) {
  const char sign = seconds_east < 0 ? '-' : '+';
  const long minutes = (seconds_east < 0 ? -seconds_east : seconds_east) / 60;
  return sign + FormatDigits(minutes / 60, 2) + ":" + FormatDigits(minutes % 60, 2);
}

}  // namespace

std::string LoggedName(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  return std::string(name.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

double StoredAnswerTime(MonoTime onset, MonoTime key) {
  return static_cast<double>(RoundedHundredthsBetween(onset, key)) / 100.0;
}

std::string AnswerLogHeader() {
  return CsvLine(std::vector<std::string>(std::begin(kAnswerLogColumns), std::end(kAnswerLogColumns)));
}

std::vector<std::string> AnswerLogFields(const AnswerRow& row) {
  const bool same_object = IsSameObjectPair(row.image1, row.image2);
  const MonoTime measured = row.key > row.onset ? row.key - row.onset : MonoTime::zero();
  return {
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
      Bool(row.help_shown),
  };
}

std::string AnswerLogRow(const AnswerRow& row) { return CsvLine(AnswerLogFields(row)); }

std::string IsoLocalTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(text, length) + Offset(local.tm_gmtoff);
}

AnswerLog::AnswerLog(std::string file_name) : file_name_(std::move(file_name)) {}

AnswerLog::~AnswerLog() { Finish(); }

void AnswerLog::Finish() noexcept {
  if (!sync_.valid()) return;
  try {
    const auto synced = sync_.get();
    if (synced) return;
    failure_ = synced.error().Message();
  } catch (const std::exception& error) {
    failure_ = "Cannot sync " + file_name_ + ": " + error.what();
  }
  ++unwritten_rows_;
}

Expected<void, std::string> AnswerLog::Append(const AnswerRow& row) noexcept {
  Finish();
  try {
    auto appended = files::AppendRecordUnsynced(file_name_, AnswerLogRow(row), AnswerLogHeader(), IsCutShortRow);
    if (appended) {
      auto sync = [pending = std::move(*appended)]() mutable { return pending.Complete(); };
      try {
        sync_ = std::async(std::launch::async, std::move(sync));
      } catch (const std::system_error&) {
        // No thread to be had: the dropped task synced the row as it went.
      }
      return {};
    }
    failure_ = appended.error().Message();
  } catch (const std::exception& error) {  // out of memory while building the row
    failure_ = "Cannot append to " + file_name_ + ": " + error.what();
  }
  ++unwritten_rows_;
  return Unexpected(failure_);
}

bool IsCutShortRow(const std::optional<std::string>& first_line, std::string_view piece) {
  return IsCsvRecordCutShort(first_line, piece, AnswerLogHeader());
}

AnswerLogReader::AnswerLogReader(std::function<bool(const LoggedRow&)> take) : take_(std::move(take)) {}

void AnswerLogReader::Take(const std::vector<std::string_view>& fields, std::size_t line) {
  if (records_++ == 0) {
    form_ = HeaderForm(fields);
    if (!form_) bad_row_ = CsvError{{}, 1, "not the answer log's header row"};
    return;
  }
  if (bad_row_ || IsBlankLine(fields) || IsAnyHeader(fields)) return;
  // A row has its header's form or a later one (appended since).
  const std::size_t count = fields.size();
  const bool first_form = *form_ <= kFirstLogColumnCount && count == kFirstLogColumnCount;
  const bool second_form = *form_ <= kSecondLogColumnCount && count == kSecondLogColumnCount;
  if (!first_form && !second_form && count != kAnswerLogColumnCount) {
    bad_row_ = CsvError{{}, line, Count(count) + " fields instead of " + AcceptedCounts(*form_)};
    return;
  }
  if (!taking_) return;
  row_.line = line;
  row_.ended = scanner_.Ended();
  std::copy(fields.begin(), fields.end(), row_.fields.begin());
  if (first_form) CompleteFirstForm(row_);
  if (first_form || second_form) CompleteSecondForm(row_);
  taking_ = take_(row_);
}

void AnswerLogReader::Scan(bool whole) {
  std::string_view text = pending_;
  while (!fault_ && !text.empty()) {
    const CsvScanner::Step step = scanner_.Next(text, whole);
    if (step == CsvScanner::Step::kNeedMore) break;
    if (step == CsvScanner::Step::kFault) {
      fault_ = scanner_.Fault();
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

bool AnswerLogReader::Feed(std::string_view piece) {
  if (fault_) return false;
  pending_ += piece;
  Scan(false);
  return !fault_;
}

Expected<AnswerLogSummary, CsvError> AnswerLogReader::Finish() {
  if (!fault_ && !pending_.empty()) {
    // What is left holds the last record. The bytes after the text's last line
    // end, when they can only be a row cut short, are no part of it.
    if (records_ == 0) {
      summary_.first_line = FirstLine(pending_);
      summary_.opening = summary_.first_line.value_or(pending_);
    }
    const std::size_t whole = AfterLastLineEnd(pending_);
    if (whole < pending_.size() && IsCutShortRow(summary_.first_line, std::string_view(pending_).substr(whole))) {
      summary_.cut_short_line = scanner_.LineEnds() + LineEnds(std::string_view(pending_).substr(0, whole)) + 1;
      pending_.resize(whole);
    }
    Scan(true);
  }
  if (fault_) return Unexpected(*fault_);
  if (bad_row_) return Unexpected(*bad_row_);
  return summary_;
}

Expected<AnswerLogSummary, CsvError> ReadAnswerLog(std::string_view text, std::function<bool(const LoggedRow&)> take) {
  AnswerLogReader reader(std::move(take));
  constexpr std::size_t kPiece = 1024 * 1024;  // the reader keeps no copy of the whole text
  for (std::size_t at = 0; at < text.size() && reader.Feed(text.substr(at, kPiece)); at += kPiece) {
  }
  return reader.Finish();
}

Expected<AnswerLogRows, CsvError> ParseAnswerLog(std::string_view text) {
  AnswerLogRows log;
  auto summary = ReadAnswerLog(text, [&log](const LoggedRow& row) {
    log.rows.push_back(CsvRecord{row.line, {row.fields.begin(), row.fields.end()}, row.ended});
    return true;
  });
  if (!summary) return Unexpected(summary.error());
  log.cut_short_line = summary->cut_short_line;
  return log;
}

Expected<AnswerLogSummary, Error> ReadAnswerLogFile(std::string_view name, std::function<bool(const LoggedRow&)> take) {
  AnswerLogReader reader(std::move(take));
  if (auto read = files::ReadInPieces(name, [&reader](std::string_view piece) { return reader.Feed(piece); }); !read)
    return Unexpected(read.error());
  return reader.Finish();
}

}  // namespace kaze
