// A working folder's logs read as one: the answers.csv and sessions.csv of an
// earlier version beside each run's own pair in logs/; the session record held
// against the rows by analyse, export-bids and check; a formula-like name
// given back as typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "labdata/AnswerRows.h"
#include "labdata/LabDataRun.h"
#include "platform/Csv.h"
#include "protocol/AnswerLog.h"
#include "protocol/SessionLog.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::CommandRun;
using testing::KazeData;

// Sets only the four fields the tests vary and leaves the others at LoggedAnswer's defaults. The
// slide base comes out as rot, the same as Session writes, so an answer row and a session record
// can refer to the same session.
std::string Row(const std::string& started, const std::string& subject, int trial, int angle) {
  testing::LoggedAnswer answer;
  answer.started = started, answer.subject = subject, answer.trial = trial, answer.angle = angle;
  return testing::AnswerRowOf(answer);
}

// A start row and, for a session that ended, its end row with `trials`.
std::string Session(const std::string& started, const std::string& subject, int trials) {
  SessionRow row;
  row.session_started = started;
  row.slide_base = "rot";
  row.subject = subject;
  std::string text = SessionLogRow(row);
  // A negative count gives a session with a start row and no end row.
  if (trials < 0) return text;
  // The same SessionRow goes on to become the end row, so start time, slide base and subject are
  // equal in both lines. The outcome stays at its default, which the readers below report as
  // completed.
  row.end = true;
  row.trials = trials;
  return text + SessionLogRow(row);
}

constexpr const char* kOld = "2024-05-01T09:00:00+02:00";     // in answers.csv, before the runs' logs
constexpr const char* kFirst = "2024-05-02T09:00:00+02:00";   // a run's
// Compared as text, 08:00 would sort before kFirst's 09:00. In UTC kFirst is 07:00 and this is
// 08:00, so bob's rows come last only if the offsets are taken into account.
constexpr const char* kSecond = "2024-05-02T08:00:00+00:00";  // the other run's, an hour later

// The session records are fixed and claim two trials for each session; only the first run's
// answers come from the caller. A test therefore makes log and record agree or disagree through
// `first_rows` alone. The folder is created relative to the current directory.
void MakeFolder(const testing::TempWorkspace& workspace, const std::string& first_rows) {
  std::filesystem::create_directories("pc/logs");
  workspace.WriteFile("pc/answers.csv", AnswerLogHeader() + Row(kOld, "old", 1, 0) + Row(kOld, "old", 2, 80));
  workspace.WriteFile("pc/sessions.csv", SessionLogHeader() + Session(kOld, "old", 2));
  workspace.WriteFile("pc/logs/answers-pc-20240502T070000Z-11.csv", AnswerLogHeader() + first_rows);
  workspace.WriteFile("pc/logs/sessions-pc-20240502T070000Z-11.csv", SessionLogHeader() + Session(kFirst, "=ann", 2));
  workspace.WriteFile("pc/logs/answers-pc-20240502T075900Z-12.csv",
                      AnswerLogHeader() + Row(kSecond, "bob", 1, 0) + Row(kSecond, "bob", 2, 80));
  workspace.WriteFile("pc/logs/sessions-pc-20240502T075900Z-12.csv", SessionLogHeader() + Session(kSecond, "bob", 2));
}

TEST(FolderLogs, AFolderOrItsAnswersCsvIsEveryLogOfItInTimeOrder) {
  testing::TempWorkspace workspace;
  MakeFolder(workspace, Row(kFirst, "=ann", 1, 0) + Row(kFirst, "=ann", 2, 80));
  for (const char* input : {"pc", "pc/answers.csv"}) {
    const CommandRun merge = KazeData({"merge", "--force", "all.csv", input});  // the second over the first
    ASSERT_EQ(merge.status, 0) << input << merge.err;
    // Two rows come from the old answers.csv and two from each run's log: 2 + 2 + 2.
    EXPECT_EQ(merge.out, "6 rows written to all.csv in time order\n") << input << ": one input, no check";
    // Three files, each with its own header, must give one header and then the rows by time.
    EXPECT_EQ(testing::FileText("all.csv"), AnswerLogHeader() + Row(kOld, "old", 1, 0) + Row(kOld, "old", 2, 80) +
                                                Row(kFirst, "=ann", 1, 0) + Row(kFirst, "=ann", 2, 80) +
                                                Row(kSecond, "bob", 1, 0) + Row(kSecond, "bob", 2, 80))
        << input;
  }
  EXPECT_NE(testing::FileText("all.csv").find(",rot,'=ann,"), std::string::npos)
      << "a formula-like name is neutralised";
  const CommandRun analyse = KazeData({"analyse", "pc"});
  ASSERT_EQ(analyse.status, 0) << analyse.err;
  EXPECT_NE(analyse.out.find("Subject =ann\n"), std::string::npos) << "read back as typed: " << analyse.out;
  // One session comes from sessions.csv and one from each run's record, and each has its end row.
  EXPECT_NE(analyse.out.find("Sessions (3 sessions: 3 completed, 0 quit, 0 escape, 0 interrupted)\n"),
            std::string::npos)
      << "one list of every session record: " << analyse.out;
  // Each session has the two answer rows its end row claims, so there is nothing to report.
  EXPECT_EQ(analyse.out.find("Check:"), std::string::npos) << analyse.out;
  // With -C the names are relative to pc, which is why the output below says logs/ and not
  // pc/logs/.
  const CommandRun check = KazeData({"-C", "pc", "check", "sessions.csv"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("logs/sessions-pc-20240502T075900Z-12.csv: ok, 1 sessions"), std::string::npos) << check.out;
}

// A row lost from a run's log, and rows whose session the record lacks, are
// named by every reader.
TEST(FolderLogs, RowsThatDisagreeWithTheSessionRecordAreNamed) {
  testing::TempWorkspace workspace;
  // =ann keeps one of the two trials her end row claims, and eve's row has a start time and
  // subject that appear in no session record.
  MakeFolder(workspace, Row(kFirst, "=ann", 1, 0) + Row("2024-05-02T10:00:00+02:00", "eve", 1, 0));
  const std::string fewer = "the session of \"=ann\" on rot started " + std::string(kFirst) +
                            " ended completed after 2 trials, and the answer log has fewer: 1 row";
  const std::string unrecorded =
      "the session of \"eve\" on rot started 2024-05-02T10:00:00+02:00 has 1 row in the "
      "answer log and no row in the session record";
  for (const char* command : {"analyse", "export-bids"}) {
    std::vector<std::string> arguments{command};
    // export-bids takes its output folder ahead of the input, so this must be pushed before "pc".
    if (std::string(command) == "export-bids") arguments.push_back("bids");
    arguments.push_back("pc");
    const CommandRun run = KazeData(arguments);
    // For these two commands a disagreement is a remark and the status stays 0; check, below,
    // exits with 1 for the same folder.
    EXPECT_EQ(run.status, 0) << command << run.err;
    EXPECT_NE(run.out.find("Check: " + fewer + "\n"), std::string::npos) << command << run.out;
    EXPECT_NE(run.out.find("Check: " + unrecorded + "\n"), std::string::npos) << command << run.out;
  }
  const CommandRun check = KazeData({"-C", "pc", "check", "sessions.csv"});
  EXPECT_EQ(check.status, 1);
  // check also names the pair of files that disagree, the session record in front and its answer
  // log in brackets.
  EXPECT_NE(check.out.find("logs/sessions-pc-20240502T070000Z-11.csv: " + fewer +
                           " (logs/answers-pc-20240502T070000Z-11.csv)"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("sessions.csv: ok, 1 sessions"), std::string::npos) << "the old pair agrees: " << check.out;
}

}  // namespace
}  // namespace kaze
