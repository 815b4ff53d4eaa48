/*
 * Writes session rows to a CSV log and turns logged rows back into sessions. A SessionRow becomes
 * a list of fields, then one CSV line, which is appended, synced and compared with what the file
 * holds. Reading goes through the shared log table rules under the same schema; SummariseSessions
 * then pairs start and end rows, and SessionCounts words the result. The writer places fields by
 * position while the summary finds them by column name, so the field list and kSessionLogColumns
 * must change together.
 */
#include "protocol/SessionLog.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <filesystem>

#include "platform/Append.h"
#include "platform/FileNames.h"
#include "platform/NumberFormat.h"

namespace kaze {

namespace {

// An absent option is left empty, whereas a 0 that was set is written as 0. Positive instead
// treats 0 as not known and leaves it empty.
std::string Optional(const std::optional<int>& value) { return value ? FormatInteger(*value) : std::string(); }
std::string Positive(int value) { return value > 0 ? FormatInteger(value) : std::string(); }

// The piece after the last line end is a row whose write never returned by
// the one rule of the log tables.
bool IsCutShortSessionRow(const std::optional<std::string>& first_line, std::string_view piece) {
  return IsCutShortTableRow(kSessionLogSchema, first_line, piece);
}

}  // namespace

// These words are stored in the log and compared again in SessionCounts; after a change of
// wording, rows already written would no longer be counted under their outcome.
std::string_view SessionOutcomeText(SessionOutcome outcome) {
  switch (outcome) {
    case SessionOutcome::kCompleted: return "completed";
    case SessionOutcome::kQuit: return "quit";
    case SessionOutcome::kEscape: return "escape";
    case SessionOutcome::kGoalsMet: return "goals-met";
    case SessionOutcome::kGoalMissed: return "goal-missed";
  }
  return "";
}

std::string SessionLogHeader() { return kSessionLogSchema.Header(); }

std::vector<std::string> SessionLogFields(const SessionRow& row) {
  // The order must be that of kSessionLogColumns. A timing check takes precedence over the end
  // flag. Outcome and trials stay empty on a start row because SessionRow's default outcome is
  // completed, which would otherwise make a session just begun look finished.
  return {
      row.session_started,
      std::string(row.timing_check ? kTimingCheckEvent
                  : row.end        ? kSessionEndEvent
                                   : kSessionStartEvent),
      row.slide_base,
      row.slide_base_sha256,
      row.subject,
      row.station,
      row.program_version,
      row.presentation,
      FormatFixed(row.refresh_hz, 1, 2),
      FormatInteger(row.scale),
      row.fullscreen ? "true" : "false",
      row.order,
      FormatInteger(static_cast<std::int64_t>(row.practice)),
      row.feedback ? "yes" : "no",
      row.answer_keys,
      Optional(row.max_run),
      FormatInteger(row.iti_ms),
      Optional(row.break_every),
      row.order_seed ? FormatInteger(*row.order_seed) : std::string(),
      row.end || row.timing_check ? std::string(SessionOutcomeText(row.outcome)) : std::string(),
      row.end || row.timing_check ? FormatInteger(row.trials) : std::string(),
      std::string(kSlidesHash),
      Positive(row.scale_in_use),
      Positive(row.picture_px),
      row.details.age,
      row.details.sex,
      row.details.handedness,
      row.px_per_cm,
      row.view_distance_cm,
      row.picture_deg,
      row.fullscreen_exits,
      row.consent_sha256,
  };
}

std::string SessionLogRow(const SessionRow& row) { return CsvLine(SessionLogFields(row)); }

Expected<void, Error> AppendSessionRow(const SessionRow& row, std::string_view file) noexcept {
  try {
    // A bare file name has an empty parent path, and then there is no folder to make.
    if (const auto folder = std::filesystem::path(file).parent_path(); !folder.empty()) {
      if (auto made = files::MakeDirectory(folder.string()); !made) return Unexpected(made.error());
    }
    const std::string record = SessionLogRow(row);
    auto appended = files::AppendRecordUnsynced(file, record, SessionLogHeader(), IsCutShortSessionRow);
    if (!appended) return Unexpected(appended.error());
    // The sync has to succeed before the row is read back; the check then compares the record at
    // the place the append reported, so success means the row was found there whole.
    if (auto synced = appended->Complete(); !synced) return synced;
    return files::CheckWrittenAt(file, appended->RecordAt(), record);
  } catch (const std::exception& error) {  // out of memory while building the row
    return Unexpected(Error{std::string(file), 0, "Cannot append to " + std::string(file) + ": " + error.what()});
  }
}

Expected<TableRows, Error> ParseSessionLog(std::string_view text, std::string file) {
  return ParseLogTable(kSessionLogSchema, text, std::move(file));
}

Expected<TableRows, Error> ReadSessionLogFile(std::string_view file) {
  return ParseLogTableFile(kSessionLogSchema, file);
}

// Each row must have every column, as the parsers deliver them, because fields are indexed without
// a bounds check.
std::vector<SessionSummary> SummariseSessions(const std::vector<CsvRecord>& rows) {
  constexpr std::size_t kStarted = SessionLogColumn("session_started");
  constexpr std::size_t kEvent = SessionLogColumn("event");
  constexpr std::size_t kBase = SessionLogColumn("slide_base");
  constexpr std::size_t kSubject = SessionLogColumn("subject");
  std::vector<SessionSummary> sessions;
  for (const CsvRecord& row : rows) {
    const auto& f = row.fields;
    if (f[kEvent] == kTimingCheckEvent) continue;  // a machine's timing check, no session
    const bool end = f[kEvent] == kSessionEndEvent;
    // Searching from the back makes an end row close the latest open session with its key. After
    // two equal start rows and one end row, the second session has the outcome and the first
    // remains interrupted.
    auto open = std::find_if(sessions.rbegin(), sessions.rend(), [&](const SessionSummary& s) {
      return !s.outcome && s.session_started == f[kStarted] && s.slide_base == f[kBase] && s.subject == f[kSubject];
    });
    // A start row opens a new session even if an equal one is still open; an end row without a
    // match adds one and goes on to fill it in.
    if (!end || open == sessions.rend()) {
      sessions.push_back({f[kStarted], f[kBase], f[kSubject], std::nullopt, ""});
      if (!end) continue;
      // Adding to the vector may have moved its elements, so the iterator is taken afresh.
      open = sessions.rbegin();
    }
    open->outcome = f[SessionLogColumn("outcome")];
    open->trials = f[SessionLogColumn("trials")];
  }
  return sessions;
}

std::string SessionCounts(const std::vector<SessionSummary>& sessions) {
  // An empty optional equals only another empty one, so the same count serves the outcome words
  // and the interrupted sessions. A session whose outcome is none of the listed words appears in
  // the total alone.
  const auto count = [&sessions](const std::optional<std::string>& outcome) {
    return FormatInteger(static_cast<std::int64_t>(std::count_if(
        sessions.begin(), sessions.end(), [&](const SessionSummary& s) { return s.outcome == outcome; })));
  };
  std::string text = FormatInteger(static_cast<std::int64_t>(sessions.size())) + " sessions: ";
  for (const SessionOutcome outcome : kSessionEndOutcomes) {
    const std::string word(SessionOutcomeText(outcome));
    text += count(word) + " " + word + ", ";
  }
  return text + count(std::nullopt) + " interrupted";
}

}  // namespace kaze
