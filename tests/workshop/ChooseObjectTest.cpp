// The object browser and the delete and browse entries that use it.
#include <gtest/gtest.h>

#include <string>

#include "support/WorkstationBench.h"
#include "workshop/ChooseObject.h"
#include "workshop/ObjectManagement.h"

namespace kaze {
namespace {

using testing::WorkstationBench;

// The default base plus three more objects: KAZE, cube, aa, bb, cc.
void AddObjects(WorkstationBench& bench) {
  // The names are padded to five characters, and the tests below compare them with the padding.
  for (const char* name : {"aa   ", "bb   ", "cc   "}) {
    auto def = std::make_unique<ObjectDef>();
    def->Name = name;
    def->Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Surfaces list 1-based vertex numbers; repeating vertex 1 closes the triangle.
    def->Surfaces = {{1}, {2}, {3}, {1}};
    (void)bench.ws.objects.Add(std::move(def));
  }
}

// Browsing starts at position 1, cube, with aa, bb and cc at 2 to 4; the title object has position
// 0. Six d keys thus reach cc after three and stay there. An unknown name moves to position 5, one
// past the end: Enter there yields cc, and so does u, which steps back to 4. The :KAZE case uses
// that step to show that the title object counts as not found.
TEST(ChooseObject, PagesWithoutWrapAroundAndFindsByName) {
  const struct {
    const char* name;
    const char* script;
    const char* chosen;
  } cases[] = {
      {"u at the first position stays", "u<Enter>", "cube "},
      {"the up arrow is u", "d<Up><Up><Enter>", "cube "},
      {"d at the last position stays", "dddddd<Enter>", "cc   "},
      {"the down arrow is d", "<Down><Down><Enter>", "bb   "},
      {"Esc chooses like Enter", "d<Esc>", "aa   "},
      {"a name found; d goes on from there", ":bb<Enter>d<Enter>", "cc   "},
      {"a name found, then chosen", ":aa<Enter><Enter>", "aa   "},
      {"an unknown name gives the last object", ":zz<Enter><Enter>", "cc   "},
      {"the title object is never found by name", ":KAZE<Enter>u<Enter>", "cc   "},
      {"other keys ask again", "x5<Tab>d<Enter>", "aa   "},
  };
  // A key script is used up by its run, so a fresh bench is built per case.
  for (const auto& c : cases) {
    WorkstationBench bench(c.script);
    AddObjects(bench);
    EXPECT_EQ(ChooseObject(bench.ws, {0, 0, 0}, 1.0, "Choose: ").str(), c.chosen) << c.name;
  }
}

TEST(ChooseObject, ShowsTheObjectAndItsPositionAndLeavesTheAnglesAlone) {
  // The first d moves from cube to aa before the first snapshot; the second snapshot is taken
  // while the unknown name is still shown.
  WorkstationBench bench("d<snap second.png>:zz<Enter><snap unknown.png><Enter>");
  AddObjects(bench);
  // Three different nonzero angles, so that a reset or a swap would show.
  bench.ws.ViewAngles = {10, 20, 30};
  (void)ChooseObject(bench.ws, bench.ws.ViewAngles, 10.0, "Which one? ");
  EXPECT_EQ(bench.ws.ViewAngles, (Angles{10, 20, 30}));
  Framebuffer second, unknown;
  bench.Snapshot("second.png", second);
  bench.Snapshot("unknown.png", unknown);
  EXPECT_EQ(bench.Lines(second, 'm').front(), "Which one?");
  EXPECT_EQ(bench.Lines(second, '1').front(), "aa");
  EXPECT_EQ(bench.Lines(second, 'l').at(12), "2. aa");
  // A name nobody bears: an empty drawing numbered one past the last object.
  EXPECT_EQ(bench.Lines(unknown, '1').front(), "zz");
  EXPECT_EQ(bench.Lines(unknown, 'l').at(12), "5. zz");
}

TEST(ChooseObject, OnlyTheTitleObjectIsSaidAndGivesItsName) {
  // The snapshot is taken while the message waits for a key, and Enter then answers it.
  WorkstationBench bench("<snap said.png><Enter>");
  // With cube gone the base holds the title object alone.
  bench.ws.objects.Delete("cube ");
  EXPECT_EQ(ChooseObject(bench.ws, {0, 0, 0}, 1.0, "Choose: ").str(), "KAZE ");
  const auto lines = bench.SnapshotLines("said.png", 'm');
  EXPECT_EQ(lines.front(), "No object to choose: only the title object is in the base.");
  EXPECT_EQ(lines.at(2), "Press any key...");
}

// In the menu, 2 opens the browser at cube, so 2d and Enter delete aa, and 0 leaves. In the second
// case dd reaches bb, and Esc both deletes it and closes the menu, which is why that script has no
// final 0. LastKey has to end as 1 whichever key closed the menu.
TEST(ObjectManagementDelete, RemovesTheChosenObjectButNeverTheCube) {
  const struct {
    const char* name;
    const char* script;
    std::vector<std::string> left;
    char last_key;
  } cases[] = {
      {"the second object is deleted", "2d<Enter>0", {"KAZE ", "cube ", "bb   ", "cc   "}, '1'},
      {"Esc deletes the object shown and leaves the menu", "2dd<Esc>", {"KAZE ", "cube ", "aa   ", "cc   "}, '1'},
      {"cube is never deleted", "2<Enter>0", {"KAZE ", "cube ", "aa   ", "bb   ", "cc   "}, '1'},
  };
  for (const auto& c : cases) {
    WorkstationBench bench(c.script);
    AddObjects(bench);
    ObjectManagementMenu(bench.ws);
    std::vector<std::string> left;
    // Names are gathered in base order, so the comparison also catches a reordering.
    for (const auto& def : bench.ws.objects.Definitions()) left.push_back(def->Name.str());
    EXPECT_EQ(left, c.left) << c.name;
    EXPECT_EQ(bench.ws.screen.LastKey, c.last_key) << c.name;
  }
}

// Shows that the protection goes by name and not by position. The first 2 and Enter delete aa, now
// at position 1, leaving bb, cc and cube. Then dd moves from bb to cube, and choosing it there
// deletes nothing.
TEST(ObjectManagementDelete, AnotherObjectAtPositionOneGoesAndACubeElsewhereStays) {
  WorkstationBench bench("2<Enter>2dd<Enter>0");
  bench.ws.objects.Delete("cube ");
  AddObjects(bench);
  auto cube = std::make_unique<ObjectDef>();
  cube->Name = "cube ";
  (void)bench.ws.objects.Add(std::move(cube));  // KAZE, aa, bb, cc, cube
  ObjectManagementMenu(bench.ws);
  std::vector<std::string> left;
  for (const auto& def : bench.ws.objects.Definitions()) left.push_back(def->Name.str());
  EXPECT_EQ(left, (std::vector<std::string>{"KAZE ", "bb   ", "cc   ", "cube "}));
}

TEST(ObjectManagementMenu, RefusalsWithFewerThanThreeObjects) {
  // Each x dismisses a refusal after its snapshot; without it the next menu key would be taken as
  // the answer to the message.
  WorkstationBench bench("2<snap delete.png>x4<snap save.png>x0");
  ObjectManagementMenu(bench.ws);
  Framebuffer delete_refusal, save_refusal;
  bench.Snapshot("delete.png", delete_refusal);
  bench.Snapshot("save.png", save_refusal);
  EXPECT_EQ(bench.Lines(delete_refusal, 'm').front(), "No objects to delete in the base.");
  EXPECT_EQ(bench.Lines(save_refusal, 'm').front(), "Nothing in the current object base to save.");
  // The default base holds two objects, the title object and cube, and both refusals must leave
  // them in place.
  EXPECT_EQ(bench.ws.objects.Count(), 2u);
  EXPECT_EQ(bench.ws.screen.LastKey, '1');
}

TEST(ObjectManagementMenu, ShowsItsMenuTheTitleObjectAndTheStatus) {
  WorkstationBench bench("<snap menu.png>0");
  ObjectManagementMenu(bench.ws);
  Framebuffer menu;
  bench.Snapshot("menu.png", menu);
  // ReadCells turns gaps into spaces and drops trailing blanks, so the spacing before the help
  // hint is checked too.
  EXPECT_EQ(testing::ReadCells(menu, 2, 2, 79),
            "LumiveraKAZE 1.1: Object Management                                    F1: Help");
  const std::vector<std::string> expected{
      "Object Management", "", "1. Edit object", "2. Delete object", "3. Load other objects", "4. Save current objects",
      "5. Browse objects"};
  auto lines = bench.Lines(menu, 'm');
  // Cuts off whatever the window shows below the menu entries; a window with too few lines is
  // padded with empty ones and fails the comparison.
  lines.resize(expected.size());
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(bench.Lines(menu, '2').front(), "KAZE");
  // The status line gives position 0 and no name while the title object is on show.
  EXPECT_EQ(bench.Lines(menu, 'l').at(12), "0. none");
}

}  // namespace
}  // namespace kaze
