// kaze-data design: design files refused with the file and line, pictures
// drawn as the workstation photographs them, and the shipped objects designed
// in depth and in the picture plane, run headless by the workstation,
// described from the manifest and passed by slide-stats.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "labdata/DesignFile.h"
#include "labdata/DesignPictures.h"
#include "labdata/LabDataRun.h"
#include "objects/ObjectBase.h"
#include "objects/ObjectFile.h"
#include "platform/ReadFile.h"
#include "protocol/TrialKinds.h"
#include "slides/ExperimentOptions.h"
#include "slides/SlideBase.h"
#include "slides/SlideFile.h"
#include "support/ProgramRun.h"
#include "support/RunLogs.h"
#include "support/TempWorkspace.h"

namespace kaze::labdata {
namespace {

namespace fs = std::filesystem;
using testing::CommandRun;
using testing::FileText;
using testing::KazeData;
using testing::TempWorkspace;

// The tests name design and output files by bare relative paths, so they count on the workspace
// being the current folder. No images are copied, so whatever turns up under images/ was made by
// the test itself.
void CopyShipped(const TempWorkspace& workspace) {
  for (const char* file : {"DEFLT.STR", "MROT.STR", "MROT.MIR", "MROT.IDF"})
    fs::copy_file(fs::path(KAZE_SOURCE_DIR) / "workspace" / file, workspace.Path() / file);
}

// Three test objects with their declared partners, one practice pair.
std::string DepthDesign(const std::string& extra = "") {
  return "# in depth about the vertical\n"
         "name = DEPTH\n"
         "objects = MROT.STR\n"
         "object = ob101\n"
         "object = ob102\n"
         "object = ob103\n"
         "practice_object = ob104\n"
         "axis = y\n"
         "angles = 0 20 40 60 80 100 120 140 160 180\n"
         "view = -30 0 0\n"
         "zoom = 20\n"
         "repeats = 2\n"
         "practice = 4\n"
         "seed = 7\n" +
         extra;
}

// Two objects name their mirror partners outright and the other two leave them to the declared
// ones, so both forms are run. Unlike the depth design, this one also sets max_run and iti_ms
// itself.
std::string PlaneDesign() {
  return "name = PLANE\nobjects = MROT.STR\nobject = ob101 ob105\nobject = ob102\nobject = ob103\n"
         "practice_object = ob104 ob108\naxis = z\nangles = 0 50 100 150\nview = -30 25 0\nzoom = 20\n"
         "repeats = 2\npractice = 4\nseed = 11\nmax_run = 3\niti_ms = 300\n";
}

// A folder that was never made counts as empty, since a directory_iterator on a missing path would
// throw. Only direct entries are counted, not those of subfolders.
std::size_t Entries(const fs::path& folder) {
  if (!fs::exists(folder)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Each case swaps one line of the good depth design for a bad one, so the message can only come
// from that line. A partner counts as a test object too: ob106 is refused for practice because it
// is the mirror of ob102.
TEST(DesignFile, BadDesignsAreRefusedWithTheFileAndLineAndNothingIsWritten) {
  struct Case {
    std::string from, to;  // a line of the depth design and what it becomes
    std::string message;
  };
  const Case cases[] = {
      {"object = ob102\n", "object = ob999\n", "D.DSG:5: the object \"ob999\" is no object of MROT.STR"},
      {"angles = 0 20 40 60 80 100 120 140 160 180\n", "angles = 0 90 200\n",
       "D.DSG:9: the angle \"200\" is outside 0 to 180"},
      {"angles = 0 20 40 60 80 100 120 140 160 180\n", "angles = 0 -20\n", "D.DSG:9: the angle \"-20\" is outside"},
      {"axis = y\n", "axis = w\n", "D.DSG:8: the axis is x, y or z, not \"w\""},
      {"object = ob103\n", "object = cube\n", "D.DSG:6: cube has no mirror partner"},
      {"object = ob103\n", "object = cube ob777\n", "D.DSG:6: the mirror partner \"ob777\" is no object of MROT.STR"},
      {"object = ob103\n", "object = ob103 ob106\n", "D.DSG:6: ob103's mirror partner is declared as ob107, not ob106"},
      {"repeats = 2\n", "repeats = 0\n", "D.DSG:12: \"0\" is outside 1 to 100"},
      {"practice_object = ob104\n", "practice_object = ob102\n",
       "D.DSG:7: the practice object ob102 is also a test object"},
      {"practice_object = ob104\n", "practice_object = ob106\n",
       "D.DSG:7: the practice object ob106 is also a test object"},
      {"zoom = 20\n", "zoom = 0\n", "D.DSG:11: the zoom is above 0"},
      {"seed = 7\n", "seed = 7\nseed = 8\n", "D.DSG:15: \"seed\" given twice (first on line 14)"},
      {"seed = 7\n", "colour = red\n", "D.DSG:14: unknown key \"colour\""},
      {"name = DEPTH\n", "", "D.DSG: no \"name\" line"},
      {"practice = 4\n", "practice = 1\n", "D.DSG:13: one practice slide cannot have both answers"},
  };
  // A fresh workspace for each case keeps files written by one from being taken for the output of
  // another.
  for (const Case& c : cases) {
    TempWorkspace workspace;
    CopyShipped(workspace);
    std::string text = DepthDesign();
    const std::size_t at = text.find(c.from);
    // If DepthDesign is reworded and the line is no longer found, the case stops here; replace at
    // npos would throw.
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, c.from.size(), c.to);
    workspace.WriteFile("D.DSG", text);
    const CommandRun run = KazeData({"design", "D.DSG"});
    EXPECT_EQ(run.status, 1) << c.to;
    // The expected text need only occur in the output, so a case may give just the start of a
    // message, as the one for -20 does.
    EXPECT_NE(run.err.find("kaze-data design: " + c.message), std::string::npos) << c.to << "\n" << run.err;
    EXPECT_EQ(Entries("images"), 0u) << c.to;
    EXPECT_FALSE(fs::exists("DEPTH.SLD") || fs::exists("DEPTH.EXP")) << c.to;
  }
}

// Two views 140 degrees apart within -5 to 175 leave the lower one only -5 to 35, and at 180
// degrees only the pair -5 and 175 fits. So little choice is left that the large angles cannot be
// matched.
TEST(DesignFile, ViewsKeptToAHalfCircleCannotBeMatchedAtLargeAnglesAndNothingIsWritten) {
  TempWorkspace workspace;
  CopyShipped(workspace);
  // The output takes its name from the design's name line, not from the file, so HALF.DSG still
  // yields DEPTH.SLD.
  workspace.WriteFile("HALF.DSG", DepthDesign("view_range = -5 175\n"));
  const CommandRun run = KazeData({"design", "HALF.DSG"});
  EXPECT_EQ(run.status, 1) << run.out;
  for (const char* angle : {"140", "160", "180"}) {
    EXPECT_NE(run.out.find(std::string("angle ") + angle +
                           ": no choice of base views matches the same-object and mirror slides with the views kept "
                           "to -5 to 175 degrees"),
              std::string::npos)
        << run.out;
  }
  // The reasons for each angle go to standard output, while the refusal itself goes to standard
  // error.
  EXPECT_NE(run.err.find("nothing written (--anyway writes the design as it is)"), std::string::npos) << run.err;
  EXPECT_EQ(Entries("images"), 0u);
  EXPECT_FALSE(fs::exists("DEPTH.SLD"));
  // Told to go on, it writes what it has, unmatched.
  const CommandRun anyway = KazeData({"design", "--anyway", "HALF.DSG"});
  EXPECT_EQ(anyway.status, 0) << anyway.err;
  EXPECT_TRUE(fs::exists("DEPTH.SLD"));
  // Writing with --anyway succeeds, yet slide-stats still fails the result: the flag lifts the
  // refusal, not the later check of the slides.
  EXPECT_EQ(KazeData({"slide-stats"}).status, 1);
}

TEST(DesignPictures, APictureIsTheWorkstationsPhotographByteForByte) {
  TempWorkspace workspace;
  CopyShipped(workspace);
  // The workstation makes the reference pictures first, in the same folder, and the loop below
  // reads them back from images/.
  const auto made = testing::RunHeadless(workspace.Path(),
                                         "x"
                                         "13MROT<Enter>0"
                                         "22MROT<Enter>0"
                                         "0<Space>");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  ObjectBase base;
  ASSERT_TRUE(LoadObjectBase(base, "MROT"));
  // One maker draws all three views, so anything left over from an earlier drawing would show up
  // as a difference in a later one.
  PictureMaker maker(base, 20, 0);
  // Images 1, 17 and 80 of MROT.IDF: ob101 at -5, ob102 at 115, ob108 at 175 degrees.
  const std::tuple<int, const char*, std::int16_t> views[] = {{1, "ob101", -5}, {17, "ob102", 115}, {80, "ob108", 175}};
  for (const auto& [image, object, y] : views) {
    const auto stored = files::ReadWhole("images/IMA." + std::to_string(image));
    ASSERT_TRUE(stored) << image;
    const ObjectDef* def = base.At(base.PositionOf(object));
    ASSERT_NE(def, nullptr);
    // The stored side is the whole file, so a differing length or header fails as surely as a
    // differing pixel.
    EXPECT_EQ(maker.Draw(*def, Angles{-30, y, 0}), *stored) << image;
  }
}

// The session's log rows described by the manifest: per angle and kind, the measured slides.
std::map<std::pair<int, TrialKind>, int> LoggedCells() {
  auto describer = LoadTrialDescriber();
  // EXPECT is used throughout because gtest's ASSERT macros return without a value and cannot
  // stand in a function that returns a map.
  EXPECT_TRUE(describer);
  const std::string text = testing::RunLogText();
  EXPECT_FALSE(text.empty());
  std::map<std::pair<int, TrialKind>, int> cells;
  // Starts after the heading line. Every row, the last included, must end in a newline: end + 1
  // then reaches the size of the text and ends the loop.
  std::size_t line_start = text.find('\n') + 1;
  while (line_start < text.size()) {
    const std::size_t end = text.find('\n', line_start);
    const std::string row = text.substr(line_start, end - line_start);
    line_start = end + 1;
    std::vector<std::string> fields;
    // Splits on every comma with no regard for quotes and keeps empty fields, so \"a,,b\" gives
    // three. At the last field comma is npos, and substr takes the rest of the row.
    for (std::size_t from = 0;;) {
      const std::size_t comma = row.find(',', from);
      fields.push_back(row.substr(from, comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    if (row.find(",practice,") != std::string::npos) continue;
    const TrialDescription d = describer->Describe(std::stoi(fields[4]), std::stoi(fields[5]));
    EXPECT_FALSE(d.by_image_numbers);
    EXPECT_TRUE(d.angle_deg.has_value());
    // A missing angle is counted under -1, which no design can hold, so it spoils the comparison
    // with the expected cells instead of passing for a real angle.
    ++cells[{d.angle_deg.value_or(-1), d.kind}];
  }
  return cells;
}

// The angles repeat the angles line of the text, and the slide counts and expected cells are
// worked out from them, so the two must be changed together.
struct Shipped {
  const char* file;
  std::string text;
  std::vector<int> angles;
};

TEST(DesignRun, TheShippedObjectsInDepthAndInThePictureRunHeadlessAndPassSlideStats) {
  const Shipped designs[] = {{"DEPTH.DSG", DepthDesign(), {0, 20, 40, 60, 80, 100, 120, 140, 160, 180}},
                             {"PLANE.DSG", PlaneDesign(), {0, 50, 100, 150}}};
  for (const Shipped& d : designs) {
    SCOPED_TRACE(d.file);
    TempWorkspace workspace;
    CopyShipped(workspace);
    workspace.WriteFile(d.file, d.text);
    const CommandRun run = KazeData({"design", d.file});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Takes the first five characters, so a design added here needs a five-letter file name equal
    // to its name line.
    const std::string base = std::string(d.file).substr(0, 5);
    // Three objects, each angle, same and mirror, two repeats, then four practice slides. Ten
    // angles give 120 + 4 = 124 slides and, at two pictures a slide, 248 images; four angles give
    // 52 and 104.
    const std::size_t measured = 3 * d.angles.size() * 2 * 2, slides = measured + 4;
    EXPECT_NE(run.out.find(std::to_string(2 * slides) + " images written (images/IMA.1 on), " + base + ".SLD and " +
                           base + ".EXP"),
              std::string::npos)
        << run.out;

    // The files as the workstation reads them: the practice first, both answers equally often.
    const auto parsed = ParseSlideFile(FileText(base + ".SLD"));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), slides);
    std::string keys;
    for (const auto& slide : *parsed) keys += slide->Correct;
    EXPECT_EQ(keys.substr(0, 4), "ynyn");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 'y'), static_cast<long>(slides / 2));
    const auto options = ReadExperimentOptions(base, keys);
    ASSERT_TRUE(options) << options.error().Message();
    EXPECT_EQ(options->order, SlideOrder::kShuffled);
    EXPECT_EQ(options->practice, 4u);
    EXPECT_TRUE(options->feedback);
    EXPECT_TRUE(options->fixation);
    // The depth design sets neither iti_ms nor max_run, so for it these two checks show that
    // design supplies values of its own.
    EXPECT_GT(options->iti_ms, 0);
    EXPECT_TRUE(options->max_run.has_value());
    EXPECT_NE(FileText(base + ".EXP").find("seed " + std::string(d.file == std::string("DEPTH.DSG") ? "7" : "11")),
              std::string::npos);

    // A second run never writes over what the first wrote.
    const CommandRun again = KazeData({"design", d.file});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find(base + ".SLD is there already; it is never written over"), std::string::npos) << again.err;
    // Looks for the next free image number, 249 for the depth design, which would exist if the
    // refused run had gone on numbering after the first.
    EXPECT_FALSE(fs::exists("images/IMA." + std::to_string(2 * slides + 1)));

    // slide-stats passes every angle above 0 degrees, the practice slides left out.
    const CommandRun stats = KazeData({"slide-stats"});
    EXPECT_EQ(stats.status, 0) << stats.out << stats.err;
    for (const int angle : d.angles) {
      // At 0 degrees a same-object slide shows one view twice and a mirror slide cannot, so that
      // difference belongs to the task and has its own verdict.
      const std::string verdict = angle == 0 ? "identity, inherent" : "ok";
      bool found = false;
      std::size_t at = stats.out.find("verdict\n");
      ASSERT_NE(at, std::string::npos) << stats.out;
      // The heading ends in \"verdict\" and a newline, eight characters, so at + 8 is the start of
      // the first row.
      for (std::size_t line = at + 8; line < stats.out.size(); line = stats.out.find('\n', line) + 1) {
        const std::string row = stats.out.substr(line, stats.out.find('\n', line) - line);
        // The angle stands in the first five columns. stoi throws on anything but a number, so the
        // break at the matching row also keeps text after the table from being read as an angle.
        if (std::stoi(row.substr(0, 5)) != angle) continue;
        // Six and six are the same and mirror slides of one angle, three objects times two
        // repeats; practice slides counted in would raise them.
        found = row.ends_with(verdict) && row.find("     6       6") != std::string::npos;
        break;
      }
      EXPECT_TRUE(found) << angle << "\n" << stats.out;
    }

    // A subject takes the whole session headless; the log's slides are the design's cells.
    std::string script =
        "x"
        "26" +
        base +
        "<Enter>0"
        "3ann<Enter>";
    // One answer for every slide, practice included, or the session would not reach its end.
    // Always answering y is enough, since the cells are counted whether or not the answer was
    // right.
    for (std::size_t i = 0; i < slides; ++i) script += "<wait 0.90>y";
    script +=
        "XKELP<Enter>"
        "y"
        "x"
        "y"
        "0<Space>";
    const auto session = testing::RunHeadless(workspace.Path(), script);
    ASSERT_EQ(session.exit_code, 0) << session.err;
    std::map<std::pair<int, TrialKind>, int> expected;
    for (const int angle : d.angles)
      for (const TrialKind kind : {TrialKind::kSame, TrialKind::kMirror}) expected[{angle, kind}] = 6;
    // The maps must be equal, so an extra cell fails as well as a missing one. Keying by angle and
    // kind makes the shuffled order irrelevant.
    EXPECT_EQ(LoggedCells(), expected);
    const CommandRun analysed = KazeData({"analyse"});
    EXPECT_EQ(analysed.status, 0) << analysed.err;
  }
}

}  // namespace
}  // namespace kaze::labdata
