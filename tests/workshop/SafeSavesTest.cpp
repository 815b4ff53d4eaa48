// Saves that never destroy another file: the question before another file is
// replaced, the refusal to save over a file another program changed, the name
// a save leaves, names no load could find, and one image maker at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/DirectoryListing.h"
#include "platform/FileFingerprint.h"
#include "platform/FileLock.h"
#include "support/SlideFixtures.h"
#include "support/WorkstationBench.h"
#include "workshop/ObjectManagement.h"
#include "workshop/SlideManagement.h"

namespace kaze {
namespace {

using testing::FileText;
using testing::WorkstationBench;

// The message in window `m` up to "Press any key...", its lines joined.
std::string Said(const WorkstationBench& bench, const Framebuffer& shown) {
  std::string said;
  for (const std::string& line : bench.Lines(shown, 'm')) {
    if (line.empty() || line == "Press any key...") break;
    said += (said.empty() ? "" : " ") + line;
  }
  return said;
}

constexpr std::string_view kTwoSubjects = "rot\r\n \" 1 2 y ANNA  1.52 y BEN   0.90 n\r\n";

TEST(SaveSlideBase, AnotherExistingFileIsReplacedOnlyOnY) {
  struct Case {
    const char* answer;
    bool replaced;
  };
  for (const Case c : {Case{"n", false}, Case{"<Esc>", false}, Case{"Y", false}, Case{"y", true}}) {
    WorkstationBench bench(std::string("7rot<Enter><snap ask.png>") + c.answer + "0");
    bench.workspace.WriteFile("rot.SLD", kTwoSubjects);
    testing::AddSlide(bench.ws.slides, 3, 4, 'n', {});
    SlideManagementMenu(bench.ws);
    Framebuffer ask;
    bench.Snapshot("ask.png", ask);
    EXPECT_EQ(bench.Lines(ask, 'm').at(0), "ROT.SLD exists. Replace it? (y/n)") << c.answer;
    const std::string now = FileText(bench.workspace.Path() / "rot.SLD");
    if (c.replaced) {
      EXPECT_EQ(now, "rot\r\n \" 3 4 n\r\n") << "replaced under its own spelling, its note line kept";
      EXPECT_EQ(bench.ws.slides.Name, "ROT");
      EXPECT_FALSE(bench.ws.slides.Modified);
    } else {
      EXPECT_EQ(now, kTwoSubjects) << c.answer;
      EXPECT_EQ(bench.ws.slides.Name, "none") << c.answer;
      EXPECT_TRUE(bench.ws.slides.Modified) << c.answer;
    }
    EXPECT_FALSE(std::filesystem::exists(bench.workspace.Path() / "ROT.SLD")) << "no second spelling";
  }
}

// After a save under a name the base is that file: the next save to it asks
// nothing (the script has no key for a question), and a new name is taken.
TEST(SaveSlideBase, TheSavedNameIsTheBasesOwnFile) {
  WorkstationBench bench(
      "7new<Enter>"
      "7new<Enter>"
      "0");
  testing::AddSlide(bench.ws.slides, 1, 2, 'y', {});
  SlideManagementMenu(bench.ws);
  EXPECT_EQ(bench.ws.slides.Name, "NEW");
  EXPECT_EQ(FileText(bench.workspace.Path() / "NEW.SLD"), "\r\n \" 1 2 y\r\n");
  ASSERT_TRUE(bench.ws.slides.File);
  EXPECT_EQ(bench.ws.slides.File, files::FingerprintOf("NEW.SLD"));
}

// Another workstation saved the base's own file meanwhile: its answers stay.
// A change of one byte that keeps the size and the modification time is
// found by the content hash.
TEST(SaveSlideBase, AFileAnotherProgramChangedIsNeverReplaced) {
  const std::string theirs = "rot\r\n \" 1 2 y ANNA  1.52 y CARL  0.80 y\r\n";
  for (const bool same_size_and_time : {false, true}) {
    WorkstationBench bench("7exp<Enter><snap said.png>x0");
    bench.workspace.WriteFile("EXP.SLD", kTwoSubjects);
    ASSERT_TRUE(bench.ws.slides.Load("EXP"));
    testing::AddSlide(bench.ws.slides, 3, 4, 'n', {});
    const auto path = bench.workspace.Path() / "EXP.SLD";
    const auto loaded_time = std::filesystem::last_write_time(path);
    std::string changed = same_size_and_time ? std::string(kTwoSubjects) : theirs;
    if (same_size_and_time) changed[changed.find("BEN")] = 'X';
    bench.workspace.WriteFile("EXP.SLD", changed);
    if (same_size_and_time) std::filesystem::last_write_time(path, loaded_time);
    SlideManagementMenu(bench.ws);
    Framebuffer said;
    bench.Snapshot("said.png", said);
    EXPECT_EQ(Said(bench, said),
              "EXP.SLD was changed by another program since it was loaded. Save under another name.");
    EXPECT_EQ(FileText(path), changed);
    EXPECT_TRUE(bench.ws.slides.Modified);
  }
}

TEST(SaveSlideBase, AHiddenNameIsRefused) {
  WorkstationBench bench("7.rot<Enter><snap said.png>x0");
  testing::AddSlide(bench.ws.slides, 1, 2, 'y', {});
  SlideManagementMenu(bench.ws);
  Framebuffer said;
  bench.Snapshot("said.png", said);
  EXPECT_EQ(Said(bench, said), "Names beginning with \".\" cannot be loaded.");
  EXPECT_FALSE(std::filesystem::exists(bench.workspace.Path() / ".ROT.SLD"));
  EXPECT_EQ(bench.ws.slides.Name, "none");
}

TEST(SaveObjects, AnotherExistingFileIsReplacedOnlyOnY) {
  const std::string other = "LAB  \r\n 0\r\n 0\r\n 0\r\n";
  for (const bool replace : {false, true}) {
    WorkstationBench bench(std::string("1new<Enter>0"
                                       "4lab<Enter><snap ask.png>") +
                           (replace ? "y" : "n") + "0");
    bench.workspace.WriteFile("LAB.STR", other);
    ObjectManagementMenu(bench.ws);
    Framebuffer ask;
    bench.Snapshot("ask.png", ask);
    EXPECT_EQ(bench.Lines(ask, 'm').at(0), "LAB.STR exists. Replace it? (y/n)");
    const std::string now = FileText(bench.workspace.Path() / "LAB.STR");
    EXPECT_EQ(now == other, !replace);
    EXPECT_EQ(now.find("new  ") != std::string::npos, replace);
    EXPECT_EQ(bench.ws.objects.Modified, !replace);
  }
}

// The base loaded at start-up is its own file: saving back asks nothing,
// but not after another program has rewritten it.
TEST(SaveObjects, TheOwnFileIsSavedWithoutAQuestionUnlessAnotherProgramChangedIt) {
  {
    WorkstationBench bench(
        "1new<Enter>0"
        "4deflt<Enter>0");
    bench.ws.objects.File = files::FingerprintOf("DEFLT.STR");
    ObjectManagementMenu(bench.ws);
    EXPECT_NE(FileText(bench.workspace.Path() / "DEFLT.STR").find("new  "), std::string::npos);
    EXPECT_FALSE(bench.ws.objects.Modified);
  }
  {
    WorkstationBench bench(
        "1new<Enter>0"
        "4deflt<Enter><snap said.png>x0");
    bench.ws.objects.File = files::FingerprintOf("DEFLT.STR");
    const std::string theirs = FileText(bench.workspace.Path() / "DEFLT.STR") + "more \r\n 0\r\n 0\r\n 0\r\n";
    bench.workspace.WriteFile("DEFLT.STR", theirs);
    ObjectManagementMenu(bench.ws);
    Framebuffer said;
    bench.Snapshot("said.png", said);
    EXPECT_EQ(Said(bench, said),
              "DEFLT.STR was changed by another program since it was loaded. Save under another name.");
    EXPECT_EQ(FileText(bench.workspace.Path() / "DEFLT.STR"), theirs);
  }
}

// While another program (here: another holder of the lock) makes or loads
// images, this one neither makes nor loads any.
TEST(ImagesLock, ASecondImageMakerOrDescriptionRunIsRefused) {
  for (const char* entry : {"1", "2"}) {
    WorkstationBench bench(std::string(entry) + "<snap busy.png>x0");
    std::filesystem::create_directory(bench.workspace.Path() / "images");
    auto held = files::TransientFileLock::Acquire("images/.kaze-images.lock", files::FileLock::Wait::kNo);
    ASSERT_TRUE(held) << held.error().Message();
    SlideManagementMenu(bench.ws);
    Framebuffer busy;
    bench.Snapshot("busy.png", busy);
    EXPECT_EQ(Said(bench, busy),
              "Another program is making or loading images in images/. Try again when it has finished.")
        << entry;
    EXPECT_TRUE(files::ListMatching("images/ima.*")->empty());
  }
}

// The lock that keeps two runs off images/ is there only while one runs:
// after the image maker and a description file, images/ holds the images and
// their manifest alone.
TEST(ImagesLock, NoRunLeavesItsLockInImages) {
  WorkstationBench bench(
      "1<Enter>r<Esc>"
      "2views<Enter>"
      "0");
  bench.workspace.WriteFile("VIEWS.IDF", "one view\r\n1  cube 0 1 0 0 0\r\n");
  SlideManagementMenu(bench.ws);
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(bench.workspace.Path() / "images")) {
    entries.push_back(entry.path().filename().string());
  }
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"IMA.1", "IMA.2", "images.csv"}));
}

}  // namespace
}  // namespace kaze
