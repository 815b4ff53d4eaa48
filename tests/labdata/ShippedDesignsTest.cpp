// The shipped designs DEPTH.DSG and PLANE.DSG, run as a lab runs them in a
// study folder made from workspace/: the command lines in their comments make
// the shipped figures again and then the images, slides and options; every
// picture lies whole inside its square, every angle holds one same and one
// mirror slide of every test figure, slide-stats passes them with the tables
// of the lab's data tools page, and a session on the depth design is analysed
// at its own angles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "labdata/LabDataRun.h"
#include "platform/RandomSource.h"
#include "protocol/ImageManifest.h"
#include "protocol/SessionPlan.h"
#include "slides/SlideBase.h"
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

const fs::path kShipped = fs::path(KAZE_SOURCE_DIR) / "workspace";

// A study folder as `kaze --new-study` makes it: every shipped file.
void CopyWorkspace(const TempWorkspace& study) {
  for (const auto& entry : fs::directory_iterator(kShipped))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), study.Path() / entry.path().filename());
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The kaze-data command lines in a file's comments ("#   kaze-data WORDS"),
// without the command's own name.
std::vector<std::vector<std::string>> CommentedCommands(const std::string& text) {
  std::vector<std::vector<std::string>> commands;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> words = Words(line);
    if (words.size() > 2 && words[0] == "#" && words[1] == "kaze-data")
      commands.emplace_back(words.begin() + 2, words.end());
  }
  return commands;
}

struct ShippedDesign {
  const char* file;
  const char* base;
  char axis;  // the angle that turns: 'y' in depth, 'z' in the picture plane
  std::vector<int> angles;
};

const ShippedDesign kDepth{"DEPTH.DSG", "DEPTH", 'y', {0, 20, 40, 60, 80, 100, 120, 140, 160, 180}};
const ShippedDesign kPlane{"PLANE.DSG", "PLANE", 'z', {0, 30, 60, 90, 120, 150, 180}};
constexpr int kTestFigures = 12, kPractice = 8;

std::size_t SlideCount(const ShippedDesign& d) { return kTestFigures * d.angles.size() * 2 + kPractice; }

TEST(ShippedDesigns, TheirCommentsNameTheCommandsThatMakeTheShippedFiguresAndTheDesign) {
  for (const ShippedDesign* d : {&kDepth, &kPlane}) {
    SCOPED_TRACE(d->file);
    const auto commands = CommentedCommands(FileText(kShipped / d->file));
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1], (std::vector<std::string>{"design", d->file}));
    // The figures' command, run in an empty folder, writes the shipped files byte for byte.
    ASSERT_EQ(commands[0].front(), "make-figures");
    TempWorkspace empty;
    const CommandRun made = KazeData(commands[0]);
    ASSERT_EQ(made.status, 0) << made.err;
    for (const char* file : {"FIGS.STR", "FIGS.MIR"}) EXPECT_EQ(FileText(file), FileText(kShipped / file)) << file;
  }
}

// An image file's pixel: 4 bit planes of 37 bytes a row after a 4-byte header.
bool Lit(const std::string& image, int x, int y) {
  const std::size_t row = 4 + static_cast<std::size_t>(y) * 4 * 37;
  for (std::size_t plane = 0; plane < 4; ++plane) {
    const auto byte = static_cast<unsigned char>(image[row + plane * 37 + static_cast<std::size_t>(x / 8)]);
    if (byte & (0x80 >> (x % 8))) return true;
  }
  return false;
}

// Whether nothing is drawn within `margin` pixels of the square's edge.
bool WholeInside(const std::string& image, int margin) {
  constexpr int kSide = 295;
  const auto lit_in = [&](int y, int from, int to) {
    for (int x = from; x < to; ++x)
      if (Lit(image, x, y)) return true;
    return false;
  };
  for (int y = 0; y < kSide; ++y) {
    const bool band = y < margin || y >= kSide - margin;
    if (band ? lit_in(y, 0, kSide) : lit_in(y, 0, margin) || lit_in(y, kSide - margin, kSide)) return false;
  }
  return true;
}

int Folded(int degrees) {
  const int d = ((degrees % 360) + 360) % 360;
  return std::min(d, 360 - d);
}

// A slide of the base as its images' manifest rows describe it, worked out
// here: the figures' numbers, same or mirror (f007 and m007), the angle.
struct Measured {
  std::string figure;  // f007 for f007, m007 or a pair of them
  bool same = false;
  int angle = -1;
};

Measured Describe(const ImageManifestRow& a, const ImageManifestRow& b, char axis) {
  const auto turned = [axis](const Angles& v) { return axis == 'y' ? v.Y : v.Z; };
  const auto still = [axis](const Angles& v) { return axis == 'y' ? std::tuple(v.X, v.Z) : std::tuple(v.X, v.Y); };
  EXPECT_EQ(still(a.angles), still(b.angles)) << a.image << " " << b.image;
  EXPECT_EQ(a.object.substr(1), b.object.substr(1)) << a.object << " " << b.object;
  return {"f" + a.object.substr(1), a.object == b.object, Folded(turned(a.angles) - turned(b.angles))};
}

// The angle of each measured slide of the base by its file position; checks
// on the way that practice and test slides keep to their figures.
std::map<std::size_t, Measured> DescribeBase(const ShippedDesign& d, const SlideBase& base) {
  const auto manifest = ReadImageManifest();
  EXPECT_TRUE(manifest);
  std::map<std::size_t, Measured> slides;
  if (!manifest) return slides;
  for (std::size_t i = 0; i < base.Slides.size(); ++i) {
    const Slide& slide = *base.Slides[i];
    const ImageManifestRow* first = manifest->Find(slide.Image1);
    const ImageManifestRow* second = manifest->Find(slide.Image2);
    if (first == nullptr || second == nullptr) {
      ADD_FAILURE() << "slide " << i + 1 << " has an image without a manifest row";
      continue;
    }
    const Measured m = Describe(*first, *second, d.axis);
    EXPECT_EQ(slide.Correct, m.same ? 'y' : 'n') << "slide " << i + 1;
    const bool practice_figure = m.figure == "f013" || m.figure == "f014";
    EXPECT_EQ(practice_figure, i < kPractice) << "slide " << i + 1 << " of " << m.figure;
    if (i >= kPractice) slides[i] = m;
  }
  return slides;
}

// The table of slide-stats' same-against-mirror verdicts: its header and one row per angle.
std::string VerdictTable(const std::string& out) {
  const std::size_t start = out.find("angle  same  mirror");
  if (start == std::string::npos) return {};
  std::size_t end = start;
  while (end < out.size() && (out.compare(end, 5, "angle") == 0 || out[end] == ' ')) end = out.find('\n', end) + 1;
  return out.substr(start, end - start);
}

// The ```text block of docs/lab-data.md after the line that runs `command`.
std::string DocumentedOutput(const std::string& command) {
  const std::string page = FileText(fs::path(KAZE_SOURCE_DIR) / "docs/lab-data.md");
  const std::size_t at = page.find(command + "\n");
  if (at == std::string::npos) return {};
  const std::size_t block = page.find("```text\n", at);
  if (block == std::string::npos) return {};
  const std::size_t from = block + 8;
  return page.substr(from, page.find("```", from) - from);
}

// The design made in the current folder, a study folder: balanced, whole and passed.
void CheckDesignMade(const ShippedDesign& d) {
  const CommandRun made = KazeData({"design", d.file});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  const std::size_t images = 2 * SlideCount(d);
  EXPECT_NE(made.out.find(std::to_string(images) + " images written (images/IMA.1 on)"), std::string::npos) << made.out;

  SlideBase base;
  ASSERT_TRUE(base.Load(d.base));
  ASSERT_EQ(base.Slides.size(), SlideCount(d));
  EXPECT_EQ(base.PracticeCount(), static_cast<std::size_t>(kPractice));

  // Every test figure once per angle and kind; base views in every quarter of the circle.
  std::map<std::tuple<int, bool, std::string>, int> cells;
  for (const auto& [position, m] : DescribeBase(d, base)) ++cells[{m.angle, m.same, m.figure}];
  EXPECT_EQ(cells.size(), d.angles.size() * 2 * kTestFigures);
  for (const auto& [cell, count] : cells) {
    const auto& [angle, same, figure] = cell;
    EXPECT_EQ(count, 1) << angle << (same ? " same " : " mirror ") << figure;
    EXPECT_TRUE(std::ranges::find(d.angles, angle) != d.angles.end()) << angle;
  }
  const auto manifest = ReadImageManifest();
  ASSERT_TRUE(manifest);
  std::set<int> quarters;
  for (const auto& [number, row] : manifest->rows)
    quarters.insert((((d.axis == 'y' ? row.angles.Y : row.angles.Z) % 360) + 360) % 360 / 90);
  EXPECT_EQ(quarters.size(), 4u);

  // No picture is cut by its square's edge.
  for (std::size_t n = 1; n <= images; ++n) {
    const std::string image = FileText(fs::path("images") / ("IMA." + std::to_string(n)));
    ASSERT_EQ(image.size(), 43666u) << n;
    EXPECT_TRUE(WholeInside(image, 8)) << "images/IMA." << n << " reaches the edge of its square";
  }

  // slide-stats passes every angle above 0 degrees, with the table the docs print.
  const CommandRun stats = KazeData({"slide-stats", "--base", d.base});
  EXPECT_EQ(stats.status, 0) << stats.out << stats.err;
  const std::string table = VerdictTable(stats.out);
  std::istringstream rows(table);
  std::string row;
  std::getline(rows, row);  // the header
  std::vector<int> judged;
  while (std::getline(rows, row)) {
    judged.push_back(std::stoi(row.substr(0, 5)));
    const std::string verdict = judged.back() == 0 ? "identity, inherent" : "ok";
    EXPECT_TRUE(row.ends_with(verdict)) << row;
    EXPECT_EQ(Words(row).at(1) + " " + Words(row).at(2), "12 12") << row;
  }
  EXPECT_EQ(judged, d.angles) << stats.out;
  EXPECT_EQ(DocumentedOutput(std::string("build/kaze-data -C shipped slide-stats --base ") + d.base), table)
      << "docs/lab-data.md holds another table than\n"
      << table;
}

// The made-up subject: right every time; same-object slides in 600 ms and 5 ms
// more per degree, mirror slides in 800 ms and 2 ms more per degree.
double SecondsFor(const Measured& m) { return (m.same ? 0.600 + 0.005 * m.angle : 0.800 + 0.002 * m.angle); }

// A subject's session on the depth design, analysed.
void CheckDepthSession(const TempWorkspace& study) {
  SlideBase base;
  ASSERT_TRUE(base.Load(kDepth.base));
  const std::map<std::size_t, Measured> measured = DescribeBase(kDepth, base);

  // A headless run's clock starts at 0 and nothing waits before the name is
  // typed, so the shuffled order is the one drawn from seed 0.
  RandomSource random(0);
  const std::vector<std::size_t> order = SessionOrder(base, base.PracticeCount(), random);
  ASSERT_EQ(order.size(), base.Slides.size());
  std::string script =
      "x"
      "26DEPTH<Enter>0"
      "3ann<Enter>";
  for (const std::size_t i : order) {
    const auto m = measured.find(i);
    const double seconds = m == measured.end() ? 0.7 : SecondsFor(m->second);
    script += "<wait " + std::to_string(seconds) + ">" + std::string(1, base.Slides[i]->Correct);
  }
  script +=
      "XKELP<Enter>"
      "y"
      "x"
      "y"
      "0<Space>";
  const auto session = testing::RunHeadless(study.Path(), script);
  ASSERT_EQ(session.exit_code, 0) << session.err;
  EXPECT_NE(testing::RunLogText().find(",measured,9,0,standard,"), std::string::npos)
      << "the session's order was not drawn from seed 0";

  // Per angle, twelve right answers of each kind, at the subject's times.
  const CommandRun analysed = KazeData({"analyse", "--out", "figures.csv"});
  ASSERT_EQ(analysed.status, 0) << analysed.err;
  std::map<std::pair<std::string, int>, std::vector<std::string>> figures;  // (series, angle) -> fields
  std::istringstream csv(FileText("figures.csv"));
  for (std::string line; std::getline(csv, line);) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
    if (fields.size() > 6 && fields[1] == "ann" && (fields[0] == "subject" || fields[0] == "mirror"))
      figures[{fields[0], std::stoi(fields[2])}] = fields;
  }
  for (const int angle : kDepth.angles) {
    for (const bool same : {true, false}) {
      SCOPED_TRACE(std::to_string(angle) + (same ? " same" : " mirror"));
      const auto row = figures.find({same ? "subject" : "mirror", angle});
      ASSERT_NE(row, figures.end());
      EXPECT_EQ(row->second[3], "12");  // trials
      EXPECT_EQ(row->second[4], "12");  // right
      EXPECT_NEAR(std::stod(row->second[6]), 1000 * SecondsFor({"", same, angle}), 0.5);
    }
  }
  // The same-object line: 600 ms + 5 ms per degree.
  const auto& zero = figures.at({"subject", 0});
  EXPECT_NEAR(std::stod(zero[9]), 600.0, 0.5);
  EXPECT_NEAR(std::stod(zero[10]), 5.0, 0.001);
}

// Each design in a study folder of its own, as a lab makes it; the depth one is then run and analysed.
TEST(ShippedDesigns, TheDepthDesignIsBalancedWholePassesSlideStatsAndIsAnalysedAtItsAngles) {
  TempWorkspace study;
  CopyWorkspace(study);
  ASSERT_NO_FATAL_FAILURE(CheckDesignMade(kDepth));
  CheckDepthSession(study);
}

TEST(ShippedDesigns, ThePicturePlaneDesignIsBalancedWholeAndPassesSlideStats) {
  TempWorkspace study;
  CopyWorkspace(study);
  CheckDesignMade(kPlane);
}

}  // namespace
}  // namespace kaze::labdata
