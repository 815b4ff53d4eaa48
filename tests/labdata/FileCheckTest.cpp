// The check of image description lines against the objects of the bases
// checked with them, with enough names that their set probes past collisions.
#include "labdata/FileCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/NumberFormat.h"
#include "protocol/SessionLog.h"

namespace kaze::labdata {
namespace {

std::string Numbered(const char* prefix, int k) {
  std::string digits = FormatInteger(k);
  return prefix + std::string(4 - digits.size(), '0') + digits;
}

TEST(CheckDescriptionObjects, EveryKnownNameIsFoundAndNoOtherOne) {
  std::vector<std::string> known;  // as DefinitionNames gives them: padded to five characters
  for (int k = 0; k < 1000; ++k) known.push_back(Numbered("n", k));
  known.push_back("ab   ");
  known.push_back("alongname");  // longer than any object word of a line
  std::string text = "Names\r\n";
  for (int k = 999; k >= 0; --k) text += "1  " + Numbered("n", k) + " 9 1 0 0 0\r\n";  // lines 2 to 1001
  const char* unknown[] = {"n1000", "N0001", "n000", "ab_", "a", "along", "b"};
  for (const char* name : unknown) text += std::string("1  ") + name + " 9 1 0 0 0\r\n";
  text += "1  ab 9 1 0 0 0\r\n";
  const CheckResult result = CheckImageDescriptions(text, &known);
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < std::size(unknown); ++i)
    expected.push_back(std::string("object \"") + unknown[i] +
                       "\" is not in the object bases checked with it: the image shows nothing");
  ASSERT_EQ(result.problems.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(result.problems[i].line, 1002 + i);
    EXPECT_EQ(result.problems[i].message, expected[i]);
  }
  EXPECT_TRUE(CheckImageDescriptions(text, nullptr).problems.empty());  // no base: names are not checked
}

// Every event and outcome the workstation writes passes; any other word is
// named with the words its column allows.
TEST(CheckSessionLog, EventsAndOutcomesAreThoseTheWorkstationWrites) {
  struct Case {
    bool end, timing_check;
    SessionOutcome outcome;
  };
  std::string log = SessionLogHeader();
  for (const Case c : {Case{false, false, {}}, Case{true, false, SessionOutcome::kCompleted},
                       Case{true, false, SessionOutcome::kQuit}, Case{true, false, SessionOutcome::kEscape},
                       Case{false, true, SessionOutcome::kGoalsMet}, Case{false, true, SessionOutcome::kGoalMissed}}) {
    SessionRow row;
    row.session_started = "t1";
    row.end = c.end;
    row.timing_check = c.timing_check;
    row.outcome = c.outcome;
    row.trials = 3;
    log += SessionLogRow(row);
  }
  const CheckResult good = CheckSessionLog(log);
  EXPECT_TRUE(good.problems.empty()) << good.problems.front().message;

  // A row with nothing but its time, `event` and `outcome`.
  const auto row = [](const std::string& event, const std::string& outcome) {
    std::vector<std::string> fields(kSessionLogColumnCount);
    fields[SessionLogColumn("session_started")] = "t9";
    fields[SessionLogColumn("event")] = event;
    fields[SessionLogColumn("outcome")] = outcome;
    return CsvLine(fields);
  };
  const CheckResult bad = CheckSessionLog(SessionLogHeader() + row("begin", "") + row("end", "done") +
                                          row("timing-check", "completed") + row("start", "anything"));
  ASSERT_EQ(bad.problems.size(), 3u);
  EXPECT_EQ(bad.problems[0].line, 2u);
  EXPECT_EQ(bad.problems[0].message, "event \"begin\" is none of start, end, timing-check");
  EXPECT_EQ(bad.problems[1].line, 3u);
  EXPECT_EQ(bad.problems[1].message, "outcome \"done\" is none of completed, quit, escape");
  EXPECT_EQ(bad.problems[2].line, 4u);
  EXPECT_EQ(bad.problems[2].message, "outcome \"completed\" is neither goals-met nor goal-missed");
}

}  // namespace
}  // namespace kaze::labdata
