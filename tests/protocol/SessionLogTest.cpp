// sessions.csv: a timing check's row is the machine's record, not a session.
#include "protocol/SessionLog.h"

#include <gtest/gtest.h>

#include <string>

namespace kaze {
namespace {

// Builds session log rows, turns them into text, parses the text back and summarises it, to show
// that a timing check leaves the count of sessions alone. The check's row is written between a
// session's start and end rows, so it falls inside an open session. The summary must still hold
// one completed session, untouched by the check's goal-missed outcome.
SessionRow Row(const char* started, const char* subject) {
  SessionRow row;
  row.session_started = started;
  row.slide_base = "EXP";
  row.subject = subject;
  row.order = "file";
  row.answer_keys = "fixed";
  return row;
}

TEST(SessionLogTest, ATimingCheckRowNamesItsVerdictAndIsNoSession) {
  SessionRow check;
  check.session_started = "2026-12-24T11:00:00+00:00";
  check.timing_check = true;
  check.station = "lab-pc";
  check.presentation = "gpu";
  check.refresh_hz = 59.94;
  check.outcome = SessionOutcome::kGoalMissed;
  check.trials = 70;
  const auto fields = SessionLogFields(check);
  EXPECT_EQ(fields[SessionLogColumn("event")], "timing-check");
  EXPECT_EQ(fields[SessionLogColumn("outcome")], "goal-missed");
  EXPECT_EQ(fields[SessionLogColumn("trials")], "70");
  EXPECT_EQ(fields[SessionLogColumn("refresh_hz")], "59.94");

  SessionRow start = Row("t1", "ann");
  // The end row is a copy of the start row, so both carry the stamp t1, while the check has its
  // own.
  SessionRow end = start;
  end.end = true;
  end.trials = 3;
  const auto rows =
      ParseSessionLog(SessionLogHeader() + SessionLogRow(start) + SessionLogRow(check) + SessionLogRow(end));
  ASSERT_TRUE(rows) << rows.error().Message();
  const auto sessions = SummariseSessions(rows->rows);
  ASSERT_EQ(sessions.size(), 1u) << "the timing check is no session";
  EXPECT_EQ(sessions[0].outcome, "completed");
  EXPECT_EQ(SessionCounts(sessions), "1 sessions: 1 completed, 0 quit, 0 escape, 0 interrupted");
}

}  // namespace
}  // namespace kaze
