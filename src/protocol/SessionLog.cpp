#include "protocol/SessionLog.h"

#include <unistd.h>

#include <algorithm>
#include <exception>

#include "platform/Files.h"
#include "platform/NumberFormat.h"

#ifndef KAZE_VERSION
#define KAZE_VERSION "unknown"
#endif

namespace kaze {

namespace {

std::string Optional(const std::optional<int>& value) { return value ? FormatInteger(*value) : std::string(); }

bool IsHeader(const CsvRecord& record) {
  return std::equal(record.fields.begin(), record.fields.end(), std::begin(kSessionLogColumns),
                    std::end(kSessionLogColumns));
}

// The piece after the last line end is a row whose write never returned by
// the one rule of the log tables.
bool IsCutShortSessionRow(const std::optional<std::string>& first_line, std::string_view piece) {
  return IsCsvRecordCutShort(first_line, piece, SessionLogHeader());
}

}  // namespace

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

std::string StationName() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

std::string_view ProgramVersion() { return KAZE_VERSION; }

std::string SessionLogHeader() {
  return CsvLine(std::vector<std::string>(std::begin(kSessionLogColumns), std::end(kSessionLogColumns)));
}

std::vector<std::string> SessionLogFields(const SessionRow& row) {
  return {
      row.session_started,
      std::string(row.timing_check ? kTimingCheckEvent : row.end ? kSessionEndEvent : kSessionStartEvent),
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
  };
}

std::string SessionLogRow(const SessionRow& row) { return CsvLine(SessionLogFields(row)); }

Expected<void, std::string> AppendSessionRow(const SessionRow& row, std::string_view file) noexcept {
  try {
    const auto appended = files::AppendRecord(file, SessionLogRow(row), SessionLogHeader(), IsCutShortSessionRow);
    if (appended) return {};
    return Unexpected(appended.error().Message());
  } catch (const std::exception& error) {  // out of memory while building the row
    return Unexpected("Cannot append to " + std::string(file) + ": " + error.what());
  }
}

Expected<std::vector<CsvRecord>, CsvError> ParseSessionLog(std::string_view text) {
  std::string_view readable = text;
  const std::size_t whole = AfterLastLineEnd(text);
  if (whole < text.size() && IsCutShortSessionRow(FirstLine(text), text.substr(whole))) readable = text.substr(0, whole);
  auto records = ParseCsv(readable);
  if (!records) return Unexpected(records.error());
  std::vector<CsvRecord> rows;
  if (records->empty()) return rows;
  if (!IsHeader(records->front())) return Unexpected(CsvError{{}, 1, "not the session log's header row"});
  for (auto row = records->begin() + 1; row != records->end(); ++row) {
    if ((row->fields.size() == 1 && row->fields[0].empty()) || IsHeader(*row)) continue;
    if (row->fields.size() != kSessionLogColumnCount) {
      return Unexpected(CsvError{{}, row->line,
                                 FormatInteger(static_cast<std::int64_t>(row->fields.size())) + " fields instead of " +
                                     FormatInteger(static_cast<std::int64_t>(kSessionLogColumnCount))});
    }
    rows.push_back(std::move(*row));
  }
  return rows;
}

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
    auto open = std::find_if(sessions.rbegin(), sessions.rend(), [&](const SessionSummary& s) {
      return !s.outcome && s.session_started == f[kStarted] && s.slide_base == f[kBase] && s.subject == f[kSubject];
    });
    if (!end || open == sessions.rend()) {
      sessions.push_back({f[kStarted], f[kBase], f[kSubject], std::nullopt, ""});
      if (!end) continue;
      open = sessions.rbegin();
    }
    open->outcome = f[SessionLogColumn("outcome")];
    open->trials = f[SessionLogColumn("trials")];
  }
  return sessions;
}

std::string SessionCounts(const std::vector<SessionSummary>& sessions) {
  const auto count = [&sessions](const std::optional<std::string>& outcome) {
    return FormatInteger(static_cast<std::int64_t>(
        std::count_if(sessions.begin(), sessions.end(), [&](const SessionSummary& s) { return s.outcome == outcome; })));
  };
  std::string text = FormatInteger(static_cast<std::int64_t>(sessions.size())) + " sessions: ";
  for (const SessionOutcome outcome : kSessionEndOutcomes) {
    const std::string word(SessionOutcomeText(outcome));
    text += count(word) + " " + word + ", ";
  }
  return text + count(std::nullopt) + " interrupted";
}

}  // namespace kaze
