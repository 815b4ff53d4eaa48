// kaze-data slide-stats: the measures of hand-drawn pictures whose areas and
// overlaps are known, and the command on a small base whose mirror slides are
// made to differ from its same-object slides.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "labdata/LabDataCommand.h"
#include "labdata/LabDataRun.h"
#include "labdata/SlideStats.h"
#include "platform/AtomicWrite.h"
#include "platform/Csv.h"
#include "platform/FileNames.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/PictureBlock.h"
#include "protocol/ExperimentImages.h"
#include "slides/SlideBase.h"
#include "slides/SlideFile.h"
#include "support/TempWorkspace.h"

namespace kaze::labdata {
namespace {

using testing::FileText;
using testing::TempWorkspace;

constexpr std::uint8_t kWhite = 15;

IndexedPicture Blank() {
  return IndexedPicture{kPictureSide, kPictureSide,
                        std::vector<std::uint8_t>(static_cast<std::size_t>(kPictureSide) * kPictureSide, 0)};
}
void Set(IndexedPicture& p, int x, int y, std::uint8_t colour = kWhite) {
  p.indices[static_cast<std::size_t>(y) * p.width + x] = colour;
}
void Filled(IndexedPicture& p, int x1, int y1, int x2, int y2, std::uint8_t colour = kWhite) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) Set(p, x, y, colour);
}
void Outline(IndexedPicture& p, int x1, int y1, int x2, int y2) {
  for (int x = x1; x <= x2; ++x) Set(p, x, y1), Set(p, x, y2);
  for (int y = y1; y <= y2; ++y) Set(p, x1, y), Set(p, x2, y);
}
IndexedPicture Square(int x1, int y1, int x2, int y2) {
  IndexedPicture p = Blank();
  Filled(p, x1, y1, x2, y2);
  return p;
}

TEST(SlideStatsMeasures, AreasOverlapCorrelationAndCentresOfHandDrawnPictures) {
  // A filled 10x10 square and, shifted 5 pixels right, the outline of one:
  // 36 lit pixels, but its silhouette is the whole 100.
  const IndexedPicture filled = Square(10, 10, 19, 19);
  IndexedPicture hollow = Blank();
  Outline(hollow, 15, 10, 24, 19);
  const PairMeasures pair = MeasurePair(filled, hollow);
  EXPECT_EQ(pair.first.lit_area, 100);
  EXPECT_EQ(pair.first.silhouette_area, 100);
  EXPECT_EQ(pair.second.lit_area, 36);
  EXPECT_EQ(pair.second.silhouette_area, 100);
  EXPECT_DOUBLE_EQ(pair.area_ratio, 0.36);
  EXPECT_DOUBLE_EQ(pair.overlap, 50.0 / 150.0);  // x 15 to 19 of both, of 150 covered
  EXPECT_DOUBLE_EQ(*pair.first.centre_x, 14.5);
  EXPECT_DOUBLE_EQ(*pair.first.centre_y, 14.5);
  EXPECT_DOUBLE_EQ(*pair.second.centre_x, 19.5);
  EXPECT_DOUBLE_EQ(*pair.centre_shift, 5.0);
  // 18 pixels lit in both of 87025; Pearson's r of the two lit/unlit masks.
  ASSERT_TRUE(pair.correlation.has_value());
  EXPECT_NEAR(*pair.correlation, 0.2995446228, 1e-9);

  // The pictures the other way round give the same pair figures.
  const PairMeasures swapped = MeasurePair(hollow, filled);
  EXPECT_DOUBLE_EQ(swapped.area_ratio, pair.area_ratio);
  EXPECT_DOUBLE_EQ(swapped.overlap, pair.overlap);
  EXPECT_DOUBLE_EQ(*swapped.correlation, *pair.correlation);

  // Identical pictures: every measure at its top.
  const PairMeasures same = MeasurePair(hollow, hollow);
  EXPECT_DOUBLE_EQ(same.area_ratio, 1.0);
  EXPECT_DOUBLE_EQ(same.overlap, 1.0);
  EXPECT_DOUBLE_EQ(*same.correlation, 1.0);
  EXPECT_DOUBLE_EQ(*same.centre_shift, 0.0);
}

TEST(SlideStatsMeasures, SilhouettesFillClosedOutlinesOnlyAndAnyColourIsLit) {
  // A diamond of one-pixel diagonal lines is closed: the background cannot
  // pass between two pixels that touch at a corner. |x-50| + |y-50| <= 10 is
  // 2 * 10 * 11 + 1 pixels.
  IndexedPicture diamond = Blank();
  for (int i = 0; i <= 10; ++i) {
    Set(diamond, 50 + i, 40 + i);
    Set(diamond, 60 - i, 50 + i);
    Set(diamond, 50 - i, 60 - i);
    Set(diamond, 40 + i, 50 - i);
  }
  const PictureMeasures d = MeasurePicture(diamond);
  EXPECT_EQ(d.lit_area, 40);
  EXPECT_EQ(d.silhouette_area, 221);

  // An outline with a gap of one pixel lets the background in: nothing filled.
  IndexedPicture open = Blank();
  Outline(open, 100, 100, 109, 109);
  Set(open, 100, 105, 0);
  EXPECT_EQ(MeasurePicture(open).lit_area, 35);
  EXPECT_EQ(MeasurePicture(open).silhouette_area, 35);

  // A hole inside a hole, and an outline touching the square's border: the
  // border pixels are lit, so the background outside starts nowhere there.
  IndexedPicture rings = Blank();
  Outline(rings, 0, 0, 294, 294);
  Outline(rings, 100, 100, 120, 120);
  EXPECT_EQ(MeasurePicture(rings).silhouette_area, 295 * 295);
  EXPECT_EQ(MeasurePicture(rings).lit_area, 4 * 294 + 4 * 20);

  // Every colour but 0 is lit, whatever its index.
  IndexedPicture colours = Blank();
  for (int c = 1; c <= 15; ++c) Set(colours, 200 + c, 200, static_cast<std::uint8_t>(c));
  EXPECT_EQ(MeasurePicture(colours).lit_area, 15);
}

TEST(SlideStatsMeasures, EmptyPicturesHaveNoCentreAndNoCorrelation) {
  const IndexedPicture empty = Blank();
  const IndexedPicture square = Square(0, 0, 9, 9);
  const PairMeasures one = MeasurePair(empty, square);
  EXPECT_DOUBLE_EQ(one.area_ratio, 0.0);
  EXPECT_DOUBLE_EQ(one.overlap, 0.0);
  EXPECT_FALSE(one.correlation.has_value());
  EXPECT_FALSE(one.centre_shift.has_value());
  EXPECT_FALSE(one.first.centre_x.has_value());
  const PairMeasures both = MeasurePair(empty, empty);
  EXPECT_DOUBLE_EQ(both.area_ratio, 1.0);
  EXPECT_DOUBLE_EQ(both.overlap, 1.0);
}

TEST(SlideStatsMeasures, SeparationIsTheFoldedShareOfPairsTheFirstGroupWins) {
  // Counted pair by pair, ties half: the independent form of the rank-sum figure.
  const auto by_pairs = [](const std::vector<double>& a, const std::vector<double>& b) {
    double wins = 0;
    for (const double x : a)
      for (const double y : b) wins += x > y ? 1.0 : x == y ? 0.5 : 0.0;
    const double auc = wins / static_cast<double>(a.size() * b.size());
    return std::max(auc, 1.0 - auc);
  };
  const std::vector<std::pair<std::vector<double>, std::vector<double>>> cases = {
      {{1, 2, 3}, {4, 5, 6}},                        // a perfect split, the first group lower
      {{4, 5, 6}, {1, 2, 3}},                        // and higher
      {{1, 2, 3, 4}, {1, 2, 3, 4}},                  // the same values: chance
      {{0.5, 0.5, 0.7, 0.2, 0.9}, {0.5, 0.3, 0.8}},  // ties across the groups
      {{0.31, 0.42, 0.42, 0.6, 0.11, 0.9}, {0.42, 0.25, 0.7, 0.7, 0.05}},
  };
  for (const auto& [a, b] : cases) {
    const auto got = Separation(a, b);
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR(*got, by_pairs(a, b), 1e-12);
    EXPECT_NEAR(*Separation(b, a), *got, 1e-12);  // whichever group comes first
  }
  EXPECT_DOUBLE_EQ(*Separation({1, 2, 3}, {4, 5, 6}), 1.0);
  EXPECT_DOUBLE_EQ(*Separation({1, 2, 3, 4}, {1, 2, 3, 4}), 0.5);
  EXPECT_FALSE(Separation({}, {1.0}).has_value());
}

// ---------------------------------------------------------------------------
// The command.

using testing::CommandRun;
using testing::KazeData;

void WriteImage(int number, const IndexedPicture& picture) {
  Framebuffer frame;
  for (int y = 0; y < kPictureSide; ++y)
    for (int x = 0; x < kPictureSide; ++x)
      frame.Set(x, y, picture.indices[static_cast<std::size_t>(y) * kPictureSide + x]);
  const PictureBlock block = Graphics(frame).GetImage(0, 0, kPictureSide - 1, kPictureSide - 1);
  ASSERT_TRUE(files::MakeDirectory("images"));
  ASSERT_TRUE(files::WriteAtomically(ImageFileName(static_cast<std::int16_t>(number)), block.data(), block.size()));
}

void WriteBase(const std::string& name, const std::vector<std::pair<int, int>>& pairs) {
  SlideList slides;
  for (const auto& [a, b] : pairs) {
    auto slide = std::make_unique<Slide>();
    slide->Image1 = static_cast<std::int16_t>(a);
    slide->Image2 = static_cast<std::int16_t>(b);
    slide->Text = "Same?";
    slide->Correct = IsSameObjectPair(a, b) ? 'y' : 'n';
    slides.push_back(std::move(slide));
  }
  ASSERT_TRUE(files::WriteAtomically(SlideFileName(name), FormatSlideFile(slides, "")));
}

// A base whose same-object slides pair a 20x20 square with itself, and whose
// mirror slides pair it with a 10x10 square in its middle: area ratio 1
// against 0.25, overlap 1 against 0.25. Five of each kind at 0 and at 20
// degrees; at 40 degrees two of each, too few to judge.
void WriteBiasedBase() {
  WriteImage(1, Square(100, 100, 119, 119));
  WriteImage(2, Square(100, 100, 119, 119));
  WriteImage(3, Square(100, 100, 119, 119));
  WriteImage(41, Square(105, 105, 114, 114));
  WriteImage(42, Square(105, 105, 114, 114));
  WriteBase("BIAS",
            {{1, 1}, {2, 2}, {1, 1}, {2, 2},  {1, 1},  {1, 41}, {42, 2}, {1, 41}, {42, 2}, {1, 41}, {1, 2},  {2, 1},
             {1, 2}, {2, 1}, {1, 2}, {1, 42}, {42, 1}, {2, 41}, {41, 2}, {1, 42}, {1, 3},  {3, 1},  {1, 43}, {41, 3}});
}

TEST(SlideStatsCommand, TheTableAndTheCsvOfABiasedBaseAndTheFlags) {
  TempWorkspace workspace;
  WriteBiasedBase();
  WriteImage(43, Square(105, 105, 114, 114));
  const CommandRun run = KazeData({"slide-stats", "--out", "bias.csv"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string expected_table =
      "angle  kind    slides  lit area (range)     area ratio           overlap              correlation          "
      "centre shift px\n"
      "    0  same        5  400 (400-400)        1.000 (1.000-1.000)  1.000 (1.000-1.000)  1.000 (1.000-1.000)  "
      "0.0 (0.0-0.0)\n"
      "    0  mirror      5  250 (100-400)        0.250 (0.250-0.250)  0.250 (0.250-0.250)  0.499 (0.499-0.499)  "
      "0.0 (0.0-0.0)\n"
      "   20  same        5  400 (400-400)        1.000 (1.000-1.000)  1.000 (1.000-1.000)  1.000 (1.000-1.000)  "
      "0.0 (0.0-0.0)\n"
      "   20  mirror      5  250 (100-400)        0.250 (0.250-0.250)  0.250 (0.250-0.250)  0.499 (0.499-0.499)  "
      "0.0 (0.0-0.0)\n";
  EXPECT_NE(run.out.find("BIAS.SLD: 24 slides"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(expected_table), std::string::npos) << run.out;
  // Per angle: 0 degrees is inherent, 20 flagged on all three figures, 40 too small.
  for (const char* line :
       {"    0     5       5        +0.750     +0.750           1.000        1.000            1.000             0.500  "
        "identity, inherent\n",
        "   20     5       5        +0.750     +0.750           1.000        1.000            1.000             0.500  "
        "FLAG\n",
        "   40     2       2        +0.750     +0.750           1.000        1.000            1.000             0.500  "
        "too few slides to judge\n",
        "FLAG angle 20: mean area ratio same 1.000, mirror 0.250, differ by 0.750 (more than 0.050)\n",
        "FLAG angle 20: mean overlap same 1.000, mirror 0.250, differ by 0.750 (more than 0.050)\n",
        "FLAG angle 20: the overlap tells same from mirror with AUC 1.000 (more than 0.650)\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_EQ(run.out.find("FLAG angle 0"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("FLAG angle 40"), std::string::npos) << run.out;

  const auto csv = ParseCsv(FileText("bias.csv"));
  ASSERT_TRUE(csv.has_value());
  ASSERT_EQ(csv->size(), 25u);
  EXPECT_EQ((*csv)[0].fields,
            (std::vector<std::string>{"slide", "image1", "image2", "kind", "angle_deg", "lit_area1", "lit_area2",
                                      "area_ratio", "silhouette_area1", "silhouette_area2", "overlap", "correlation",
                                      "centre1_x", "centre1_y", "centre2_x", "centre2_y"}));
  EXPECT_EQ((*csv)[12].fields,
            (std::vector<std::string>{"12", "2", "1", "same", "20", "400", "400", "1.0000", "400", "400", "1.0000",
                                      "1.0000", "109.5", "109.5", "109.5", "109.5"}));
  EXPECT_EQ((*csv)[17].fields,
            (std::vector<std::string>{"17", "42", "1", "mirror", "20", "100", "400", "0.2500", "100", "400", "0.2500",
                                      "0.4991", "109.5", "109.5", "109.5", "109.5"}));

  // Asked, 0 degrees is judged too; limits above the figures pass the base, below them flag it.
  const CommandRun zero = KazeData({"slide-stats", "--judge-zero"});
  EXPECT_NE(zero.out.find("FLAG angle 0: mean overlap same 1.000, mirror 0.250"), std::string::npos) << zero.out;
  const CommandRun lenient = KazeData({"slide-stats", "--base", "bias", "--max-diff", "0.76", "--max-auc", "1"});
  EXPECT_EQ(lenient.status, 0) << lenient.out << lenient.err;
  EXPECT_NE(lenient.out.find("Check: at no angle judged do same-object and mirror slides differ by more than 0.760 in "
                             "mean area ratio or mean overlap, nor does the overlap tell them apart with an AUC above "
                             "1.000."),
            std::string::npos)
      << lenient.out;
  EXPECT_EQ(KazeData({"slide-stats", "--base", "BIAS", "--max-diff", "0.76"}).status, 1);  // the AUC still
  EXPECT_EQ(KazeData({"slide-stats", "--base", "BIAS", "--max-diff", "0.74", "--max-auc", "1"}).status, 1);
}

TEST(SlideStatsCommand, ABalancedBasePassesAndAClassWithOneKindIsNotCompared) {
  TempWorkspace workspace;
  // Mirror pictures are the same squares moved: same areas, same overlap.
  WriteImage(1, Square(100, 100, 119, 119));
  WriteImage(2, Square(110, 100, 129, 119));
  WriteImage(41, Square(100, 100, 119, 119));
  WriteImage(42, Square(110, 100, 129, 119));
  WriteImage(5, Square(0, 0, 4, 4));
  WriteBase("FAIR", {{1, 2}, {41, 2}, {1, 5}});  // 20 degrees both kinds; 80 degrees same only
  const CommandRun run = KazeData({"slide-stats"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // 20 x 20 squares 10 apart: 200 of 600 pixels shared.
  EXPECT_NE(run.out.find("   20  same        1  400 (400-400)        1.000 (1.000-1.000)  0.333 (0.333-0.333)"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("   80  same        1  212 (25-400)         0.062 (0.062-0.062)  0.000 (0.000-0.000)"),
            std::string::npos)
      << run.out;
}

TEST(SlideStatsCommand, RefusesWhatItCannotUseAndNamesWhatItCannotRead) {
  TempWorkspace workspace;
  WriteBiasedBase();
  WriteBase("OTHER", {{1, 2}});
  const std::string other = FileText("OTHER.SLD");
  // Two bases and none named.
  const CommandRun two = KazeData({"slide-stats"});
  EXPECT_EQ(two.status, 2);
  EXPECT_NE(two.err.find("several slide bases here (BIAS.SLD OTHER.SLD); name one with --base NAME"), std::string::npos)
      << two.err;
  // Outputs never over the base, nor over anything that is not a regular file.
  const CommandRun over_base = KazeData({"slide-stats", "--base", "BIAS", "--out", "bias.sld"});
  EXPECT_EQ(over_base.status, 2);
  EXPECT_NE(over_base.err.find("is the slide base itself"), std::string::npos);
  std::filesystem::create_directory("table.csv");
  std::filesystem::create_symlink("OTHER.SLD", "link.csv");
  for (const char* out : {"table.csv", "TABLE.CSV", "link.csv"}) {
    const CommandRun refused = KazeData({"slide-stats", "--base", "BIAS", "--out", out});
    EXPECT_EQ(refused.status, 1) << out;
    EXPECT_NE(refused.err.find("not a regular file"), std::string::npos) << out << ": " << refused.err;
  }
  EXPECT_TRUE(std::filesystem::is_directory("table.csv"));
  EXPECT_TRUE(std::filesystem::is_symlink("link.csv"));
  EXPECT_EQ(FileText("OTHER.SLD"), other);
  // A bad limit is a command line it cannot use.
  EXPECT_EQ(KazeData({"slide-stats", "--base", "BIAS", "--max-diff", "1.5"}).status, 2);
  // A missing image is named; the slides that have theirs are still measured.
  WriteBase("GAP", {{1, 2}, {1, 43}});
  const CommandRun gap = KazeData({"slide-stats", "--base", "GAP"});
  EXPECT_EQ(gap.status, 1);
  EXPECT_NE(gap.err.find("images/IMA.43"), std::string::npos) << gap.err;
  EXPECT_NE(gap.out.find("GAP.SLD: 1 slides"), std::string::npos) << gap.out;
  // A directory without a base.
  std::filesystem::create_directory("empty");
  const CommandRun none = KazeData({"-C", "empty", "slide-stats"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("no slide base (.SLD) here; name one with --base NAME"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace kaze::labdata
