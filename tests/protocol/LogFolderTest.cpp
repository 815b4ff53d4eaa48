// Where a folder's logs are: the top answers.csv and sessions.csv of earlier
// versions, then each run's pair in logs/, either file of a pair alone too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "protocol/LogFolder.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

// Lays out a folder of logs and checks how FolderLogs pairs them, then checks the names that such
// pairs are built from. RunName makes a run's name, RunLogFiles turns it into the two paths in
// logs/, and RunPartner leads from either path to the other. FolderLogs relies on those names
// alone here, as the files hold nothing but "x".
TEST(LogFolder, TheTopLogsThenEachRunsPairInTheOrderOfTheirNames) {
  const testing::TempWorkspace workspace;
  std::filesystem::create_directory("logs");
  for (const char* file : {"answers.csv", "sessions.csv", "logs/answers-pc2-20240101T000000Z-7.csv",
                           "logs/sessions-pc2-20240101T000000Z-7.csv", "logs/answers-pc1-20240101T000000Z-9.csv",
                           "logs/sessions-pc3-20240101T000000Z-1.csv", "logs/notes.csv", "logs/answers-.csv"})
    workspace.WriteFile(file, "x");
  const auto logs = FolderLogs({});
  // The top pair and the runs of pc1, pc2 and pc3; notes.csv and answers-.csv, which has no run
  // name, make no entry.
  ASSERT_EQ(logs.size(), 4u);
  EXPECT_EQ(logs[0].answers, "answers.csv");
  EXPECT_EQ(logs[0].sessions, "sessions.csv");
  EXPECT_EQ(logs[1].answers, "logs/answers-pc1-20240101T000000Z-9.csv");
  EXPECT_FALSE(logs[1].sessions) << "a run without its session log";
  EXPECT_EQ(logs[2].answers, "logs/answers-pc2-20240101T000000Z-7.csv");
  EXPECT_EQ(logs[2].sessions, "logs/sessions-pc2-20240101T000000Z-7.csv");
  EXPECT_FALSE(logs[3].has_answers) << "a run that recorded no answer";
  // The path is filled in from the session log's name although no such file exists, so has_answers
  // must be asked first.
  EXPECT_EQ(logs[3].answers, "logs/answers-pc3-20240101T000000Z-1.csv");
  EXPECT_EQ(logs[3].sessions, "logs/sessions-pc3-20240101T000000Z-1.csv");
  EXPECT_TRUE(FolderLogs("logs").empty()) << "a folder without logs";
}

TEST(LogFolder, ARunsNamesHoldItsHostItsStartAndItsProcess) {
  const std::string run = RunName(std::chrono::sys_days(std::chrono::year(2024) / 5 / 1) + std::chrono::hours(14));
  const std::string pid = std::to_string(::getpid());
  EXPECT_TRUE(run.ends_with("-20240501T140000Z-" + pid)) << run;
  // 18 is the length of "-20240501T140000Z-"; cutting it and the process number off leaves the
  // host part.
  for (const char c : run.substr(0, run.size() - pid.size() - 18))
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << run;
  const RunLogs logs = RunLogFiles(run);
  EXPECT_EQ(logs.answers, "logs/answers-" + run + ".csv");
  EXPECT_EQ(logs.sessions, "logs/sessions-" + run + ".csv");
  EXPECT_TRUE(IsRunAnswerLog("answers-" + run + ".csv"));
  EXPECT_TRUE(IsRunSessionLog("SESSIONS-" + run + ".CSV"));
  EXPECT_FALSE(IsRunAnswerLog("answers.csv"));
  EXPECT_EQ(RunPartner(logs.answers), logs.sessions);
  EXPECT_EQ(RunPartner(logs.sessions), logs.answers);
}

}  // namespace
}  // namespace kaze
