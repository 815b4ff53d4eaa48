// Two workstations on one folder: the one that starts second names the one
// that runs, through the whole program, and goes on only on "y"; the note a
// killed workstation left behind asks nothing and is cleared.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Presence.h"
#include "support/Pictures.h"
#include "support/ProgramRun.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::FileText;
using testing::LoadSnapshot;
using testing::RunHeadless;
using testing::TempWorkspace;

// The presence notes in the folder.
std::vector<std::string> Notes(const std::filesystem::path& folder) {
  std::vector<std::string> notes;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".kaze-station.")) notes.push_back(name);
  }
  return notes;
}

std::string WindowText(const std::filesystem::path& snapshot, char id) {
  Framebuffer shown;
  if (!LoadSnapshot(snapshot, shown)) return "no snapshot " + snapshot.string();
  std::string text;
  for (const std::string& line : testing::LinesOf(shown, testing::WindowOf(id))) text += line + " ";
  return text;
}

TEST(StationPresence, AWorkstationRunningInTheFolderIsNamedAndOnlyYGoesOn) {
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const std::string this_host = host;
  const struct {
    const char* name;
    bool other_host;  // a note of another machine, which cannot be checked; else this test's own process
    const char* answer;
    bool goes_on;
  } cases[] = {
      {"another host, n", true, "n", false},
      {"another host, y", true, "y", true},
      {"this host, a running process, Esc", false, "<Esc>", false},
      {"this host, a running process, y", false, "y", true},
  };
  for (const auto& c : cases) {
    TempWorkspace workspace;
    workspace.CopyDefaultBase();
    std::optional<PresenceFile> mine;  // the test process stands for the running workstation
    std::string named;
    if (c.other_host) {
      workspace.WriteFile(".kaze-station.lab2.1234", "lab2\n1234\n\n2024-05-01T14:03:07+02:00\n");
      named = "lab2 (process 1234, since 2024-05-01T14:03:07+02:00)";
    } else {
      auto announced = PresenceFile::Announce("2024-05-02T09:00:00+02:00");
      ASSERT_TRUE(announced) << announced.error().Message();
      mine.emplace(std::move(*announced));
      named = this_host + " (process " + std::to_string(getpid()) + ", since 2024-05-02T09:00:00+02:00)";
    }
    const std::vector<std::string> before = Notes(workspace.Path());
    const std::string script =
        std::string("<snap asked.png>") + c.answer + (c.goes_on ? "x<snap menu.png>0<Space>" : "<Space>");
    const auto run = RunHeadless(workspace.Path(), script);
    ASSERT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
    const std::string asked = WindowText(workspace.Path() / "asked.png", 'm');
    EXPECT_TRUE(asked.starts_with("Another workstation runs in this folder: " + named + ". Both would write its logs"))
        << c.name << ": " << asked;
    if (c.goes_on) {
      EXPECT_TRUE(WindowText(workspace.Path() / "menu.png", 'm').starts_with("Main Menu")) << c.name;
    }
    EXPECT_NE(run.out.find("Thank you for using LumiveraKAZE"), std::string::npos) << c.name;
    EXPECT_EQ(Notes(workspace.Path()), before) << c.name << ": the other's note stays, the program's own is gone";
  }
}

// A workstation killed while it runs leaves its note; the next one on this
// machine finds its process gone, asks nothing, and clears it.
TEST(StationPresence, TheNoteOfAKilledWorkstationIsClearedWithoutAQuestion) {
  TempWorkspace workspace;
  workspace.CopyDefaultBase();
  {
    // The title turns until the key comes: long enough to find the note.
    testing::HeadlessRun running(workspace.Path(), "<frames 100000000>x0<Space>");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Notes(workspace.Path()).empty() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    running.Kill();
  }
  ASSERT_EQ(Notes(workspace.Path()).size(), 1u) << "the running program's note, left by the kill";
  const auto run = RunHeadless(workspace.Path(), "<snap start.png>x<snap menu.png>0<Space>");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(WindowText(workspace.Path() / "start.png", 'm').starts_with("For HELP, press F1"));
  EXPECT_TRUE(WindowText(workspace.Path() / "menu.png", 'm').starts_with("Main Menu"));
  EXPECT_TRUE(Notes(workspace.Path()).empty());
}

}  // namespace
}  // namespace kaze
