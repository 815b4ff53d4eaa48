// Loading and saving object bases from the object management menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "objects/ObjectFile.h"
#include "support/WorkstationBench.h"
#include "workshop/ObjectManagement.h"

namespace kaze {
namespace {

using testing::WorkstationBench;

// Plays scripted keys into the object management menu and checks what loading and saving do to the
// objects in memory, the name of their base and the files. The files are put in place before the
// menu runs, and its screens are read afterwards from snapshots the script took on the way. A
// bench starts with the objects KAZE and cube under the name DEFLT, so finding these again means
// that nothing was loaded.
const std::string kOne = "KAZE \r\n\r\n\r\n\r\none  \r\n\r\n\r\n\r\n";
// An object takes four lines: its name padded to five characters, then its vertices, surfaces and
// parts, all empty here.
const std::string kTwo = "KAZE \r\n\r\n\r\n\r\ntwo  \r\n\r\n\r\n\r\nthree\r\n\r\n\r\n\r\n";

std::vector<std::string> Names(const ObjectBase& base) {
  std::vector<std::string> names;
  for (const auto& def : base.Definitions()) names.push_back(def->Name.str());
  return names;
}

// "ab" begins both ABC.STR and AB.STR, so AB.STR is read twice. Three names in the end, not five
// or more, show that a load replaces the objects instead of adding to them.
TEST(ObjectManagementLoad, TheTypedNameIsLoadedForEveryListedFileItBegins) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* typed;
    std::vector<std::string> objects;
    const char* base_name;
  } cases[] = {
      {"ab with ABC.STR and AB.STR loads AB.STR (twice) and names the base AB",
       {{"ABC.STR", kOne}, {"AB.STR", kTwo}},
       "ab",
       {"KAZE ", "two  ", "three"},
       "AB"},
      {"a lower-case file is found", {{"abc.str", kOne}}, "abc", {"KAZE ", "one  "}, "ABC"},
      {"Enter at once loads nothing and keeps the name", {{"ABC.STR", kOne}}, "", {"KAZE ", "cube "}, "DEFLT"},
  };
  for (const auto& c : cases) {
    WorkstationBench bench(std::string("3") + c.typed + "<Enter><snap after.png>0");
    for (const auto& [file, content] : c.files) bench.workspace.WriteFile(file, content);
    ObjectManagementMenu(bench.ws);
    EXPECT_EQ(Names(bench.ws.objects), c.objects) << c.name;
    EXPECT_EQ(bench.ws.objects.Name.str(), c.base_name) << c.name;
    Framebuffer after;
    bench.Snapshot("after.png", after);
    EXPECT_EQ(bench.Lines(after, 'l').at(2), std::string("(File:") + c.base_name + ")") << c.name;
  }
}

// A name no file begins, and "a", which begins ABC.STR although A.STR itself is
// not there: as for a slide base, the load says so, and the objects and their
// name stay as they were; the menu goes on after the message.
TEST(ObjectManagementLoad, ANameWithoutItsFileChangesNothingAndSaysSo) {
  struct Case {
    const char* typed;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"q", {"No file matches Q*.STR.", "", "Press any key..."}},
      {"a", {"Cannot read A.STR: No such file or directory"}},
  };
  for (const Case& c : cases) {
    // The x answers the message; without it the 0 would be taken as the answer and not leave the
    // menu.
    WorkstationBench bench(std::string("3") + c.typed + "<Enter><snap said.png>x<snap after.png>0");
    bench.workspace.WriteFile("ABC.STR", kOne);
    ObjectManagementMenu(bench.ws);
    EXPECT_EQ(Names(bench.ws.objects), (std::vector<std::string>{"KAZE ", "cube "})) << c.typed;
    EXPECT_EQ(bench.ws.objects.Name.str(), "DEFLT") << c.typed;
    Framebuffer said, after;
    bench.Snapshot("said.png", said);
    bench.Snapshot("after.png", after);
    // Window m may hold more lines than the message, so only as many as expected are compared.
    const auto lines = bench.Lines(said, 'm');
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(c.said.size())),
              c.said)
        << c.typed;
    EXPECT_EQ(bench.Lines(after, 'l').at(2), "(File:DEFLT)") << c.typed;
  }
}

// AB.STR exists, so an Esc taken as Enter would change the names. No 0 follows in the script: Esc
// alone has to end the menu.
TEST(ObjectManagementLoad, EscAtTheNameLoadsNothingAndLeavesTheMenu) {
  WorkstationBench bench("3ab<Esc>");
  bench.workspace.WriteFile("AB.STR", kTwo);
  ObjectManagementMenu(bench.ws);
  EXPECT_EQ(Names(bench.ws.objects), (std::vector<std::string>{"KAZE ", "cube "}));
  EXPECT_EQ(bench.ws.objects.Name.str(), "DEFLT");
  EXPECT_EQ(bench.ws.screen.LastKey, '1');
}

TEST(ObjectManagementLoad, AMalformedBaseIsReportedAndChangesNothing) {
  WorkstationBench bench("3bad<Enter><snap said.png>x0");
  bench.workspace.WriteFile("BAD.STR", "KAZE \r\n 1 2,5 3\r\n\r\n\r\n");
  ObjectManagementMenu(bench.ws);
  EXPECT_EQ(Names(bench.ws.objects), (std::vector<std::string>{"KAZE ", "cube "}));
  EXPECT_EQ(bench.ws.objects.Name.str(), "DEFLT");
  const auto lines = bench.SnapshotLines("said.png", 'm');
  EXPECT_EQ(lines.at(0), "BAD.STR:2: \"2,5\" is not a number");
  EXPECT_EQ(lines.at(2), "Press any key...");
}

TEST(ObjectManagementSave, WritesTheUpperCaseNameAndKeepsTheBaseName) {
  WorkstationBench bench(
      "1new<Enter>0"
      "4xy<Enter><snap saved.png>0");
  ObjectManagementMenu(bench.ws);
  ASSERT_TRUE(std::filesystem::exists(bench.workspace.Path() / "XY.STR"));
  EXPECT_EQ(bench.ws.objects.Name.str(), "DEFLT");
  ObjectBase saved;
  // Reading the file into a second base checks what was written, not what is still in memory.
  ASSERT_TRUE(LoadObjectBase(saved, "XY"));
  EXPECT_EQ(Names(saved), (std::vector<std::string>{"KAZE ", "cube ", "new  "}));
  Framebuffer shown;
  bench.Snapshot("saved.png", shown);
  EXPECT_EQ(bench.Lines(shown, 'l').at(2), "(File:DEFLT)");
}

TEST(ObjectManagementSave, AFailedSaveIsReportedAndKeepsTheOldFile) {
  WorkstationBench bench(
      "1new<Enter>0"
      "4busy<Enter><snap said.png>x0");
  // A directory of that name stands where the file should go, which makes the save fail.
  std::filesystem::create_directory(bench.workspace.Path() / "BUSY.STR");
  ObjectManagementMenu(bench.ws);
  EXPECT_TRUE(std::filesystem::is_directory(bench.workspace.Path() / "BUSY.STR"));
  Framebuffer said;
  bench.Snapshot("said.png", said);
  EXPECT_NE(bench.Lines(said, 'm').at(0).find("BUSY.STR"), std::string::npos);
  // KAZE, cube and new: the failed save loses no object from memory.
  EXPECT_EQ(bench.ws.objects.Count(), 3u);
}

}  // namespace
}  // namespace kaze
