/*
 * Turns answered trials into rows of a CSV log, appends them without making the caller wait for
 * the disk, and reads such logs back. Append builds the row, writes it and starts a task that
 * syncs it and checks it in the file; Finish collects that task's result at the next Append or in
 * the destructor. Failures from either step end up in failure_ and unwritten_rows_. The readers
 * hand kAnswerLogSchema to the shared table functions, and LoggedTrial rebuilds a trial from a
 * row's fields.
 */
#include "protocol/AnswerLog.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/Append.h"
#include "platform/Console.h"
#include "platform/Csv.h"
#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"
#include "platform/ReadFile.h"
#include "protocol/ExperimentImages.h"

namespace kaze {

namespace {

std::string Bool(bool value) { return value ? "true" : "false"; }

// Esc is a control character, so it is written as a word to stay readable in the log.
std::string KeyText(char key) { return key == static_cast<char>(keys::kEsc) ? "ESC" : std::string(1, key); }

// Nanoseconds as milliseconds with three decimals, to the nearest microsecond.
std::string Milliseconds(std::int64_t nanoseconds) {
  // Adding 500 before the division rounds to nearest: 1,234,567 ns gives 1235 microseconds and the
  // text "1.235". This holds for times from zero up, which the clamp in AnswerLogFields ensures.
  const std::int64_t microseconds = (nanoseconds + 500) / 1000;
  return FormatInteger(microseconds / 1000) + "." + FormatDigits(microseconds % 1000, 3);
}

// The sign is taken off first so that the division and remainder work on a positive number: -12600
// s is 210 minutes, giving "-03:30".
std::string Offset(long seconds_east) {
  const char sign = seconds_east < 0 ? '-' : '+';
  const long minutes = (seconds_east < 0 ? -seconds_east : seconds_east) / 60;
  return sign + FormatDigits(minutes / 60, 2) + ":" + FormatDigits(minutes % 60, 2);
}

}  // namespace

// Cuts trailing spaces only; leading and inner ones stay, and a name of nothing but spaces becomes
// empty.
std::string LoggedName(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  return std::string(name.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

double StoredAnswerTime(MonoTime onset, MonoTime key) {
  return static_cast<double>(RoundedHundredthsBetween(onset, key)) / 100.0;
}

std::string AnswerLogHeader() { return kAnswerLogSchema.Header(); }

// The order of the fields must be that of the columns in kAnswerLogSchema, which supplies the
// header and by whose names rows are read back.
std::vector<std::string> AnswerLogFields(const AnswerRow& row) {
  const TrialDescription trial = row.trial_kind.value_or(DescribeTrialByImageNumbers(row.image1, row.image2));
  // A key stamped before the slide's onset is logged as a time of 0.000, while the onset and key
  // fields further down keep both raw stamps.
  const MonoTime measured = row.key > row.onset ? row.key - row.onset : MonoTime::zero();
  return {
      row.session_started,
      row.slide_base,
      LoggedName(row.subject),
      FormatInteger(row.slide),
      FormatInteger(row.image1),
      FormatInteger(row.image2),
      SameObjectField(trial),
      AngleField(trial),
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
      trial.object1,
      trial.object2,
      std::string(TrialKindName(trial.kind)),
      row.key_pressed != 0 ? KeyText(row.key_pressed) : std::string(),
  };
}

// A mirror trial counts as false here, just like a different one; the kind field tells them apart.
std::string SameObjectField(const TrialDescription& trial) { return Bool(trial.kind == TrialKind::kSame); }

// A trial without an angle leaves the field empty, so it cannot be mistaken for an angle of 0.
std::string AngleField(const TrialDescription& trial) {
  return trial.angle_deg ? FormatInteger(*trial.angle_deg) : std::string();
}

std::string AnswerLogRow(const AnswerRow& row) { return CsvLine(AnswerLogFields(row)); }

std::string IsoLocalTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // tm_gmtoff is the offset in force at that very moment, daylight saving included, so the text
  // stays unambiguous when the clocks change.
  return std::string(text, length) + Offset(local.tm_gmtoff);
}

AnswerLog::AnswerLog(std::string file_name) : file_name_(std::move(file_name)) {}

// Waits for the last row's sync, which no later Append would collect.
AnswerLog::~AnswerLog() { Finish(); }

// Waits for the sync in flight, if there is one. get() leaves the future invalid, so calling this
// again does nothing and a failed row is counted once.
void AnswerLog::Finish() noexcept {
  if (!sync_.valid()) return;
  try {
    // An exception thrown inside the task comes out here and is counted like a sync error.
    const auto synced = sync_.get();
    if (synced) return;
    failure_ = synced.error().Message();
  } catch (const std::exception& error) {
    failure_ = "Cannot sync " + file_name_ + ": " + error.what();
  }
  ++unwritten_rows_;
}

// Success means only that the row was written; a failed sync shows up later, through Finish.
// Waiting for the previous row first keeps one sync in flight at most and lets sync_ be
// overwritten without losing a result.
Expected<void, Error> AnswerLog::Append(const AnswerRow& row) noexcept {
  Finish();
  Error failure{file_name_, 0, {}};
  try {
    std::string record = AnswerLogRow(row);
    auto appended = files::AppendRecordUnsynced(file_name_, record, AnswerLogHeader(), IsCutShortRow);
    if (appended) {
      // Synced, then read back: a row not there whole counts as unwritten.
      auto sync = [pending = std::move(*appended), name = file_name_, record = std::move(record)]() mutable {
        if (auto synced = pending.Complete(); !synced) return synced;
        return files::CheckWrittenAt(name, pending.RecordAt(), record);
      };
      try {
        // Asking for launch::async matters: the default policy may put the sync off until get(),
        // which would leave the row unsynced until the next answer.
        sync_ = std::async(std::launch::async, std::move(sync));
      } catch (const std::system_error&) {
        // No thread to be had: the dropped task synced the row as it went.
      }
      return {};
    }
    failure = appended.error();
  } catch (const std::exception& error) {  // out of memory while building the row
    failure.reason = "Cannot append to " + file_name_ + ": " + error.what();
  }
  failure_ = failure.Message();
  ++unwritten_rows_;
  return Unexpected(failure);
}

// Goes by the kind field when it is filled, otherwise by same_object, and only for a "false" there
// by the image numbers. The fields must reach every column looked up, as the indexing is
// unchecked.
Expected<TrialDescription, Error> LoggedTrial(std::span<const std::string_view> fields) {
  const auto fault = [](std::string reason) { return Unexpected(Error{{}, 0, std::move(reason)}); };
  const std::string_view kind_word = fields[AnswerLogColumn("kind")];
  const std::string_view angle_text = fields[AnswerLogColumn("angle_deg")];
  const auto angle = [&]() -> Expected<int, Error> {
    const auto value = ParseInteger(angle_text);
    if (!value || *value < 0 || *value > kMostLoggedDegrees)
      return fault("angle_deg \"" + std::string(angle_text) + "\" is not an angle from 0 to " +
                   FormatInteger(kMostLoggedDegrees));
    return static_cast<int>(*value);
  };
  if (!kind_word.empty()) {
    const auto kind = TrialKindNamed(kind_word);
    if (!kind) return fault("kind \"" + std::string(kind_word) + "\" is not same, mirror or different");
    TrialDescription trial{std::string(fields[AnswerLogColumn("object1")]),
                           std::string(fields[AnswerLogColumn("object2")]), *kind, std::nullopt, false};
    // Same and mirror trials must have a valid angle; for a different one the angle field is not
    // even looked at.
    if (*kind != TrialKind::kDifferent) {
      const auto degrees = angle();
      if (!degrees) return Unexpected(degrees.error());
      trial.angle_deg = *degrees;
    }
    return trial;
  }
  const std::string_view same = fields[AnswerLogColumn("same_object")];
  if (same != "true" && same != "false")
    return fault("same_object is \"" + std::string(same) + "\", not true or false");
  if (same == "true") {
    const auto degrees = angle();
    if (!degrees) return Unexpected(degrees.error());
    return TrialDescription{{}, {}, TrialKind::kSame, *degrees, true};
  }
  int images[2] = {};
  for (const std::size_t i : {0u, 1u}) {
    const std::string_view text = fields[i == 0 ? AnswerLogColumn("image1") : AnswerLogColumn("image2")];
    const auto number = ParseInteger(text);
    if (!number)
      return fault("image" + FormatInteger(i + 1) + " is \"" + std::string(text) + "\", not an image number");
    // Clamped before narrowing to int, so that a huge number stays just outside the range instead
    // of wrapping round to a real image number.
    images[i] = static_cast<int>(std::clamp<std::int64_t>(*number, -1, kMaxImageNumber + 1));
  }
  TrialDescription trial = DescribeTrialByImageNumbers(images[0], images[1]);
  if (trial.kind == TrialKind::kSame)
    trial = {{}, {}, TrialKind::kDifferent, std::nullopt, true};  // logged as not the same
  return trial;
}

// Append passes this to AppendRecordUnsynced, so that writing judges a cut-short row by the same
// schema as the rest.
bool IsCutShortRow(const std::optional<std::string>& first_line, std::string_view piece) {
  return IsCutShortTableRow(kAnswerLogSchema, first_line, piece);
}

// This and the three readers below only supply the schema, so a change of columns belongs there
// and in AnswerLogFields together.
Expected<AnswerLogSummary, Error> ReadAnswerLog(std::string_view text, std::function<bool(const LoggedRow&)> take) {
  return ReadLogTable(kAnswerLogSchema, text, {}, std::move(take));
}

Expected<AnswerLogRows, Error> ParseAnswerLog(std::string_view text, std::string file) {
  return ParseLogTable(kAnswerLogSchema, text, std::move(file));
}

Expected<AnswerLogSummary, Error> ReadAnswerLogFile(std::string_view name, std::function<bool(const LoggedRow&)> take) {
  return ReadLogTableFile(kAnswerLogSchema, name, std::move(take));
}

Expected<AnswerLogSummary, Error> ReadAnswerLogFileInStretches(std::string_view name, const StretchedRead& read) {
  return ReadLogTableFileInStretches(kAnswerLogSchema, name, read);
}

}  // namespace kaze
