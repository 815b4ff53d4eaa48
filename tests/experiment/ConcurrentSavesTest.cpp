// Workstations on one folder (real programs, started together) that load the
// same slide base, test a subject each and save at about the same moment. Of
// the saves onto the loaded file one stands; every other is refused ("changed
// by another program") and saved under the name its examiner then gives, so
// every subject's answers are in exactly one slide base.
//
// A workstation of another host is there first, so each station asks once
// whether to go on beside others, however the stations' starts fall. Each key
// script answers the refusal: a key for the message, a name and
// Enter. A station whose save stands takes those keys as the summary's key and
// the "1guy" question's "no", the rest falling on the main menu, which takes
// neither letters nor Enter; the closing "nn" does the same for the refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "experiment/ExperimentFixtures.h"
#include "slides/SlideFile.h"
#include "support/ProgramRun.h"
#include "support/RunLogs.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::FileText;
using testing::HeadlessRun;
using testing::TempWorkspace;

constexpr int kSlides = 2;

void WriteStudy(const TempWorkspace& workspace) {
  workspace.CopyDefaultBase();
  std::filesystem::create_directory(workspace.Path() / "images");
  std::string block(kPictureBlockSize, '\0');
  block[0] = block[2] = static_cast<char>(kPictureSide - 1);
  for (int n = 1; n <= kSlides + 1; ++n) workspace.WriteFile("images/IMA." + std::to_string(n), block);
  SlideList slides;
  for (int n = 1; n <= kSlides; ++n) {
    auto slide = std::make_unique<Slide>();
    slide->Image1 = static_cast<std::int16_t>(n);
    slide->Image2 = static_cast<std::int16_t>(n + 1);
    slide->Correct = 'y';
    slides.push_back(std::move(slide));
  }
  workspace.WriteFile("EXP.SLD", FormatSlideFile(slides, ""));
  workspace.WriteFile(".kaze-station.elsewhere.1", "elsewhere\n1\n\n2027-01-01T08:00:00+00:00\n");
}

// Station k: subject "s<k>", and "W<letter k>" as the name of a refused save.
std::string Subject(int station) { return "s" + std::to_string(station); }
std::string OtherName(int station) { return std::string("W") + static_cast<char>('A' + station); }

std::string StationScript(int station) {
  return "yx26EXP<Enter>03" + Subject(station) + "<Enter>" + std::string(kSlides, 'y') + "XKELP<Enter>y" + "x" +
         OtherName(station) + "<Enter>" + "nn0<Space>";
}

// The subjects whose answers a slide file holds (the name field after each slide's keys).
std::vector<std::string> SubjectsIn(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) return {};
  const auto slides = ParseSlideFile(FileText(file), file.filename().string());
  EXPECT_TRUE(slides) << file;
  if (!slides || slides->empty()) return {};
  std::vector<std::string> names;
  for (const SubjectAnswer& answer : slides->front()->Answers) {
    std::string name = answer.Name.str();
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

struct Tally {
  int saves = 0, refused = 0, lost = 0;
};

// One round: every station starts at once on a fresh study.
void Round(int stations, Tally& tally) {
  const TempWorkspace workspace;
  WriteStudy(workspace);
  {
    std::vector<std::unique_ptr<HeadlessRun>> runs;
    for (int k = 0; k < stations; ++k)
      runs.push_back(std::make_unique<HeadlessRun>(workspace.Path(), StationScript(k), std::vector<std::string>{},
                                                   std::to_string(k)));
    for (int k = 0; k < stations; ++k) {
      const int exit_code = runs[static_cast<std::size_t>(k)]->Wait();
      EXPECT_EQ(exit_code, 0) << "station " << k << ": "
                              << FileText(workspace.Path() / ("stderr-" + std::to_string(k) + ".txt"));
    }
  }
  // A station that loaded the base after another's save stood carries that
  // subject too; what counts is that its own subject is saved somewhere.
  const std::vector<std::string> in_base = SubjectsIn(workspace.Path() / "EXP.SLD");
  for (int k = 0; k < stations; ++k) {
    const std::filesystem::path other = workspace.Path() / (OtherName(k) + ".SLD");
    const std::vector<std::string> apart = SubjectsIn(other);
    const bool saved_apart = std::find(apart.begin(), apart.end(), Subject(k)) != apart.end();
    const bool in_loaded = std::find(in_base.begin(), in_base.end(), Subject(k)) != in_base.end();
    ++tally.saves;
    if (std::filesystem::exists(other)) {
      ++tally.refused;
      EXPECT_TRUE(saved_apart) << OtherName(k) << ".SLD lacks " << Subject(k);
    }
    if (!saved_apart && !in_loaded) ++tally.lost;
    EXPECT_TRUE(saved_apart || in_loaded) << Subject(k) << " of " << stations << " stations is in no slide base";
  }
}

TEST(ConcurrentSaves, OfSimultaneousSavesOneStandsAndEveryOtherIsSavedApart) {
  constexpr int kRounds = 20;
  for (const int stations : {2, 4, 8}) {
    Tally tally;
    for (int round = 0; round < kRounds; ++round) Round(stations, tally);
    std::printf("%d stations, %d rounds: %d saves, %d refused and saved apart, %d lost\n", stations, kRounds,
                tally.saves, tally.refused, tally.lost);
    EXPECT_EQ(tally.lost, 0);
    EXPECT_GT(tally.refused, 0) << "no two saves met: the run shows nothing";
  }
}

// Workstations started at once, each with a new subject, on a base whose
// answer keys alternate: each session counts the subjects before it, so the
// key maps follow the order of the sessions' starts, one after the other.
// Each station answers "z" to both slides, keeps the base as loaded ("n" to
// the save), leaves the summary and the program.
TEST(ConcurrentSaves, SimultaneousNewSubjectsTakeTurnsInTheKeyMaps) {
  constexpr int kStations = 8;
  const TempWorkspace workspace;
  WriteStudy(workspace);
  workspace.WriteFile("EXP.EXP", "answer_keys = alternate\n");
  {
    std::vector<std::unique_ptr<HeadlessRun>> runs;
    for (int k = 0; k < kStations; ++k) {
      const std::string script =
          "yx26EXP<Enter>03" + Subject(k) + "<Enter>" + std::string(kSlides, 'z') + "XKELP<Enter>n" + "nn0y<Space>";
      runs.push_back(
          std::make_unique<HeadlessRun>(workspace.Path(), script, std::vector<std::string>{}, std::to_string(k)));
    }
    for (int k = 0; k < kStations; ++k) {
      EXPECT_EQ(runs[static_cast<std::size_t>(k)]->Wait(), 0)
          << "station " << k << ": " << FileText(workspace.Path() / ("stderr-" + std::to_string(k) + ".txt"));
    }
  }
  // The subjects in the order of their start rows, and the key map each answer row of a subject records.
  std::vector<std::string> started;
  for (const auto& row : testing::FolderRows(workspace.Path(), /*sessions=*/true)) {
    if (row[SessionLogColumn("event")] == kSessionStartEvent) started.push_back(row[SessionLogColumn("subject")]);
  }
  std::map<std::string, std::set<std::string>> maps;
  for (const auto& row : testing::FolderRows(workspace.Path()))
    maps[row[AnswerLogColumn("subject")]].insert(row[AnswerLogColumn("key_map")]);
  ASSERT_EQ(started.size(), static_cast<std::size_t>(kStations));
  ASSERT_EQ(std::set<std::string>(started.begin(), started.end()).size(), started.size()) << "one start a subject";
  std::map<std::string, int> tally;
  for (std::size_t place = 0; place < started.size(); ++place) {
    const std::string expected = place % 2 == 0 ? "standard" : "swapped";
    EXPECT_EQ(maps[started[place]], std::set<std::string>{expected})
        << started[place] << ", the subject started " << place + 1 << ". of " << kStations;
    for (const std::string& map : maps[started[place]]) ++tally[map];
  }
  EXPECT_EQ(tally["standard"], kStations / 2);
  EXPECT_EQ(tally["swapped"], kStations / 2);
}

}  // namespace
}  // namespace kaze
