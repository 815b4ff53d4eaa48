// The walkthrough of docs/guide.md, run headless from the shipped files: the object
// base and the 80 image descriptions loaded, a random slide base generated and
// loaded, two subjects tested, every report written, then the analysis. Every
// file the run writes is checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include "platform/NumberFormat.h"

#include "labdata/BidsValidator.h"
#include "labdata/LabDataCommand.h"
#include "protocol/AnswerLog.h"
#include "protocol/ImageManifest.h"
#include "slides/SlideBase.h"
#include "slides/SlideFile.h"
#include "support/ProgramRun.h"
#include "support/RunLogs.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

namespace fs = std::filesystem;
using testing::FileText;
using testing::RunHeadless;
using testing::TempWorkspace;

// Classes 0 to 9 stand for 0 to 180 degrees in steps of 20.
constexpr int kClasses = 10;

// Same-object slides are answered correctly by ann in 0.50 s + 0.10 s per class
// and by bob in 1.00 s + 0.05 s per class, except class 9, which bob gets wrong.
// Different-object slides: both answer correctly in 0.40 s.
struct Subject {
  // Describes a scripted subject. Times are in seconds, and the same record drives both the keys
  // typed and the results expected in every report.
  const char* name;
  double base, per_class;
  int wrong_class;  // -1: none
};
const Subject kAnn{"ann", 0.50, 0.10, -1};
const Subject kBob{"bob", 1.00, 0.05, 9};

// Ten consecutive images show one object. Subtracting 1 first keeps image 10 in group 0 with
// images 1 to 9; image 11 starts group 1 and image 80 is in group 7.
int GroupOf(int image) { return (image - 1) / 10; }
bool SameObject(const Slide& slide) { return GroupOf(slide.Image1) == GroupOf(slide.Image2); }
// The distance between the two images' places within their own groups, so it also works for pairs
// of different objects. Images 3 and 17 are places 3 and 7, which gives class 4, or 80 degrees.
int ClassOf(const Slide& slide) {
  return std::abs((slide.Image1 - 10 * GroupOf(slide.Image1)) - (slide.Image2 - 10 * GroupOf(slide.Image2)));
}
// To the hundredth, as the slide base file keeps it.
double TimeOf(const Subject& s, const Slide& slide) {
  const double seconds = SameObject(slide) ? s.base + s.per_class * ClassOf(slide) : 0.40;
  // Sums such as 1.00 + 0.05 x 3 are not exact in binary. Rounding here lets the saved times be
  // compared to within 1e-9 later on.
  return std::round(seconds * 100) / 100;
}
// ClassOf is never negative, so a wrong_class of -1 matches no slide.
bool Wrong(const Subject& s, const Slide& slide) { return SameObject(slide) && ClassOf(slide) == s.wrong_class; }
// The key the subject presses: the slide's correct one, or the other of y and n where the subject
// is meant to err.
char KeyOf(const Subject& s, const Slide& slide) {
  const char correct = slide.Correct;
  return Wrong(s, slide) ? (correct == 'y' ? 'n' : 'y') : correct;
}
std::string Hundredths(double seconds) {
  char text[8];
  // Four digits without a point, so 0.80 s becomes 0080. Adding 0.5 before the cast matters: 1.15
  // x 100 falls just short of 115 in floating point and would otherwise be cut to 114.
  std::snprintf(text, sizeof text, "%04d", static_cast<int>(seconds * 100 + 0.5));
  return text;
}
std::string TwoDecimals(double value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Builds the keystrokes of one sitting: menu choice, name, then a wait and a key for each slide.
// The waits produce the response times checked later, and the keys are laid out in list order, so
// the session has to show the slides in that order.
std::string Session(const Subject& s, const SlideList& slides) {
  std::string keys = std::string("3") + s.name + "<Enter>";
  for (const auto& slide : slides) keys += "<wait " + TwoDecimals(TimeOf(s, *slide)) + ">" + KeyOf(s, *slide);
  return keys +
         "XKELP<Enter>"
         "y"
         "x"
         "y";  // the examiner, save, the summary, save 1guy
}

TEST(Walkthrough, FromTheShippedFilesToTheAnalysis) {
  TempWorkspace workspace;
  // The run works on copies, because it writes into its workspace and the shipped files must stay
  // as they are.
  for (const char* file : {"DEFLT.STR", "MROT.STR", "MROT.IDF", "MROT.MIR"}) {
    fs::copy_file(fs::path(KAZE_SOURCE_DIR) / "workspace" / file, workspace.Path() / file);
  }
  // The set-up: the object base, the 80 images, a random slide base.
  const auto setup = RunHeadless(workspace.Path(),
                                 "x"
                                 "13MROT<Enter>0"
                                 "22MROT<Enter>0"
                                 "5rot<Enter>1<Enter>"
                                 "0<Space>");
  // Everything after this reads what the set-up wrote, so the test stops here if it failed.
  ASSERT_EQ(setup.exit_code, 0) << setup.err;
  for (int n = 1; n <= 80; ++n) {
    ASSERT_EQ(fs::file_size(workspace.Path() / "images" / ("IMA." + std::to_string(n))), 43666u) << n;
  }
  EXPECT_FALSE(fs::exists(workspace.Path() / "images" / "IMA.81"));
  // Every image of the description run has its manifest row: the object and view of its line.
  const auto manifest = ParseImageManifest(FileText(workspace.Path() / "images" / "images.csv"));
  ASSERT_TRUE(manifest) << manifest.error().Message();
  ASSERT_EQ(manifest->rows.size(), 80u);
  for (int n = 1; n <= 80; ++n) {
    const ImageManifestRow& row = manifest->rows.at(static_cast<std::int16_t>(n));
    EXPECT_EQ(row.object, "ob" + std::to_string(101 + GroupOf(n))) << n;
    // The second angle starts again with each object: image 1 has -5, image 10 has 175 and image
    // 11 has -5 again. Two places in a group are thus 20 degrees apart per step, which is what
    // ClassOf relies on.
    EXPECT_EQ(row.angles, (Angles{-30, static_cast<std::int16_t>(-5 + 20 * ((n - 1) % 10)), 0})) << n;
    EXPECT_EQ(row.source, "MROT.IDF line " + std::to_string(n + 4)) << n;
  }
  auto generated = ParseSlideFile(FileText(workspace.Path() / "rot.SLD"));
  ASSERT_TRUE(generated) << generated.error().Message();
  // A reference into generated, which has to live as long as the slides are used. This is the base
  // before any answers, and the later checks derive their expectations from it.
  const SlideList& slides = *generated;
  int same = 0;
  for (const auto& slide : slides) same += SameObject(*slide);
  EXPECT_EQ(same, 30);

  // The generated base's picture measures are the table of the lab's data tools page, flags and all.
  {
    // argv holds a pointer into this string, so the string must outlive the call.
    const std::string dir = workspace.Path().string();
    std::vector<const char*> argv{"kaze-data", "-C", dir.c_str(), "slide-stats", "--base", "rot"};
    std::ostringstream out, err;
    const int status = labdata::RunLabData(static_cast<int>(argv.size()), argv.data(), out, err);
    // RunLabData runs inside the test process, so a change of working directory would stay in
    // force after it returns. The directory is set again after each such call.
    fs::current_path(workspace.Path());
    // The generated base has fewer than 5 slides of a kind at every angle: too few to judge.
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(err.str(), "");
    std::istringstream page(FileText(fs::path(KAZE_SOURCE_DIR) / "docs/lab-data.md"));
    std::string line, table;
    bool in_table = false;
    // Copies the table from its heading line up to the closing fence. The fence is tested before
    // the line is added, so it stays out, and getline drops the line ends, so they are put back.
    while (std::getline(page, line)) {
      if (line.starts_with("angle  kind")) in_table = true;
      if (in_table && line.starts_with("```")) break;
      if (in_table) table += line + "\n";
    }
    // An empty string is found in any text, so without this check a table missing from the page
    // would let the comparison below pass.
    ASSERT_FALSE(table.empty()) << "no slide-stats table in docs/lab-data.md";
    EXPECT_NE(out.str().find(table), std::string::npos) << "docs/lab-data.md:\n"
                                                        << table << "kaze-data:\n"
                                                        << out.str();
  }

  // Two subjects, then every report.
  const auto test = RunHeadless(workspace.Path(),
                                "x"
                                "13MROT<Enter>0"
                                "26ROT<Enter>0" +
                                    Session(kAnn, slides) + Session(kBob, slides) +
                                    "7all<Enter>"
                                    "28rep<Enter>0"
                                    "0<Space>");
  ASSERT_EQ(test.exit_code, 0) << test.err;

  // Each answer names the slide's objects and kind, and the angle of same and
  // mirror slides alike (the generator pairs each figure with its mirror only).
  const auto answers = ParseAnswerLog(testing::RunLogText(workspace.Path()));
  ASSERT_TRUE(answers) << answers.error().Message();
  // One row per subject and slide, with nothing logged twice or lost.
  ASSERT_EQ(answers->rows.size(), 2 * slides.size());
  int mirrors = 0;
  for (const CsvRecord& row : answers->rows) {
    // The log numbers slides from 1 and the list from 0. at() throws on a number outside the list
    // instead of reading past it.
    const Slide& slide = *slides.at(std::stoul(row.fields[AnswerLogColumn("slide")]) - 1);
    const bool same = SameObject(slide);
    mirrors += same ? 0 : 1;
    EXPECT_EQ(row.fields[AnswerLogColumn("kind")], same ? "same" : "mirror") << row.line;
    EXPECT_EQ(row.fields[AnswerLogColumn("object1")], "ob" + std::to_string(101 + GroupOf(slide.Image1))) << row.line;
    EXPECT_EQ(row.fields[AnswerLogColumn("object2")], "ob" + std::to_string(101 + GroupOf(slide.Image2))) << row.line;
    EXPECT_EQ(row.fields[AnswerLogColumn("angle_deg")], std::to_string(20 * ClassOf(slide))) << row.line;
    EXPECT_EQ(row.fields[AnswerLogColumn("same_object")], same ? "true" : "false") << row.line;
  }
  // Without a mirror slide in the base, the checks of that kind above would have passed without
  // testing anything.
  EXPECT_GT(mirrors, 0);

  // The same file is read again: the sessions added their answers to the slide base, which must
  // otherwise have kept its number of slides and their order.
  const auto saved = ParseSlideFile(FileText(workspace.Path() / "rot.SLD"));
  ASSERT_TRUE(saved) << saved.error().Message();
  ASSERT_EQ(saved->size(), slides.size());
  for (std::size_t i = 0; i < slides.size(); ++i) {
    const auto& answers = (*saved)[i]->Answers;
    ASSERT_EQ(answers.size(), 2u) << i;
    for (std::size_t j = 0; j < 2; ++j) {
      const Subject& s = j == 0 ? kAnn : kBob;
      // Names are stored padded with blanks to five characters. Adding two blanks is right only
      // for names of three letters.
      EXPECT_EQ(answers[j].Name.str(), std::string(s.name) + "  ");
      EXPECT_EQ(answers[j].Answer, KeyOf(s, *slides[i])) << i;
      EXPECT_NEAR(answers[j].Time, TimeOf(s, *slides[i]), 1e-9) << i;
    }
  }

  std::string one_guy = "Name";
  for (int k = 0; k < kClasses; ++k) one_guy += "\t" + std::to_string(20 * k);
  one_guy += "\r\n";
  // Every slide of a class gets the same time from a subject, so the class mean is simply that
  // time. A class without a correct answer is written as 0.00, as for bob at 180 degrees.
  for (const Subject& s : {kAnn, kBob}) {
    one_guy += std::string(s.name) + "  ";
    for (int k = 0; k < kClasses; ++k)
      one_guy += "\t" + (k == s.wrong_class ? "0.00" : TwoDecimals(s.base + s.per_class * k));
    one_guy += "\r\n";
  }
  EXPECT_EQ(FileText(workspace.Path() / "1guy.1gr"), one_guy);

  std::string all_guys;
  for (int j = 0; j < 2; ++j) {
    const Subject& s = j == 0 ? kAnn : kBob;
    all_guys += "0" + std::to_string(j + 1);
    // The subject's number takes the first field, so the first line has room for 18 times and the
    // following ones, counted from 0, for 19. With 30 same-object slides a subject fills one line
    // of 18 and a second of 12.
    int field = 1;
    for (int k = 0; k < kClasses; ++k) {
      for (const auto& slide : slides) {
        // Times go by class first and by position in the base within a class; different-object
        // slides are left out.
        if (!SameObject(*slide) || ClassOf(*slide) != k) continue;
        // A wrong answer leaves four blanks, the width of a time, so that the later columns stay
        // in place.
        all_guys += Wrong(s, *slide) ? "    " : Hundredths(TimeOf(s, *slide));
        if (++field == 19) {
          all_guys += "\r\n";
          field = 0;
        }
      }
    }
    all_guys += "\r\n";
  }
  EXPECT_EQ(FileText(workspace.Path() / "all.agr"), all_guys);

  std::string report = "Subjects:\tann  \tbob  \tTotals\tMean time\tCorrect time\r\n";
  for (std::size_t i = 0; i < slides.size(); ++i) {
    const Slide& slide = *slides[i];
    report += "Slide#" + FormatInteger(static_cast<std::int64_t>(i + 1), 2);
    double all = 0, right = 0;
    int c = 0;
    for (const Subject& s : {kAnn, kBob}) {
      const double t = TimeOf(s, slide);
      report += std::string("\t") + (Wrong(s, slide) ? "I(" : "C(") + TwoDecimals(t) + "s)";
      all += t;
      // The comma joins both updates under the one condition, so time and count of the correct
      // answers stay in step.
      if (!Wrong(s, slide)) right += t, ++c;
    }
    // The mean time covers both answers and the correct time only the right ones. At class 9 ann
    // takes 1.40 s and bob errs at 1.45 s: the first is half of 2.85, the second 1.40. The divisor
    // 1 for no correct answer avoids a division by zero.
    report += "\tC= " + std::to_string(c) + ",I= " + std::to_string(2 - c) + "\t" + TwoDecimals(all / 2) + "\t" +
              TwoDecimals(right / (c == 0 ? 1 : c)) + "\r\n";
  }
  EXPECT_EQ(FileText(workspace.Path() / "rep.REP"), report);
  const std::string log = testing::RunLogText(workspace.Path());
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(1 + 2 * slides.size()));

  // The analysis: ann's line is 500 ms + 5 ms per degree, and the plot is drawn.
  const std::string dir = workspace.Path().string();
  std::vector<const char*> argv{"kaze-data", "-C", dir.c_str(), "analyse", "--plot", "rt.png", "--out", "fig.csv"};
  std::ostringstream out, err;
  const int status = labdata::RunLabData(static_cast<int>(argv.size()), argv.data(), out, err);
  fs::current_path(workspace.Path());
  ASSERT_EQ(status, 0) << err.str();
  EXPECT_GT(fs::file_size(workspace.Path() / "rt.png"), 1000u);
  const std::string figures = FileText(workspace.Path() / "fig.csv");
  EXPECT_NE(figures.find("ann"), std::string::npos);
  std::istringstream rows(figures);
  std::string row;
  bool found_ann_line = false;
  int mirror_rows = 0;
  while (std::getline(rows, row)) {
    // The prefix is 11 characters long, so the substring is the third field taken from the row
    // itself. The inner test therefore only asks whether the fourth field is 0; such rows are not
    // checked for times, and the others must show 400.000 twice.
    if (row.starts_with("mirror,ann,")) {  // the mirror slides by angle: ann answered each in 0.40 s
      ++mirror_rows;
      if (!row.starts_with("mirror,ann," + row.substr(11, row.find(',', 11) - 11) + ",0,")) {
        EXPECT_NE(row.find(",400.000,400.000,"), std::string::npos) << row;
      }
    }
    // Of ann's rows, only those that have a field of exactly 0 are examined. The expected values
    // follow from her times: 0.50 s at class 0 is 500 ms, and 0.10 s per class of 20 degrees is 5
    // ms per degree.
    if (!row.starts_with("subject,ann,") || row.find(",0,") == std::string::npos) continue;
    found_ann_line = true;
    EXPECT_NE(row.find(",500.0"), std::string::npos) << row;  // the intercept
    EXPECT_NE(row.find(",5.0"), std::string::npos) << row;    // the slope
  }
  // Guards against a loop that matched no row and so checked nothing.
  EXPECT_TRUE(found_ann_line) << figures;
  EXPECT_EQ(mirror_rows, 10) << figures;

  // The BIDS export of both subjects, accepted by the standard validator.
  std::vector<const char*> bids{"kaze-data", "-C", dir.c_str(), "export-bids", "bids"};
  std::ostringstream bids_out, bids_err;
  const int exported = labdata::RunLabData(static_cast<int>(bids.size()), bids.data(), bids_out, bids_err);
  fs::current_path(workspace.Path());
  ASSERT_EQ(exported, 0) << bids_err.str();
  EXPECT_EQ(bids_err.str(), "") << "every picture of the slides is there";
  const fs::path set = workspace.Path() / "bids";
  for (const char* file :
       {"dataset_description.json", "participants.tsv", "participants.json", "task-mentalrotation_beh.json",
        "sub-01/beh/sub-01_task-mentalrotation_beh.tsv", "sub-01/beh/sub-01_task-mentalrotation_beh.json",
        "sub-02/beh/sub-02_task-mentalrotation_beh.tsv"})
    EXPECT_TRUE(fs::is_regular_file(set / file)) << file;
  EXPECT_EQ(FileText(set / "participants.tsv"),
            "participant_id\tage\tsex\thandedness\nsub-01\tn/a\tn/a\tn/a\nsub-02\tn/a\tn/a\tn/a\n")
      << "numbered in the order tested, no name";
  // bob was tested second, so his answers are under sub-02.
  const std::string tsv = FileText(set / "sub-02/beh/sub-02_task-mentalrotation_beh.tsv");
  // A heading line and one line per slide, wrong answers included.
  EXPECT_EQ(std::count(tsv.begin(), tsv.end(), '\n'), static_cast<long>(1 + slides.size()));
  EXPECT_TRUE(
      tsv.starts_with("trial\tslide\timage1\timage2\tsame_object\tangle_deg\tobject1\tobject2\tkind\t"
                      "correct_key\tresponse\tcorrect\tresponse_time\tphase\torder_seed\tkey_map\thelp_shown\t"
                      "key_pressed\tstim_file\n"))
      << tsv;
  // The first slide as bob answered it: the time in seconds, the pair's picture.
  const Slide& first = *slides[0];
  const std::string pair = "pair-" + std::to_string(first.Image1) + "-" + std::to_string(first.Image2) + ".png";
  // The export writes seconds with six decimals, so the two decimals of the scripted time are
  // followed by four zeros: 0.40 becomes 0.400000.
  EXPECT_NE(tsv.find("\t" + TwoDecimals(TimeOf(kBob, first)) + "0000\tmeasured\t"), std::string::npos) << tsv;
  EXPECT_NE(tsv.find("\t" + std::string(1, KeyOf(kBob, first)) + "\t" + pair + "\n"), std::string::npos)
      << "the key bob pressed, then the pair's picture\n"
      << tsv;
  EXPECT_EQ(fs::file_size(set / "stimuli" / pair) > 1000, true);

  const auto parsed = testing::ValidateBids(set, workspace.Path());
  // Checked before indexing, because operator[] with a missing key is undefined on a constant json
  // object.
  ASSERT_TRUE(parsed.contains("issues"));
  EXPECT_TRUE(parsed["issues"]["errors"].empty()) << parsed["issues"]["errors"].dump(2);
  // Warnings are printed and do not fail the test; only the validator's errors do.
  for (const auto& warning : parsed["issues"]["warnings"])  // for the record
    std::printf("BIDS validator warning: %s (%zu files)\n", warning.value("key", "").c_str(), warning["files"].size());
}

}  // namespace
}  // namespace kaze
