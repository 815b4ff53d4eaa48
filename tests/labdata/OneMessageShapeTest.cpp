// The same file gives the same words in every command that reads it: a bad
// slide base, a bad answer log and a bad session log as FILE:LINE: reason; a
// session log of a later version (an extra column) read with one note; one
// without a column it needs refused naming the column.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "labdata/LabDataRun.h"
#include "protocol/AnswerLog.h"
#include "protocol/SessionLog.h"
#include "protocol/SessionPlan.h"
#include "slides/SlideBase.h"
#include "support/TempWorkspace.h"

namespace kaze::labdata {
namespace {

using testing::CommandRun;
using testing::KazeData;

std::string AnswerLogOf(const std::vector<std::string>& subjects) {
  std::string text = AnswerLogHeader();
  int slide = 0;
  for (const std::string& subject : subjects) {
    AnswerRow row;
    row.session_started = "2024-05-01T10:00:00+02:00";
    row.slide_base = "ROT";
    row.subject = subject;
    row.slide = ++slide;
    row.trial = slide;
    row.image1 = 1;
    row.image2 = 2;
    row.answer_key = 'y';
    row.key = MonoTime(1'000'000'000);
    text += AnswerLogRow(row);
  }
  return text;
}

// The commands that read answers.csv and sessions.csv of the working directory.
const std::vector<std::vector<std::string>> kLogReaders = {
    {"analyse"}, {"merge", "merged.csv", "answers.csv"}, {"export-bids", "bids"}};

struct Printed {
  std::string name;
  CommandRun run;
  // Both streams together, for checks that do not depend on which of the two a command prints to.
  std::string Text() const { return run.out + run.err; }
};

// The first word of a command serves as its name, so a command may not be empty or begin with an
// option. Run the log readers once per workspace: merge and export-bids leave output behind that a
// second run would refuse to write over.
std::vector<Printed> RunAll(const std::vector<std::vector<std::string>>& commands) {
  std::vector<Printed> runs;
  for (const auto& command : commands) runs.push_back({command.front(), KazeData(command)});
  return runs;
}

TEST(OneMessageShape, ABadSlideBaseIsTheSameLineEverywhere) {
  testing::TempWorkspace workspace;
  workspace.WriteFile("ROT.SLD", "note\r\nTurn?\" 1 2 y\r\nnote 2\r\nTurn?\" x2 3 y\r\n");
  SlideBase slides;  // the workstation's own load
  const auto loaded = slides.Load("ROT");
  ASSERT_FALSE(loaded);
  // The expected words are taken from the load itself, so rewording the message needs no change
  // here. Only the file and line at its start are fixed.
  const std::string message = loaded.error().Message();
  ASSERT_EQ(message.rfind("ROT.SLD:4: ", 0), 0u) << message;
  for (const Printed& p : RunAll({{"check", "ROT.SLD"}, {"slide-stats"}, {"export-web", "study"}})) {
    EXPECT_NE(p.run.status, 0) << p.name;
    EXPECT_NE(p.Text().find(message), std::string::npos) << p.name << " prints\n" << p.Text();
  }
}

TEST(OneMessageShape, ABadAnswerLogIsTheSameLineEverywhere) {
  testing::TempWorkspace workspace;
  const std::string log = AnswerLogOf({"ann", "bob"});
  workspace.WriteFile("answers.csv", log + "t,ROT,cy,3,1,2,true\r\n");
  const std::string message = "answers.csv:4: 7 fields instead of 24";
  for (const Printed& p : RunAll(kLogReaders)) {
    EXPECT_EQ(p.run.status, 1) << p.name;
    EXPECT_NE(p.run.err.find("kaze-data " + p.name + ": " + message + "\n"), std::string::npos) << p.name << " prints\n"
                                                                                                << p.Text();
  }
  SlideBase slides;  // the session start counts the subjects of the log
  slides.Options.answer_keys = AnswerKeys::kAlternate;
  const auto counting = CheckKeyCounting(slides);
  ASSERT_FALSE(counting);
  // The session start goes on after the shared words, so only the beginning is compared, up to the
  // full stop.
  EXPECT_EQ(counting.error().Message().rfind(message + ".", 0), 0u) << counting.error().Message();
}

class SessionLogs : public ::testing::Test {
 protected:
  // The answer log is good and its two rows agree with the two trials of the session, so whatever
  // a command complains of comes from sessions.csv.
  void SetUp() override { workspace.WriteFile("answers.csv", AnswerLogOf({"ann", "ann"})); }
  // A sessions.csv of one session of ann with `header`'s columns (a column
  // this version does not know holds "x").
  void WriteSessions(const std::vector<std::string>& header) {
    std::string text = CsvLine(header);
    // A session is two rows, one for its start and one for its end.
    for (const bool end : {false, true}) {
      SessionRow row;
      row.session_started = "2024-05-01T10:00:00+02:00";
      row.slide_base = "ROT";
      row.subject = "ann";
      row.station = "pc-a";
      row.end = end;
      row.trials = 2;
      const auto fields = SessionLogFields(row);
      std::vector<std::string> written;
      for (const std::string& column : header) {
        // Fields come in the order of kSessionLogColumns, so each column is looked up by name to
        // find its field. A header may therefore leave out, add or move columns and the values
        // still stand under the right names.
        const auto at = std::find(std::begin(kSessionLogColumns), std::end(kSessionLogColumns), column);
        written.push_back(at == std::end(kSessionLogColumns) ? "x" : fields[at - std::begin(kSessionLogColumns)]);
      }
      text += CsvLine(written);
    }
    workspace.WriteFile("sessions.csv", text);
  }
  std::vector<std::string> Columns() const { return {std::begin(kSessionLogColumns), std::end(kSessionLogColumns)}; }
  std::vector<Printed> RunEveryReader() {
    // A copy, so that adding check does not change the list the answer log test uses.
    auto commands = kLogReaders;
    commands.push_back({"check", "sessions.csv"});
    return RunAll(commands);
  }

  testing::TempWorkspace workspace;
};

TEST_F(SessionLogs, AnExtraColumnReadsEverywhereWithTheSameNote) {
  std::vector<std::string> header = Columns();
  // Put in the middle, not at the end: the columns after it move by one, and a reader going by
  // position would take the wrong values.
  header.insert(header.begin() + 5, "gaze_device");
  WriteSessions(header);
  const std::string note =
      "sessions.csv:1: columns this version does not know are left out (a file of a later "
      "version?): gaze_device\n";
  for (const Printed& p : RunEveryReader()) {
    EXPECT_EQ(p.run.status, 0) << p.name << "\n" << p.Text();
    const std::string text = p.Text();
    const auto first = text.find(note);
    EXPECT_NE(first, std::string::npos) << p.name << " prints\n" << text;
    // The search starts one character past the first find, so a second copy of the note anywhere
    // later fails the test.
    EXPECT_EQ(text.find(note, first + 1), std::string::npos) << p.name << ": the note once";
    EXPECT_EQ(text.find("header row"), std::string::npos) << p.name << " prints\n" << text;
  }
  const CommandRun analyse = KazeData({"analyse"});
  EXPECT_NE(analyse.out.find("ann\n  2024-05-01T10:00:00+02:00  ROT  completed, 2 trials\n"), std::string::npos)
      << "the session read by its columns' names\n"
      << analyse.out;
  EXPECT_EQ(analyse.out.find("Check:"), std::string::npos) << analyse.out;
}

TEST_F(SessionLogs, AMissingColumnIsTheSameErrorEverywhere) {
  std::vector<std::string> header = Columns();
  // The rows are written without the subject as well, so header and rows agree in length and the
  // missing name is the only fault.
  header.erase(header.begin() + SessionLogColumn("subject"));
  WriteSessions(header);
  const std::string error = "sessions.csv:1: not the session log's header row (no subject column)\n";
  for (const Printed& p : RunEveryReader()) {
    EXPECT_EQ(p.run.status, 1) << p.name << "\n" << p.Text();
    EXPECT_NE(p.Text().find(error), std::string::npos) << p.name << " prints\n" << p.Text();
  }
}

TEST_F(SessionLogs, ABadRowIsTheSameLineEverywhere) {
  workspace.WriteFile("sessions.csv", SessionLogHeader() + "t,start,ROT\r\n");
  const std::string error = "sessions.csv:2: 3 fields instead of 32\n";
  for (const Printed& p : RunEveryReader()) {
    EXPECT_EQ(p.run.status, 1) << p.name << "\n" << p.Text();
    EXPECT_NE(p.Text().find(error), std::string::npos) << p.name << " prints\n" << p.Text();
  }
}

}  // namespace
}  // namespace kaze::labdata
