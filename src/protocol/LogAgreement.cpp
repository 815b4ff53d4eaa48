/*
 * Compares sessions with counted answer rows in two passes and returns one sentence for each
 * mismatch. The first pass walks the session rows and gathers their keys; the second walks the
 * counted rows and reports keys the first did not gather, so it has to run last.
 */
#include "protocol/LogAgreement.h"

#include <set>

#include "platform/NumberFormat.h"
#include "platform/NumberRead.h"

namespace kaze {

namespace {

std::string Count(std::size_t n) { return FormatInteger(static_cast<std::int64_t>(n)); }

std::string Named(const SessionKey& key) {
  const auto& [started, subject, base] = key;
  return "the session of " + (subject.empty() ? std::string("(no name)") : "\"" + subject + "\"") + " on " + base +
         " started " + started;
}

std::string Rows(std::size_t n) { return Count(n) + (n == 1 ? " row" : " rows"); }

}  // namespace

std::vector<std::string> SessionDisagreements(const std::vector<SessionSummary>& sessions,
                                              const std::map<SessionKey, LoggedRows>& logged) {
  std::vector<std::string> found;
  std::set<SessionKey> recorded;
  for (const SessionSummary& session : sessions) {
    const SessionKey key{session.session_started, session.subject, session.slide_base};
    // Gathered before the skips below, so that the rows of an interrupted session are not reported
    // later as having no record.
    recorded.insert(key);
    if (!session.outcome) continue;  // interrupted: its rows are whatever was written
    const auto at = logged.find(key);
    const std::size_t rows = at == logged.end() ? 0 : at->second.rows;
    const auto trials = ParseInteger(session.trials);
    if (!trials || *trials < 0) continue;  // a record put together by hand: nothing to hold the rows against
    // Without rows, a completed session is reported even at 0 trials, while one that ended
    // otherwise at 0 trials matches neither branch.
    if (rows == 0 && (*trials > 0 || *session.outcome == SessionOutcomeText(SessionOutcome::kCompleted))) {
      found.push_back(Named(key) + " ended " + *session.outcome + " after " + session.trials +
                      " trials, and the answer log has no row of it");
    } else if (rows != static_cast<std::size_t>(*trials)) {
      // Negative counts were skipped above, so the cast keeps the value; 12 trials against 10 rows
      // reads "fewer: 10 rows".
      found.push_back(Named(key) + " ended " + *session.outcome + " after " + session.trials +
                      " trials, and the answer log has " +
                      (rows < static_cast<std::size_t>(*trials) ? "fewer: " : "more: ") + Rows(rows));
    }
  }
  for (const auto& [key, rows] : logged) {
    if (rows.beside_a_record && !recorded.contains(key))
      found.push_back(Named(key) + " has " + Rows(rows.rows) + " in the answer log and no row in the session record");
  }
  return found;
}

}  // namespace kaze
