// A lab's own model through the whole path: a small figure written as an OBJ
// file with its mirror image, imported into an object base, photographed by
// the workstation from an image description file, made into slides, shown to
// a subject headless and analysed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "labdata/LabDataRun.h"
#include "slides/SlideBase.h"
#include "slides/SlideFile.h"
#include "support/ProgramRun.h"
#include "support/RunLogs.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

namespace fs = std::filesystem;
using testing::FileText;
using testing::KazeData;
using testing::RunHeadless;
using testing::TempWorkspace;

// Every face of unit cubes (side 2) at the given cells as OBJ, turned outwards;
// `mirror` negates X (and so turns each face's corners the other way round).
std::string CubesAsObj(const std::vector<std::array<int, 3>>& cells, bool mirror) {
  // The corners of a cube's six faces, each counter-clockwise seen from outside.
  const int faces[6][4][3] = {
      {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}},
      {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
      {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}};
  std::string vertices, face_lines;
  int count = 0;
  for (const auto& c : cells)
    for (const auto& face : faces) {
      face_lines += "f";
      for (int k = 0; k < 4; ++k) {
        const auto& corner = face[mirror ? 3 - k : k];
        const int x = 2 * (c[0] + corner[0]) - 1, y = 2 * (c[1] + corner[1]) - 1, z = 2 * (c[2] + corner[2]) - 1;
        vertices += "v " + std::to_string(mirror ? -x : x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
        face_lines += " " + std::to_string(++count);
      }
      face_lines += "\n";
    }
  return vertices + face_lines;
}

constexpr int kViews = 10;  // 0, 20, ..., 180 degrees about the vertical

// The subject answers every slide correctly, taking 0.60 s plus 0.10 s per 20 degrees on same slides.
double TimeOf(const Slide& slide) {
  if (slide.Correct == 'n') return 0.50;
  return 0.60 + 0.10 * std::abs(slide.Image2 - slide.Image1);
}

TEST(LabModelPath, AnImportedFigureIsPhotographedShownAndAnalysed) {
  TempWorkspace workspace;
  workspace.CopyDefaultBase();
  const std::vector<std::array<int, 3>> figure{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0},
                                               {2, 2, 0}, {2, 2, 1}, {2, 2, 2}};
  workspace.WriteFile("arm.obj", CubesAsObj(figure, false));
  workspace.WriteFile("mirror.obj", CubesAsObj(figure, true));
  for (const auto& [file, name] : {std::pair{"arm.obj", "arm"}, std::pair{"mirror.obj", "marm"}}) {
    const auto imported = KazeData({"import-model", file, "--base", "LAB", "--name", name});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("42 surfaces"), std::string::npos) << imported.out;  // 7 cubes, every face kept
  }
  ASSERT_EQ(KazeData({"check", "LAB.STR"}).status, 0);

  // Images 1-10 the figure, 11-20 its mirror image, each turned 0 to 180 degrees.
  std::string descriptions = "Imported figure and its mirror image\r\nNo.object zoom perspective X Y Z\r\n";
  for (int image = 1; image <= 2 * kViews; ++image) {
    char line[64];
    std::snprintf(line, sizeof line, "%-3d%s 15 0 -30 %d 0\r\n", image, image <= kViews ? "arm" : "marm",
                  20 * ((image - 1) % kViews));
    descriptions += line;
  }
  workspace.WriteFile("LAB.IDF", descriptions);
  ASSERT_EQ(KazeData({"check", "LAB.IDF", "LAB.STR"}).status, 0);

  // Same slides at 0 to 180 degrees from the figure's first view, and mirror slides.
  SlideList slides;
  for (int view = 0; view < kViews; ++view) {
    for (const auto& [second, correct] : {std::pair{1 + view, 'y'}, std::pair{kViews + 1 + view, 'n'}}) {
      auto slide = std::make_unique<Slide>();
      slide->Image1 = 1;
      slide->Image2 = static_cast<std::int16_t>(second);
      slide->Correct = correct;
      slides.push_back(std::move(slide));
    }
  }
  workspace.WriteFile("LAB.SLD", FormatSlideFile(slides, ""));

  std::string session = "3ann<Enter>";
  for (const auto& slide : slides) {
    char wait[32];
    std::snprintf(wait, sizeof wait, "<wait %.2f>", TimeOf(*slide));
    session += wait + std::string(1, slide->Correct);
  }
  session +=
      "XKELP<Enter>"
      "y"
      "x"
      "y";
  const auto run = RunHeadless(workspace.Path(),
                               "x"
                               "13LAB<Enter>0"
                               "22LAB<Enter>0"
                               "26LAB<Enter>0" +
                                   session + "0<Space>");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (int image = 1; image <= 2 * kViews; ++image)
    EXPECT_TRUE(fs::exists(workspace.Path() / "images" / ("IMA." + std::to_string(image)))) << image;
  // Turned 0 degrees the figure and its mirror image are different pictures.
  EXPECT_NE(FileText(workspace.Path() / "images/IMA.1"), FileText(workspace.Path() / "images/IMA.11"));
  EXPECT_NE(FileText(workspace.Path() / "images/IMA.1"), FileText(workspace.Path() / "images/IMA.2"));

  const std::string log = testing::RunLogText(workspace.Path());
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1 + 2 * kViews) << log;
  const auto analysed = KazeData({"analyse", "--out", "fig.csv"});
  ASSERT_EQ(analysed.status, 0) << analysed.err;
  // The line through the same slides' times: 600 ms + 5 ms per degree.
  const std::string figures = FileText(workspace.Path() / "fig.csv");
  bool found = false;
  std::istringstream rows(figures);
  for (std::string row; std::getline(rows, row);) {
    if (row.find(",ann,") == std::string::npos || row.find(",0,") == std::string::npos) continue;
    found = true;
    EXPECT_NE(row.find(",600.0"), std::string::npos) << row;
    EXPECT_NE(row.find(",5.0"), std::string::npos) << row;
  }
  EXPECT_TRUE(found) << figures;
}

// The workstation loads a base of figures made to order and photographs them.
TEST(LabModelPath, TheWorkstationPhotographsFiguresMadeToOrder) {
  TempWorkspace workspace;
  workspace.CopyDefaultBase();
  ASSERT_EQ(KazeData({"make-figures", "--count", "2", "FIG"}).status, 0);
  workspace.WriteFile("FIG.IDF",
                      "No.object zoom perspective X Y Z\r\n1  f001 20 0 -30 15 0\r\n2  m001 20 0 -30 15 0\r\n"
                      "3  f002 20 0 -30 15 0\r\n");
  const auto run = RunHeadless(workspace.Path(),
                               "x"
                               "13FIG<Enter>0"
                               "22FIG<Enter>0"
                               "0<Space>");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> pictures;
  for (int image = 1; image <= 3; ++image) {
    pictures.push_back(FileText(workspace.Path() / "images" / ("IMA." + std::to_string(image))));
    EXPECT_GT(std::count_if(pictures.back().begin(), pictures.back().end(), [](char c) { return c != 0; }), 1000)
        << image;
  }
  EXPECT_NE(pictures[0], pictures[1]);  // a figure and its mirror image
  EXPECT_NE(pictures[0], pictures[2]);
}

}  // namespace
}  // namespace kaze
