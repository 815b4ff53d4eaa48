// The session record held against the answer log: each kind of disagreement
// named with its session, and the agreeing cases silent.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/LogAgreement.h"

namespace kaze {
namespace {

// Runs SessionDisagreements over a table of cases and compares the messages word for word. A case
// gives the session record as summaries, the answer log as row counts by session, and the messages
// expected, none where the two agree. Ended fixes the slide base to EXP; an outcome of nullopt
// makes the session an interrupted one, and the trials are text because the record may hold none.
SessionSummary Ended(const char* started, const char* subject, std::optional<std::string> outcome, const char* trials) {
  return SessionSummary{started, "EXP", subject, std::move(outcome), trials};
}

TEST(LogAgreement, EachDisagreementNamesItsSession) {
  const struct {
    const char* name;
    std::vector<SessionSummary> sessions;
    // The key goes start, subject, base, while SessionSummary goes start, base, subject. The flag
    // beside the count tells whether the rows' log has a session record: bob's 1 row with true is
    // reported, his 7 rows with false are not.
    std::map<SessionKey, LoggedRows> logged;
    // Compared in order: a session's own disagreement comes before rows that have no session, as
    // the last case shows with EXP before OTHER.
    std::vector<std::string> found;
  } cases[] = {
      {"agree", {Ended("t1", "ann", "completed", "10")}, {{{"t1", "ann", "EXP"}, {10, true}}}, {}},
      {"fewer rows",
       {Ended("t1", "ann", "completed", "10")},
       {{{"t1", "ann", "EXP"}, {5, true}}},
       {"the session of \"ann\" on EXP started t1 ended completed after 10 trials, and the answer log has fewer: 5 "
        "rows"}},
      {"more rows",
       {Ended("t1", "ann", "quit", "3")},
       {{{"t1", "ann", "EXP"}, {4, true}}},
       {"the session of \"ann\" on EXP started t1 ended quit after 3 trials, and the answer log has more: 4 rows"}},
      {"a completed session without rows",
       {Ended("t1", "ann", "completed", "10")},
       {},
       {"the session of \"ann\" on EXP started t1 ended completed after 10 trials, and the answer log has no row of "
        "it"}},
      {"completed with 0 trials and no row",
       {Ended("t1", "ann", "completed", "0")},
       {},
       {"the session of \"ann\" on EXP started t1 ended completed after 0 trials, and the answer log has no row of "
        "it"}},
      {"escaped before the first slide", {Ended("t1", "ann", "escape", "0")}, {}, {}},
      {"rows without a session",
       {},
       {{{"t2", "bob", "EXP"}, {1, true}}},
       {"the session of \"bob\" on EXP started t2 has 1 row in the answer log and no row in the session record"}},
      {"rows of a log without a session record", {}, {{{"t2", "bob", "EXP"}, {7, false}}}, {}},
      {"interrupted: whatever its rows",
       {Ended("t1", "ann", std::nullopt, "")},
       {{{"t1", "ann", "EXP"}, {3, true}}},
       {}},
      {"no number of trials: nothing to hold against", {Ended("t1", "ann", "completed", "")}, {}, {}},
      {"other base, other session",
       {Ended("t1", "ann", "completed", "2")},
       {{{"t1", "ann", "OTHER"}, {2, true}}},
       {"the session of \"ann\" on EXP started t1 ended completed after 2 trials, and the answer log has no row of it",
        "the session of \"ann\" on OTHER started t1 has 2 rows in the answer log and no row in the session record"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SessionDisagreements(c.sessions, c.logged), c.found) << c.name;
}

}  // namespace
}  // namespace kaze
