// The BIDS export's own rules on hand-written logs: labels from typed names,
// one run per session, the session record in each run's sidecar.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "labdata/AnswerRows.h"
#include "labdata/BidsExport.h"
#include "labdata/BidsValidator.h"
#include "labdata/LabDataCommand.h"
#include "platform/Csv.h"
#include "protocol/AnswerLog.h"
#include "protocol/SessionLog.h"
#include "support/TempWorkspace.h"

namespace kaze::labdata {
namespace {

namespace fs = std::filesystem;
using testing::FileText;

std::string Row(const std::string& started, const std::string& subject, int trial) {
  testing::LoggedAnswer answer;
  answer.started = started, answer.subject = subject, answer.trial = trial;
  answer.rt_ms = "1234.500", answer.stored_time = "1.23", answer.order_seed = "77", answer.key_map = "swapped";
  return testing::AnswerRowOf(answer);
}

// Runs the command inside the test process. The argument pointers borrow from the strings in
// `arguments`, which outlive the call. Both output strings are optional and are overwritten, not
// appended to, so a test can pass the same `err` to run after run and see only the latest text.
int Export(const std::vector<std::string>& arguments, std::string* err = nullptr, std::string* printed = nullptr) {
  std::vector<const char*> argv{"kaze-data", "export-bids"};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  std::ostringstream out, errors;
  const int status = RunLabData(static_cast<int>(argv.size()), argv.data(), out, errors);
  if (err) *err = errors.str();
  if (printed) *printed = out.str();
  return status;
}

// The start and end rows of a session of base "rot" with the subject's answers to the questions.
std::string SessionRows(const std::string& started, const std::string& subject, SubjectDetails details) {
  // One SessionRow serves for both events, so the start and end rows agree on start time, base and
  // subject. The start row has to be turned into text before `end` is set, or both rows would come
  // out as end rows.
  SessionRow row;
  row.session_started = started;
  row.slide_base = "rot";
  row.subject = subject;
  row.station = "pc-a";
  row.details = std::move(details);
  std::string rows = SessionLogRow(row);
  row.end = true;
  return rows + SessionLogRow(row);
}

// The files of the data set whose text holds `text`.
std::vector<std::string> FilesHolding(const fs::path& set, const std::string& text) {
  // Looks into the contents only, not the file names. Directory iteration has no fixed order, so
  // the result suits a comparison with an empty list; a list of several files would have to be
  // sorted first.
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(set))
    if (entry.is_regular_file() && FileText(entry.path()).find(text) != std::string::npos)
      found.push_back(fs::relative(entry.path(), set).string());
  return found;
}

// Ann Lee has two start times and so gets run-1 and run-2, while b.o.b. has one and gets a name
// without a run. Rows are grouped by start time: run 1 holds two trials, run 2 holds one.
TEST(BidsExport, RunsPerSessionAndTheSessionRecordInTheSidecar) {
  testing::TempWorkspace workspace;
  workspace.WriteFile("answers.csv", AnswerLogHeader() + Row("2024-05-01T10:00:00+02:00", "Ann Lee", 1) +
                                         Row("2024-05-01T10:00:00+02:00", "Ann Lee", 2) +
                                         Row("2024-05-02T10:00:00+02:00", "Ann Lee", 1) +
                                         Row("2024-05-01T11:00:00+02:00", "b.o.b.", 1));
  // Only the session of 2 May is recorded here. That gives run 2 a record in its sidecar and
  // leaves run 1 without one, so both branches are seen in one export.
  workspace.WriteFile("sessions.csv",
                      "session_started,event,slide_base,slide_base_sha256,subject,station,presentation,refresh_hz,"
                      "order_seed,outcome,trials\r\n"
                      "2024-05-02T10:00:00+02:00,start,rot,abc,Ann Lee,pc-a,gpu,59.94,77,,\r\n"
                      "2024-05-02T10:00:00+02:00,end,rot,abc,Ann Lee,pc-a,gpu,59.94,77,completed,1\r\n");
  std::string err;
  ASSERT_EQ(Export({"--keep-names", "out"}, &err), 0) << err;
  // The label drops the space and the dots, but the name column keeps the name as typed. The
  // session log above has no columns for the questions, hence n/a for age, sex and handedness.
  EXPECT_EQ(FileText("out/participants.tsv"),
            "participant_id\tname\tage\tsex\thandedness\nsub-AnnLee\tAnn "
            "Lee\tn/a\tn/a\tn/a\nsub-bob\tb.o.b.\tn/a\tn/a\tn/a\n");
  const std::string run1 = FileText("out/sub-AnnLee/beh/sub-AnnLee_task-mentalrotation_run-1_beh.tsv");
  // Three line ends are the header and the two trials of 1 May; a fourth would mean that the trial
  // of 2 May had slipped into this run.
  EXPECT_EQ(std::count(run1.begin(), run1.end(), '\n'), 3);
  // The log's 1234.500 ms become 1.234500 s: divided by 1000 and written with six decimals, so no
  // digit of the logged time is lost. The empty fields of the row come out as n/a.
  EXPECT_NE(run1.find("\t1.234500\tmeasured\t77\tswapped\tfalse\tn/a\tn/a\n"), std::string::npos) << run1;
  EXPECT_TRUE(fs::exists("out/sub-bob/beh/sub-bob_task-mentalrotation_beh.tsv")) << "one session: no run entity";

  const auto second =
      nlohmann::json::parse(FileText("out/sub-AnnLee/beh/sub-AnnLee_task-mentalrotation_run-2_beh.json"));
  EXPECT_EQ(second["TaskName"], "mentalrotation");
  EXPECT_EQ(second["Station"], "pc-a");
  EXPECT_EQ(second["Presentation"], "gpu");
  // The rate is compared as text: the sidecar carries the session log's field as a JSON string,
  // not as a number.
  EXPECT_EQ(second["RefreshRateHz"], "59.94");
  EXPECT_EQ(second["SessionRecord"]["end"]["outcome"], "completed");
  const auto first =
      nlohmann::json::parse(FileText("out/sub-AnnLee/beh/sub-AnnLee_task-mentalrotation_run-1_beh.json"));
  EXPECT_FALSE(first.contains("SessionRecord")) << "no record of that session";

  // The column descriptions are in one file at the root of the data set, apart from the sidecars
  // of the runs. A column added to the table needs its description there and its name in the list
  // below.
  const auto columns = nlohmann::json::parse(FileText("out/task-mentalrotation_beh.json"));
  EXPECT_EQ(columns["response_time"]["Units"], "s");
  for (const char* column :
       {"trial", "slide", "image1", "image2", "same_object", "angle_deg", "object1", "object2", "kind", "correct_key",
        "response", "correct", "phase", "order_seed", "key_map", "help_shown", "key_pressed", "stim_file"})
    EXPECT_TRUE(columns[column].contains("Description")) << column;
  EXPECT_EQ(columns["kind"]["Levels"].size(), 3u);
  const std::string tsv = FileText("out/sub-AnnLee/beh/sub-AnnLee_task-mentalrotation_run-1_beh.tsv");
  EXPECT_TRUE(
      tsv.starts_with("trial\tslide\timage1\timage2\tsame_object\tangle_deg\tobject1\tobject2\tkind\tcorrect_key\t"))
      << tsv;
  // Read in column order: images 1 and 2, same object true, 20 degrees, no object names in the
  // log, kind same, correct key y. The leading tab keeps a longer number from matching at its end.
  EXPECT_NE(tsv.find("\t1\t2\ttrue\t20\tn/a\tn/a\tsame\ty\t"), std::string::npos) << tsv;
  const auto description = nlohmann::json::parse(FileText("out/dataset_description.json"));
  EXPECT_EQ(description["GeneratedBy"][0]["Name"], "kaze-data");
  EXPECT_NE(err.find("Cannot read images/IMA.1"), std::string::npos) << "no pictures here: stim_file is n/a";

  // Never into a folder that holds something.
  EXPECT_EQ(Export({"--keep-names", "out"}, &err), 1);
  // The first export filled out/, so the same command now fails with status 1 instead of mixing
  // two exports in one folder.
  EXPECT_NE(err.find("out: exists and is not an empty folder"), std::string::npos) << err;
}

TEST(BidsExport, LabelsOfTypedNames) {
  // Everything but ASCII letters and digits is dropped, and the case is kept. The ë of the next
  // name is not replaced by a plain e: it is gone, which leaves "zo".
  EXPECT_EQ(BidsLabel("Ann Lee-2"), "AnnLee2");
  EXPECT_EQ(BidsLabel("zoë"), "zo");
  // Binds the settings of --keep-names without a chosen label, so the lines below differ only in
  // the names they pass.
  const auto log = [](std::vector<std::string> names) { return BidsLabels(names, {}, /*keep_names=*/true); };
  EXPECT_EQ(log({"ann", "bob"})->at("ann"), "ann");
  EXPECT_EQ(log({"ann-1", "ann 1"}).error().Message(),
            "subjects \"ann-1\" and \"ann 1\" map to one BIDS label (sub-ann1 and sub-ann1); give one a label of its "
            "own with --label \"ann 1=LABEL\"");
  // These labels differ in case alone and still count as one, so the comparison ignores case while
  // the message shows each label as it would be written.
  EXPECT_EQ(log({"Ann", "ann"}).error().Message(),
            "subjects \"Ann\" and \"ann\" map to one BIDS label (sub-Ann and sub-ann); give one a label of its own "
            "with --label \"ann=LABEL\"");
  EXPECT_EQ(log({"--"}).error().Message(), "subject \"--\" has no letter or digit for a BIDS label");
  // Without the names: numbered in order, as wide as the count needs, a chosen label kept.
  std::vector<std::string> many;
  // 120 names need three digits, so the first is 001 and not 01. s7 has the chosen label, yet s119
  // is still 120: the number is the position among the names, and the one s7 would have had is not
  // handed on.
  for (int i = 0; i < 120; ++i) many.push_back("s" + std::to_string(i));
  const auto numbered = BidsLabels(many, {{"s7", "pilot"}}, /*keep_names=*/false);
  ASSERT_TRUE(numbered) << numbered.error().Message();
  EXPECT_EQ(numbered->at("s0"), "001");
  EXPECT_EQ(numbered->at("s119"), "120");
  EXPECT_EQ(numbered->at("s7"), "pilot");
  // Two names would fit in one digit, but the number is still padded to two. "--" is refused only
  // where the label is made from the name.
  EXPECT_EQ(BidsLabels({"--", "x"}, {}, false)->at("--"), "01") << "a name of no letter needs none";

  testing::TempWorkspace workspace;
  // The same collision through the whole command: it has to be found before the output folder is
  // created, which the last line of this test checks.
  workspace.WriteFile("answers.csv", AnswerLogHeader() + Row("t", "ann-1", 1) + Row("t", "ann 1", 2));
  std::string err;
  EXPECT_EQ(Export({"--keep-names", "out"}, &err), 1);
  EXPECT_NE(err.find("\"ann-1\" and \"ann 1\""), std::string::npos) << err;
  EXPECT_FALSE(fs::exists("out"));
}

// A log that holds "a01" beside "A01" (the log is never rewritten): the
// refusal names the option, and a label chosen for one name exports both.
TEST(BidsExport, ALabelChosenForANameThatWouldShareOne) {
  testing::TempWorkspace workspace;
  // "a01" comes first in the log, so the message proposes the option for the later name, "A01".
  // Its two rows against one for a01 let the line counts further down tell the subjects apart.
  workspace.WriteFile("answers.csv", AnswerLogHeader() + Row("2024-05-01T10:00:00+02:00", "a01", 1) +
                                         Row("2024-05-01T11:00:00+02:00", "A01", 1) +
                                         Row("2024-05-01T11:00:00+02:00", "A01", 2));
  std::string err;
  EXPECT_EQ(Export({"--keep-names", "out"}, &err), 1);
  EXPECT_NE(err.find("subjects \"a01\" and \"A01\" map to one BIDS label (sub-a01 and sub-A01); give one a label of "
                     "its own with --label \"A01=LABEL\""),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists("out"));

  // With A01b chosen, the labels differ by more than case and the export goes through. The
  // participants stand in the order in which the log first names them.
  ASSERT_EQ(Export({"--keep-names", "--label", "A01=A01b", "out"}, &err), 0) << err;
  EXPECT_EQ(FileText("out/participants.tsv"),
            "participant_id\tname\tage\tsex\thandedness\nsub-a01\ta01\tn/a\tn/a\tn/a\nsub-A01b\tA01\tn/a\tn/a\tn/a\n");
  const std::string second = FileText("out/sub-A01b/beh/sub-A01b_task-mentalrotation_beh.tsv");
  EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 3) << "the header and A01's two rows";
  const std::string first = FileText("out/sub-a01/beh/sub-a01_task-mentalrotation_beh.tsv");
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 2) << "the header and a01's row";

  // Labels that cannot be taken; nothing is written.
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"--label", "A01"}, "--label A01: not NAME=LABEL"},
      {{"--label", "=x"}, "--label =x: no name before \"=\""},
      {{"--label", "A01=A-1"}, "--label A01=A-1: a BIDS label is letters and digits only"},
      {{"--label", "A01="}, "--label A01=: a BIDS label is letters and digits only"},
      {{"--label", "A01=x", "--label", "A01=y"}, "--label A01=y: \"A01\" is given a label twice"},
  };
  // These choices are wrong in themselves and give status 2, as a mistake on the command line. The
  // refusals after the loop depend on the subjects in the log and give status 1.
  for (const auto& [labels, says] : refused) {
    std::vector<std::string> arguments = labels;
    arguments.push_back("none");
    EXPECT_EQ(Export(arguments, &err), 2) << says;
    EXPECT_NE(err.find(says), std::string::npos) << err;
  }
  // A chosen label that collides, or a name no row has.
  EXPECT_EQ(Export({"--keep-names", "--label", "A01=a01", "none"}, &err), 1);
  EXPECT_NE(err.find("subjects \"a01\" and \"A01\" map to one BIDS label (sub-a01 and sub-a01)"), std::string::npos)
      << err;
  // The first choice is valid and the second names nobody, so one unknown name is enough to stop
  // the export. A mistyped name would otherwise go unnoticed.
  EXPECT_EQ(Export({"--label", "A01=A01b", "--label", "B01=x", "none"}, &err), 1);
  EXPECT_NE(err.find("--label B01=x: no subject \"B01\" in the logs"), std::string::npos) << err;
  // A name with "=" in it: the last "=" splits.
  EXPECT_EQ(ParseLabelChoices({"x=y=z1"})->at("x=y"), "z1");
  EXPECT_FALSE(fs::exists("none"));
}

// One subject withdrew (q), and every name is one a reader could recognise:
// by default the data set has neither the withdrawn session nor any typed
// name, its participants are numbered with their answers to the questions,
// and the standard validator accepts it; asked, both are kept.
TEST(BidsExport, WithdrawnSessionsAndTypedNamesStayOutUnlessAsked) {
  testing::TempWorkspace workspace;
  // Carla's session lies between the other two, so leaving it out shows whether the numbering
  // closes the gap.
  const std::string annelies = "2024-05-01T10:00:00+02:00", carla = "2024-05-01T11:00:00+02:00",
                    bertrand = "2024-05-01T12:00:00+02:00";
  // Turns Carla's second answer into a q. The text replaced is 10 characters long, and the row
  // must hold it: if the key or correctness fields of the row change, find returns npos and
  // replace throws.
  std::string withdrawal = Row(carla, "Carla Q", 2);
  withdrawal.replace(withdrawal.find(",y,y,true,"), 10, ",y,q,false,");
  workspace.WriteFile("answers.csv", AnswerLogHeader() + Row(annelies, "Annelies", 1) + Row(annelies, "Annelies", 2) +
                                         Row(carla, "Carla Q", 1) + withdrawal + Row(bertrand, "Bertrand", 1));
  workspace.WriteFile("sessions.csv", SessionLogHeader() +
                                          SessionRows(annelies, "Annelies", {"34", "female", "right"}) +
                                          SessionRows(carla, "Carla Q", {"51", "male", "left"}) +
                                          SessionRows(bertrand, "Bertrand", {"", "", ""}));
  std::string err, out;
  ASSERT_EQ(Export({"bids"}, &err, &out), 0) << err;
  EXPECT_NE(out.find("1 sessions ended with q (subject withdrew) left out; --keep-withdrawn keeps them\n"),
            std::string::npos)
      << out;
  // Bertrand is third in the log but becomes sub-02, because numbers are given after the withdrawn
  // session is removed. Without --keep-names the name column itself is missing, and his empty
  // answers become n/a.
  EXPECT_EQ(FileText("bids/participants.tsv"),
            "participant_id\tage\tsex\thandedness\nsub-01\t34\tfemale\tright\nsub-02\tn/a\tn/a\tn/a\n");
  EXPECT_TRUE(fs::exists("bids/sub-02/beh/sub-02_task-mentalrotation_beh.tsv")) << "Bertrand, second of those kept";
  EXPECT_FALSE(fs::exists("bids/sub-03"));
  for (const std::string name : {"Annelies", "Bertrand", "Carla"})
    EXPECT_EQ(FilesHolding("bids", name), std::vector<std::string>{}) << name;
  // 51 is Carla's age. The search takes the two digits wherever they stand, so no value of the
  // kept sessions may contain them if this test is to go on meaning anything.
  EXPECT_EQ(FilesHolding("bids", "51"), std::vector<std::string>{}) << "nothing of the withdrawn session";
  // The scratch folder is the workspace, not bids/, so that the validator's error file does not
  // land in the data set it is judging.
  const auto verdict = testing::ValidateBids(workspace.Path() / "bids", workspace.Path());
  // Without a verdict ValidateBids returns an empty value, which contains nothing; stopping here
  // keeps the next line from reading issues that do not exist.
  ASSERT_TRUE(verdict.contains("issues"));
  EXPECT_TRUE(verdict["issues"]["errors"].empty()) << verdict["issues"]["errors"].dump(2);

  // Both options together bring back what the first export left out: the name column, labels made
  // from the names, and Carla in her place between the others.
  ASSERT_EQ(Export({"--keep-names", "--keep-withdrawn", "kept"}, &err, &out), 0) << err;
  EXPECT_EQ(out.find("left out"), std::string::npos) << out;
  EXPECT_EQ(FileText("kept/participants.tsv"),
            "participant_id\tname\tage\tsex\thandedness\nsub-Annelies\tAnnelies\t34\tfemale\tright\n"
            "sub-CarlaQ\tCarla Q\t51\tmale\tleft\nsub-Bertrand\tBertrand\tn/a\tn/a\tn/a\n");
  const std::string withdrawn = FileText("kept/sub-CarlaQ/beh/sub-CarlaQ_task-mentalrotation_beh.tsv");
  // Correct key y, response q, correct false: the withdrawal stays visible as the response of that
  // trial.
  EXPECT_NE(withdrawn.find("\ty\tq\tfalse\t"), std::string::npos) << withdrawn;
}

}  // namespace
}  // namespace kaze::labdata
