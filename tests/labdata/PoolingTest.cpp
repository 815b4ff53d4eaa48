// Logs of several workstations taken together: the working directories of
// two PCs (sharing a subject name and a slide base name with different
// contents), a copy of one of them and an older 15-column log; merged and
// analysed, every row once, the checks printed with their files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "labdata/AnswerRows.h"
#include "labdata/LabDataCommand.h"
#include "labdata/Pooling.h"
#include "labdata/RotationAnalysis.h"
#include "platform/Csv.h"
#include "protocol/AnswerLog.h"
#include "support/TempWorkspace.h"

namespace kaze::labdata {
namespace {

namespace fs = std::filesystem;
using testing::FileText;

// The exit status and the two output streams are kept apart, so a test can require that a check
// line went to `out` and an error message to `err`.
struct CommandRun {
  int status = 0;
  std::string out, err;
};

// Runs the command inside the test process through RunLabData, with string streams in place of the
// console. The arguments are taken by value because the program name has to be put in front of
// them, as argv[0].
CommandRun KazeData(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "kaze-data");
  std::vector<const char*> argv;
  // The pointers lead into the strings of `arguments`, so that vector must not grow or change
  // between here and the call.
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  std::ostringstream out, err;
  // The current directory belongs to the whole process. It is put back after the call, so the
  // relative paths a test uses next still resolve in its workspace if the command moved elsewhere.
  const auto directory = fs::current_path();
  CommandRun run;
  run.status = RunLabData(static_cast<int>(argv.size()), argv.data(), out, err);
  fs::current_path(directory);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A row of the current form: a same-object slide at `angle` answered correctly in `rt_ms`.
std::string Row(const std::string& started, const std::string& subject, int trial, int angle, int rt_ms) {
  // Only what tells the tests' rows apart is set here; the other fields keep the defaults of
  // LoggedAnswer. The time is written with three decimals, 1000 becoming "1000.000", which is the
  // text the merge test compares.
  testing::LoggedAnswer answer;
  answer.started = started, answer.subject = subject, answer.trial = trial, answer.angle = angle;
  answer.rt_ms = std::to_string(rt_ms) + ".000";
  return testing::AnswerRowOf(answer);
}

// sessions.csv with its columns in an order of its own and some missing: read by name.
std::string Sessions(const std::string& station, const std::string& sha,
                     const std::vector<std::pair<std::string, std::string>>& started_subject) {
  std::string text =
      "event,subject,session_started,station,slide_base,slide_base_sha256,presentation,slide_base_sha256_of\r\n";
  for (const auto& [started, subject] : started_subject) {
    // The values must follow the header above, field for field. A session leaves two records,
    // start and end, with the same station and hash, so two records alone must not look like two
    // stations or two slide bases.
    text += CsvLine({"start", subject, started, station, "rot", sha, "headless", "slides"});
    text += CsvLine({"end", subject, started, station, "rot", sha, "headless", "slides"});
  }
  return text;
}

// Fifteen columns, the fourth of them called "slide" where the current form has "trial". The merge
// test reads carl's 1 and 2 back under "trial", so the old column has to be carried over to the
// new name.
constexpr const char* kOldHeader =
    "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,answer_key,"
    "is_correct,rt_ms,stored_time,onset_ns,key_ns\r\n";

// Session start times in three offsets: in UTC ann@pc2 May 1 10:00, ann@pc1
// May 2 07:00, bob@pc1 09:00, carl (old log) 09:30, though carl's text sorts first of May 2.
constexpr const char* kAnnPc1 = "2024-05-02T09:00:00+02:00";
constexpr const char* kBobPc1 = "2024-05-02T11:00:00+02:00";
constexpr const char* kAnnPc2 = "2024-05-01T10:00:00+00:00";
// 08:30 at one hour behind UTC is 09:30 UTC, after bob's 09:00. Sorted as text, carl would come
// before ann of pc1 and bob, so the order expected of the merge holds only if instants are
// compared.
constexpr const char* kCarlOld = "2024-05-02T08:30:00-01:00";

// Writes eight distinct rows: four in pc1, two in pc2 and two in the old log, which has no
// sessions.csv beside it. The folders are made by relative path, so the workspace must already be
// the current directory.
void MakeStudy(const testing::TempWorkspace& workspace) {
  for (const char* folder : {"pc1", "pc2", "old"}) fs::create_directory(folder);
  workspace.WriteFile("pc1/answers.csv", AnswerLogHeader() + Row(kAnnPc1, "ann", 1, 0, 1000) +
                                             Row(kAnnPc1, "ann", 2, 80, 1800) + Row(kBobPc1, "bob", 1, 0, 900) +
                                             Row(kBobPc1, "bob", 2, 80, 1300));
  workspace.WriteFile("pc1/sessions.csv", Sessions("pc-a", "aaa", {{kAnnPc1, "ann"}, {kBobPc1, "bob"}}));
  workspace.WriteFile("pc2/answers.csv",
                      AnswerLogHeader() + Row(kAnnPc2, "ann", 1, 0, 2000) + Row(kAnnPc2, "ann", 2, 80, 2800));
  // The same subject name and slide base name as in pc1, but another station and another hash:
  // this one record sets off both the subject check and the bases check.
  workspace.WriteFile("pc2/sessions.csv", Sessions("pc-b", "bbb", {{kAnnPc2, "ann"}}));
  workspace.WriteFile("old/answers.csv", std::string(kOldHeader) + kCarlOld +
                                             ",rot,carl,1,1,1,true,0,y,y,true,700.000,0.70,1,2\r\n" + kCarlOld +
                                             ",rot,carl,2,1,5,true,80,y,y,true,1500.000,1.50,1,2\r\n");
  // The copy comes last because it takes pc1 as it stands: both files have to be written by then.
  // It adds four rows that are all repeats, and a second sessions.csv naming pc-a.
  fs::copy("pc1", "pc1-copy");
}

// The bases-differ check: only a hash of the slides tells two studies apart,
// and only between stations. A log of the first form hashed the file, which
// every saved session changed.
TEST(Pooling, TheBasesDifferOnlyWhenTwoStationsRanOtherSlides) {
  struct Session {
    const char* folder;
    const char* station;
    const char* sha;
  };
  struct Case {
    const char* name;
    std::vector<Session> sessions;
    bool first_form;  // sessions.csv of the first form: hashes of the file
    bool differ;
  };
  // Only the fourth case expects the message. The last one also has two stations with unlike
  // hashes, but its sessions.csv lacks the column saying that the slides were hashed, so the
  // difference proves nothing.
  const Case cases[] = {
      {"one PC, the file hashed after each saved session",
       {{"pc1", "pc-a", "f1"}, {"pc1", "pc-a", "f2"}, {"pc1", "pc-a", "f3"}},
       true,
       false},
      {"one PC, its slides edited between sessions", {{"pc1", "pc-a", "s1"}, {"pc1", "pc-a", "s2"}}, false, false},
      {"two PCs, one base", {{"pc1", "pc-a", "s1"}, {"pc1", "pc-a", "s1"}, {"pc2", "pc-b", "s1"}}, false, false},
      {"two PCs, other slides", {{"pc1", "pc-a", "s1"}, {"pc2", "pc-b", "s2"}}, false, true},
      {"two PCs of the first form", {{"pc1", "pc-a", "f1"}, {"pc2", "pc-b", "f2"}}, true, false},
  };
  for (const Case& c : cases) {
    // A new workspace for each case, since the cases use the same folder names and files left from
    // one would count in the next.
    testing::TempWorkspace workspace;
    // Keyed by folder, so several sessions of one PC gather in one file. The sorted order also
    // puts pc1 before pc2 on the command line, the order in which the expected message names them.
    std::map<std::string, std::string> answers, sessions;
    int hour = 10;
    for (const Session& session : c.sessions) {
      // The hour is raised here, before the subject is named: the first session starts at 10:00
      // with subject "s11". Each session thus has its own start and subject, so no row repeats
      // another and no subject appears at two stations.
      const std::string started = "2024-05-01T" + std::to_string(hour++) + ":00:00+00:00";
      const std::string subject = "s" + std::to_string(hour);
      answers[session.folder] += Row(started, subject, 1, 0, 1000);
      for (const char* event : {"start", "end"}) {
        std::vector<std::string> fields{event, subject, started, session.station, "rot", session.sha};
        // Must stay in step with the header written below, which leaves out slide_base_sha256_of
        // under the same condition.
        if (!c.first_form) fields.push_back("slides");
        sessions[session.folder] += CsvLine(fields);
      }
    }
    std::vector<std::string> arguments{"analyse"};
    for (const auto& [folder, rows] : answers) {
      fs::create_directory(folder);
      workspace.WriteFile(folder + "/answers.csv", AnswerLogHeader() + rows);
      workspace.WriteFile(folder + "/sessions.csv",
                          std::string("event,subject,session_started,station,slide_base,slide_base_sha256") +
                              (c.first_form ? "" : ",slide_base_sha256_of") + "\r\n" + sessions[folder]);
      arguments.push_back(folder);
    }
    const CommandRun run = KazeData(arguments);
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
    // Compares presence with the expected flag, so a message printed where none belongs fails just
    // as a missing one does.
    EXPECT_EQ(run.out.find("the bases differ between PCs") != std::string::npos, c.differ) << c.name << "\n" << run.out;
    if (c.differ) {
      EXPECT_NE(run.out.find("Check: slide base \"rot\" with 2 different slide_base_sha256: s1 (pc1/sessions.csv) and "
                             "s2 (pc2/sessions.csv): the bases differ between PCs\n"),
                std::string::npos)
          << run.out;
    }
  }
}

TEST(Pooling, MergeWritesEveryRowOnceInTimeOrderAndPrintsTheChecks) {
  testing::TempWorkspace workspace;
  MakeStudy(workspace);
  const CommandRun run = KazeData({"merge", "all.csv", "pc1", "pc2", "pc1-copy", "old/answers.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Four rows of pc1, two of pc2 and two of the old log make 8; the four of pc1-copy are the
  // repeats. The old log is named as a file, the others as folders.
  EXPECT_NE(run.out.find("8 rows from 4 inputs; 4 rows present in two inputs counted once\n"), std::string::npos)
      << run.out;
  // The copy's sessions.csv names pc-a for ann as well, yet the station is expected once, with the
  // file of the earlier input.
  EXPECT_NE(run.out.find("Check: subject \"ann\" in sessions of 2 stations: pc-a (pc1/sessions.csv) and pc-b "
                         "(pc2/sessions.csv): two people, or one person twice?\n"),
            std::string::npos)
      << run.out;
  // Bob is in two sessions.csv files, pc1 and its copy, but both name pc-a: stations are counted,
  // not files.
  EXPECT_EQ(run.out.find("subject \"bob\""), std::string::npos) << "bob was tested on one station only";
  EXPECT_NE(run.out.find("Check: slide base \"rot\" with 2 different slide_base_sha256: aaa (pc1/sessions.csv) and "
                         "bbb (pc2/sessions.csv): the bases differ between PCs\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Check: logs of different column sets: pc1/answers.csv 24 columns, pc2/answers.csv 24 "
                         "columns, pc1-copy/answers.csv 24 columns and old/answers.csv 15 columns;"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("8 rows written to all.csv in time order\n"), std::string::npos);

  const std::string merged = FileText("all.csv");
  // The header is checked byte for byte before parsing, so a merged log headed by the old 15
  // columns would stop the test here.
  ASSERT_TRUE(merged.starts_with(AnswerLogHeader()));
  const auto log = ParseAnswerLog(merged);
  ASSERT_TRUE(log.has_value()) << log.error().Message();
  std::vector<std::string> order;
  for (const CsvRecord& row : log->rows) {
    // Has to hold before the fields are picked by column index. It also shows that carl's 15-field
    // rows were widened to the current form.
    ASSERT_EQ(row.fields.size(), kAnswerLogColumnCount);
    order.push_back(row.fields[AnswerLogColumn("subject")] + "/" + row.fields[AnswerLogColumn("trial")] + "/" +
                    row.fields[AnswerLogColumn("rt_ms")]);
  }
  // The reaction time tells ann's two sessions apart, as subject and trial are the same in both.
  // Her pc2 rows come first although pc1 was given first: time order wins over input order.
  EXPECT_EQ(order, (std::vector<std::string>{"ann/1/2000.000", "ann/2/2800.000", "ann/1/1000.000", "ann/2/1800.000",
                                             "bob/1/900.000", "bob/2/1300.000", "carl/1/700.000", "carl/2/1500.000"}));
  // The old rows in the current form, as their sessions ran, without a kind.
  EXPECT_NE(merged.find(std::string(kCarlOld) + ",rot,carl,2,1,5,true,80,y,y,true,1500.000,1.50,1,2,measured,2,,"
                                                "standard,false,,,,\r\n"),
            std::string::npos)
      << merged;

  // Merging the merged log with its sources adds nothing.
  const CommandRun again = KazeData({"merge", "again.csv", "all.csv", "pc2"});
  ASSERT_EQ(again.status, 0) << again.err;
  // all.csv already holds the 8 rows, so both rows of pc2 are repeats.
  EXPECT_NE(again.out.find("8 rows from 2 inputs; 2 rows present in two inputs counted once"), std::string::npos);
  // Equal bytes mean that a merged log passes through another merge with its header, its order and
  // the text of its rows unchanged, including the old rows already widened.
  EXPECT_EQ(FileText("again.csv"), merged);
}

TEST(Pooling, AnalyseTakesTheSameInputsAndCountsEachTrialOnce) {
  testing::TempWorkspace workspace;
  MakeStudy(workspace);
  const CommandRun run = KazeData({"analyse", "pc1", "pc2", "pc1-copy", "old/answers.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("4 rows present in two inputs counted once"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Check: subject \"ann\" in sessions of 2 stations"), std::string::npos) << run.out;
  // ann: 1000 and 2000 at 0 degrees, 1800 and 2800 at 80: two trials each, not four.
  const std::size_t ann = run.out.find("Subject ann\n");
  ASSERT_NE(ann, std::string::npos);
  // The search starts at ann's heading, so an equal line printed before it cannot satisfy the
  // test. The time is (1000 + 2000) / 2 = 1500; with the copy's row counted too there would be
  // three trials and a mean of 1333.3.
  EXPECT_NE(run.out.find("      0       2        2     1.000    1500.0     1500.0\n", ann), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("     80       2        2     1.000    2300.0     2300.0\n", ann), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Subject carl\n"), std::string::npos);
}

TEST(Pooling, AFolderOfOnlineDownloadsIsEachParticipantsLogWithItsOwnSessionRecord) {
  testing::TempWorkspace workspace;
  MakeStudy(workspace);
  fs::create_directory("online");
  constexpr const char* kAnnWeb = "2024-05-03T10:00:00+01:00";
  constexpr const char* kDoraWeb = "2024-05-03T11:00:00+01:00";
  workspace.WriteFile("online/rot-ann-20240503T100000-answers.csv",
                      AnswerLogHeader() + Row(kAnnWeb, "ann", 1, 0, 1100) + Row(kAnnWeb, "ann", 2, 80, 1900));
  // The hash is the one pc1 has, so the web station adds a second station for ann but no second
  // slide base. That is why no message about different hashes is expected below.
  workspace.WriteFile("online/rot-ann-20240503T100000-sessions.csv", Sessions("web", "aaa", {{kAnnWeb, "ann"}}));
  workspace.WriteFile("online/rot-dora-20240503T110000-answers.csv",
                      AnswerLogHeader() + Row(kDoraWeb, "dora", 1, 0, 800) + Row(kDoraWeb, "dora", 2, 80, 1200));
  workspace.WriteFile("online/rot-dora-20240503T110000-sessions.csv", Sessions("web", "aaa", {{kDoraWeb, "dora"}}));
  workspace.WriteFile("online/notes.csv", "not a log\r\n");  // only the downloads count

  const CommandRun run = KazeData({"merge", "all.csv", "pc1", "online"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The folder stands for two inputs, one per download, and pc1 is the third: 4 + 2 + 2 rows, none
  // repeated.
  EXPECT_NE(run.out.find("8 rows from 3 inputs"), std::string::npos) << run.out;
  // ann of pc1 and ann online: the session record of her own download names the station.
  EXPECT_NE(run.out.find("Check: subject \"ann\" in sessions of 2 stations: pc-a (pc1/sessions.csv) and web "
                         "(online/rot-ann-20240503T100000-sessions.csv)"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("subject \"dora\""), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("different slide_base_sha256"), std::string::npos) << run.out;

  // A single download can also be named directly as a file, without its folder.
  const CommandRun one = KazeData({"analyse", "online/rot-dora-20240503T110000-answers.csv"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("Subject dora\n"), std::string::npos) << one.out;

  fs::create_directory("empty");
  workspace.WriteFile("empty/notes.csv", "a,b\r\n");
  const CommandRun none = KazeData({"merge", "x.csv", "empty"});
  // Status 1 is for inputs that cannot be used; the next test expects 2 where the command line
  // itself is refused.
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("empty: no answers.csv nor logs/ in this folder, nor an online study's *-answers.csv"),
            std::string::npos)
      << none.err;
}

TEST(Pooling, OutputsNeverReplaceAnInputAndBadRowsNameTheirFile) {
  testing::TempWorkspace workspace;
  MakeStudy(workspace);
  const std::string before = FileText("pc1/answers.csv");
  // The second and third targets differ from an input only in letter case, so the comparison must
  // ignore case. The third also shows that a sessions.csv is protected although only its folder
  // was named.
  for (const char* target : {"pc1/answers.csv", "PC1/ANSWERS.CSV", "pc2/Sessions.csv"}) {
    const CommandRun merge = KazeData({"merge", target, "pc1", "pc2"});
    EXPECT_EQ(merge.status, 2) << target;
    EXPECT_NE(merge.err.find("never written over"), std::string::npos) << merge.err;
    const CommandRun analyse = KazeData({"analyse", "--out", target, "pc1", "pc2"});
    EXPECT_EQ(analyse.status, 2) << target;
  }
  EXPECT_EQ(FileText("pc1/answers.csv"), before);
  EXPECT_EQ(KazeData({"merge", "out.csv"}).status, 2) << "no input";
  // The workspace itself holds only folders at this point. The logs inside them must not be found,
  // so the search does not go down into subfolders.
  const CommandRun empty = KazeData({"merge", "out.csv", "."});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find(".: no answers.csv nor logs/ in this folder"), std::string::npos) << empty.err;

  // A row of one trial that differs between two inputs is named; a bad row names its file and line.
  fs::create_directory("pc3");
  workspace.WriteFile(
      "pc3/answers.csv",
      AnswerLogHeader() + Row(kAnnPc2, "ann", 1, 0, 2100) +
          CsvLine({kBobPc1, "rot", "bob", "9",        "1", "1", "true",     "0",     "y", "y", "maybe", "900.000",
                   "0.90",  "1",   "2",   "measured", "9", "",  "standard", "false", "",  "",  "same",  ""}));
  const CommandRun differing = KazeData({"merge", "out.csv", "pc2", "pc3"});
  EXPECT_NE(differing.out.find("Check: rows of one trial (session_started, subject, slide_base, trial) differ between "
                               "pc2/answers.csv and pc3/answers.csv; the first is kept"),
            std::string::npos)
      << differing.out;
  const CommandRun bad = KazeData({"analyse", "pc2", "pc3"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("pc3/answers.csv:3: is_correct is \"maybe\""), std::string::npos) << bad.err;
}

// What an analysis prints, or its error.
std::string Printed(const Expected<Analysis, Error>& analysis, bool with_pooled) {
  // An error becomes text too, so two analyses can be compared as strings whether they succeed or
  // fail. The prefix "error" is what the random test below counts as a failure.
  if (!analysis) return "error " + analysis.error().Message();
  return FormatAnalysisTable(*analysis, with_pooled) + FormatAnalysisCsv(*analysis, with_pooled);
}

// Random logs of a few stations: sessions whose start times tie, run across
// offsets or do not parse, withdrawn sessions, practice, help and ESC rows,
// trials found again in another input (some changed), and now and then a bad
// value. The one-pass analysis must print what pooling the rows and analysing
// them prints, byte for byte, or fail with the same error.
TEST(Pooling, TheOnePassAnalysisPrintsWhatThePooledRowsGive) {
  testing::TempWorkspace workspace;
  // A fixed seed makes a failing round repeatable. The remainder is used in `pick` because the
  // standard fixes the engine's sequence but not what the library's distributions make of it; `n`
  // must be above 0, and the result runs from 0 to n - 1.
  std::mt19937 random(18);
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // The first, second and sixth texts are one instant, 10:00 UTC, written with three offsets, so
  // ties have to be broken alike by both ways of analysing. Two texts do not parse and still need
  // a place in the order.
  const std::vector<std::string> starts = {"2024-05-01T10:00:00+00:00",
                                           "2024-05-01T12:00:00+02:00",
                                           "2024-05-01T09:00:00+00:00",
                                           "2024-05-02T08:30:00-01:00",
                                           "not a time",
                                           "2024-05-01T11:00:00+01:00",
                                           "another text"};
  const std::vector<std::string> subjects = {"ann", "bob", "carl", "dora", "ann "};
  const char* bad_values[] = {"yes", "-5", "25", "x"};
  std::size_t failures = 0, runs = 0;
  // The round number also sets the stretch size, from 97 bytes in round 0 to 97 + 31 * 59 = 1926
  // in the last, so the cuts fall at other places in each round.
  for (int round = 0; round < 60; ++round) {
    const bool with_bad = round % 3 == 2;
    const int input_count = 1 + pick(3);
    // Every log begins with its header, so an input that happens to draw no rows is still a valid,
    // empty log.
    std::vector<std::string> logs(static_cast<std::size_t>(input_count), AnswerLogHeader());
    std::vector<std::string> rows;
    for (int session = 0; session < 8; ++session) {
      // Start and subject are drawn independently and may come up again in a later session of the
      // round. Its trial numbers then repeat with other contents, which gives rows that share a
      // key but differ.
      const std::string& started = starts[static_cast<std::size_t>(pick(static_cast<int>(starts.size())))];
      const std::string& subject = subjects[static_cast<std::size_t>(pick(static_cast<int>(subjects.size())))];
      const int trials = 1 + pick(12);
      const bool withdrawn = pick(6) == 0;
      for (int trial = 1; trial <= trials; ++trial) {
        const bool same = pick(4) != 0;
        const int angle = 20 * pick(10);
        std::string key = pick(10) == 0 ? "ESC" : (pick(2) ? "y" : "n");
        if (withdrawn && trial == trials) key = "q";
        std::vector<std::string> f = {started,
                                      "rot",
                                      subject,
                                      std::to_string(trial),
                                      "1",
                                      "2",
                                      same ? "true" : "false",
                                      same ? std::to_string(angle) : "",
                                      "y",
                                      key,
                                      pick(4) ? "true" : "false",
                                      std::to_string(300 + pick(3000)) + "." + std::to_string(pick(1000)),
                                      "1.00",
                                      "1",
                                      "2",
                                      pick(8) == 0 ? "practice" : "measured",
                                      std::to_string(pick(5) == 0 ? trial + 100 : trial),
                                      "",
                                      "standard",
                                      pick(9) == 0 ? "true" : "false",
                                      "",
                                      "",
                                      same ? "same" : "different",
                                      key};
        // The indices are positions in the list above: same_object, angle, is_correct, the
        // reaction time and the true/false field after "standard". Index 18 is left alone, because
        // the changed copies below search for ",standard,".
        if (with_bad && pick(25) == 0)
          f[std::vector<std::size_t>{6, 7, 10, 11, 19}[static_cast<std::size_t>(pick(5))]] = bad_values[pick(4)];
        rows.push_back(CsvLine(f));
      }
    }
    for (const std::string& row : rows) {
      logs[static_cast<std::size_t>(pick(input_count))] += row;
      // The second draw may pick the same input, so repeats occur within one file as well as
      // between files.
      if (pick(5) == 0) logs[static_cast<std::size_t>(pick(input_count))] += row;  // found again
      if (pick(30) == 0) {  // found again, differing in one field
        std::string differing = row;
        differing.replace(differing.find(",standard,"), 10, ",standard1,");
        logs[static_cast<std::size_t>(pick(input_count))] += differing;
      }
    }
    std::vector<std::string> names;
    for (int i = 0; i < input_count; ++i) {
      names.push_back("log" + std::to_string(i) + ".csv");
      workspace.WriteFile(names.back(), logs[static_cast<std::size_t>(i)]);
    }
    const auto inputs = ResolveInputs(names);
    ASSERT_TRUE(inputs);
    // No filter, a subject who may be present, and one whom no row names. The pooled part is
    // printed only without a filter, hence `!only` below.
    for (const std::optional<std::string>& only :
         {std::optional<std::string>(), std::optional<std::string>("bob"), std::optional<std::string>("nobody")}) {
      AnalysisSettings settings;
      settings.only_subject = only;
      // Stretches of a few rows: sessions, runs of rows and repeats across the cuts.
      settings.stretch_bytes = 97 + 31 * static_cast<std::size_t>(round);
      // Odd rounds use other exclusion rules. Bad values come in rounds 2, 5, 8 and so on, both
      // odd and even, so they meet both sets of rules.
      if (round % 2 == 1) {
        settings.rules.min_rt_ms = 400;
        settings.rules.sd = 1.5;
      }
      auto pooled = PoolLogs(*inputs);
      ASSERT_TRUE(pooled) << pooled.error().Message();
      // Holds `pooled` by reference, so the pool must outlive every use of `settings`, including
      // the call to AnalyseLogs below.
      settings.place = [&pooled](const CsvRecord& row) { return pooled->Place(row); };
      const std::string expected = Printed(Analyse(pooled->rows, settings), !only);
      const auto streamed = AnalyseLogs(*inputs, settings);
      // A bad value must not fail here: its error sits in `streamed->analysis` and is compared as
      // text with the expected one.
      ASSERT_TRUE(streamed) << streamed.error().Message();
      EXPECT_EQ(Printed(streamed->analysis, !only), expected) << "round " << round;
      EXPECT_EQ(streamed->report.distinct_rows, pooled->rows.size());
      EXPECT_EQ(streamed->report.duplicate_rows, pooled->duplicate_rows);
      EXPECT_EQ(streamed->report.checks, pooled->checks);
      failures += expected.starts_with("error") ? 1 : 0;
      ++runs;
    }
  }
  // These bounds guard the test itself. Bad values are possible in 20 of the 60 rounds, three runs
  // each, so they can fail at most 60 of the 180 runs; too few failures would leave the error path
  // untried, too many the ordinary one.
  EXPECT_GT(failures, 10u) << "bad rows were met";
  EXPECT_LT(failures, runs / 2) << "most runs analysed";
}

TEST(Pooling, IsoInstantsAcrossOffsets) {
  struct Case {
    const char* text;
    // Seconds since 1970 in UTC, or nothing for a text that is refused. An offset is subtracted:
    // 23:59:59-00:30 on February 29 is 00:29:59 UTC on March 1. A day the year lacks, a space for
    // the T and an offset without its colon are all refused.
    std::optional<std::int64_t> instant;
  } const cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1970-01-01T01:00:00+01:00", 0},
      {"2024-05-01T14:03:07+02:00", 1714564987},
      {"2024-05-01T12:03:07Z", 1714564987},
      {"2024-02-29T23:59:59-00:30", 1709252999},
      {"2023-02-29T10:00:00Z", std::nullopt},
      {"2024-05-01 14:03:07+02:00", std::nullopt},
      {"2024-05-01T14:03:07+0200", std::nullopt},
      {"t", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(IsoInstant(c.text), c.instant) << c.text;
}

}  // namespace
}  // namespace kaze::labdata
