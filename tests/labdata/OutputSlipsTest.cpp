// The slips of a command line that would lose a log: an output named as an
// input, an output onto another folder's log, an output over an existing
// file, an export into a working directory. Each leaves every file as it was,
// says why and ends with status 2; --force replaces an ordinary file only.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "labdata/AnswerRows.h"
#include "labdata/LabDataRun.h"
#include "platform/Csv.h"
#include "protocol/AnswerLog.h"
#include "support/TempWorkspace.h"

namespace kaze::labdata {
namespace {

namespace fs = std::filesystem;
using testing::CommandRun;
using testing::FileText;
using testing::KazeData;

std::string Row(const std::string& subject, int trial, int rt_ms) {
  testing::LoggedAnswer answer;
  answer.subject = subject, answer.trial = trial, answer.rt_ms = std::to_string(rt_ms) + ".000";
  return testing::AnswerRowOf(answer);
}

// Every file under the working directory with its content.
std::map<std::string, std::string> Files() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator("."))
    if (entry.is_regular_file()) files[entry.path().generic_string()] = FileText(entry.path());
  return files;
}

// Two working directories (only workdir named on the command lines), workdir
// without a session log yet, a file of the lab's own and a slide base.
void MakeFolders(const testing::TempWorkspace& workspace) {
  fs::create_directory("workdir");
  fs::create_directory("other");
  fs::create_directory("fresh");
  workspace.WriteFile("workdir/answers.csv", AnswerLogHeader() + Row("ann", 1, 900) + Row("ann", 2, 1100));
  workspace.WriteFile("other/answers.csv", AnswerLogHeader() + Row("bob", 1, 800) + Row("bob", 2, 1200));
  workspace.WriteFile("other/sessions.csv",
                      "event,subject,session_started,station,slide_base,slide_base_sha256,presentation\r\n");
  workspace.WriteFile("fresh/answers.csv", AnswerLogHeader() + Row("cy", 1, 700));
  workspace.WriteFile("notes.csv", "the lab's own notes\n");
  workspace.WriteFile("ROT.SLD", "note\r\nTurn?\" 1 2 y\r\n");
}

TEST(OutputSlips, NothingIsWrittenOntoALogNorOverAFileUnasked) {
  testing::TempWorkspace workspace;
  MakeFolders(workspace);
  struct Slip {
    std::vector<std::string> command;
    std::string says;
  };
  const std::string never = "; it is never written over";
  const std::vector<Slip> slips = {
      // The output named as an input (or its session log).
      {{"merge", "workdir/answers.csv", "workdir"}, "workdir/answers.csv is an input (the answer log itself)" + never},
      {{"merge", "--force", "WORKDIR/Answers.CSV", "workdir"}, "is an input (the answer log itself)" + never},
      {{"merge", "other/sessions.csv", "other"},
       "other/sessions.csv is an input (the session log beside other/answers.csv)" + never},
      {{"analyse", "--out", "workdir/answers.csv", "workdir"}, "is an input (the answer log itself)" + never},
      // The log a working directory given would write, though it is not there yet.
      {{"merge", "--force", "fresh/sessions.csv", "fresh"},
       "fresh/sessions.csv is the session log of the working directory fresh" + never},
      // Output and input swapped: an existing log of another folder, with --force too.
      {{"merge", "other/answers.csv", "workdir"},
       "other/answers.csv is a workstation's answer log" + never + " (name a new file)"},
      {{"merge", "--force", "other/answers.csv", "workdir"}, "other/answers.csv is a workstation's answer log" + never},
      {{"merge", "other/sessions.csv", "workdir"}, "other/sessions.csv is a workstation's session log" + never},
      {{"analyse", "--force", "--plot", "other/answers.csv", "workdir"},
       "other/answers.csv is a workstation's answer log" + never},
      {{"slide-stats", "--force", "--out", "other/sessions.csv"}, "is a workstation's session log" + never},
      {{"slide-stats", "--out", "sessions.csv"}, "sessions.csv is the session log of the working directory ." + never},
      // An existing file of any other kind, without --force.
      {{"merge", "notes.csv", "workdir"}, "notes.csv exists; --force replaces it"},
      {{"analyse", "--out", "notes.csv", "workdir"}, "notes.csv exists; --force replaces it"},
      {{"analyse", "--plot-accuracy", "notes.csv", "workdir"}, "notes.csv exists; --force replaces it"},
      {{"slide-stats", "--out", "notes.csv"}, "notes.csv exists; --force replaces it"},
      // Exports into a working directory, or over a folder's files.
      {{"export-web", "--force", "."}, ". is the working directory itself"},
      {{"export-web", "--force", "other"}, "other holds a workstation's log (other/answers.csv)"},
      {{"export-web", "fresh"}, "fresh holds a workstation's log"},
  };
  const auto before = Files();
  for (const Slip& slip : slips) {
    const CommandRun run = KazeData(slip.command);
    std::string shown;
    for (const std::string& word : slip.command) shown += word + " ";
    EXPECT_EQ(run.status, 2) << shown << "\n" << run.err;
    EXPECT_NE(run.err.find(slip.says), std::string::npos) << shown << " says\n" << run.err;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(Files(), before) << shown << " changed a file";
    EXPECT_FALSE(fs::exists("fresh/sessions.csv")) << shown;
  }
  // An export folder that holds files takes the study only with --force; export-bids never.
  fs::create_directory("study");
  workspace.WriteFile("study/index.html", "an older study\n");
  const CommandRun web = KazeData({"export-web", "study"});
  EXPECT_EQ(web.status, 2);
  EXPECT_NE(web.err.find("study is not empty; --force writes the export over what is there"), std::string::npos)
      << web.err;
  EXPECT_EQ(FileText("study/index.html"), "an older study\n");
  const CommandRun bids = KazeData({"export-bids", "other", "workdir"});
  EXPECT_EQ(bids.status, 1);
  EXPECT_NE(bids.err.find("other: exists and is not an empty folder"), std::string::npos) << bids.err;
  EXPECT_EQ(FileText("other/answers.csv"), before.at("./other/answers.csv"));
}

TEST(OutputSlips, ForceReplacesAnOrdinaryFile) {
  testing::TempWorkspace workspace;
  MakeFolders(workspace);
  const CommandRun merged = KazeData({"merge", "--force", "notes.csv", "workdir", "other"});
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(FileText("notes.csv"),
            AnswerLogHeader() + Row("ann", 1, 900) + Row("ann", 2, 1100) + Row("bob", 1, 800) + Row("bob", 2, 1200));
  // Its own earlier output again: refused without --force, replaced with it.
  ASSERT_EQ(KazeData({"analyse", "--out", "figures.csv", "workdir"}).status, 0);
  const std::string figures = FileText("figures.csv");
  EXPECT_EQ(KazeData({"analyse", "--out", "figures.csv", "other"}).status, 2);
  EXPECT_EQ(FileText("figures.csv"), figures);
  ASSERT_EQ(KazeData({"analyse", "--force", "--out", "figures.csv", "other"}).status, 0);
  EXPECT_NE(FileText("figures.csv"), figures);
  EXPECT_NE(FileText("figures.csv").find("bob"), std::string::npos);
}

}  // namespace
}  // namespace kaze::labdata
