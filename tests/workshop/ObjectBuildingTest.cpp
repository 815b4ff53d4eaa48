// Building objects as a person would, through the whole program: a triangle
// typed corner by corner, an object holding it as a part, the base saved.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "objects/ObjectBase.h"
#include "objects/ObjectFile.h"
#include "support/Pictures.h"
#include "support/ProgramRun.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using namespace kaze::testing;

TEST(ObjectBuilding, TypedTriangleAndAnObjectIncludingItAreSavedByteForByte) {
  TempWorkspace workspace;
  workspace.CopyDefaultBase();
  const std::string script =
      "x1"            // object management
      "1tri<Enter>3"  // a new object, a surface
      "0<Enter>0<Enter>0<Enter>"
      "2<Enter>0<Enter>0<Enter>"  // corners 1 and 2
      "0<Enter>2<Enter>0<Enter>"
      "0<Enter>0<Enter>0<Enter>"  // corner 3, then corner 1 closes
      "0"                         // saved into the base
      "1two<Enter>1d<Enter>"      // a part: the second object, tri
      "1<Enter>0<Enter>-0.5<Enter>0<Enter>90<Enter>0<Enter>"
      "<snap editor.png>0"
      "4lab<Enter>"  // the base saved as LAB
      "<snap menu.png>0"
      "0<Space>";
  const auto run = RunHeadless(workspace.Path(), script);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  const std::string deflt = FileText(workspace.Path() / "DEFLT.STR");
  EXPECT_EQ(FileText(workspace.Path() / "LAB.STR"),
            deflt +
                "tri  \r\n"
                "    0.00    0.00    0.00    2.00    0.00    0.00    0.00    2.00    0.00\r\n"
                " 1 2 3 1\r\n"
                "\r\n"
                "two  \r\n"
                "\r\n"
                "\r\n"
                " tri   0 90 0    1.00    0.00   -0.50\r\n");

  // The editor's window 1 is the renderer's own fitted wire frame of the object.
  Framebuffer editor;
  ASSERT_TRUE(LoadSnapshot(workspace.Path() / "editor.png", editor));
  ObjectBase saved;
  ASSERT_TRUE(LoadObjectBase(saved, "LAB"));
  const ObjectDef* two = saved.At(saved.PositionOf("two  "));
  ASSERT_NE(two, nullptr);
  Framebuffer expected;
  RenderInWindow(expected, saved, *two, testing::WindowOf('1'), {45, -45, 0}, 1.0);
  EXPECT_GT(InkInside(editor, testing::WindowOf('1')), 300);
  EXPECT_EQ(DifferencesInside(editor, expected, testing::WindowOf('1')), 0);
  const auto menu = LinesOf(editor, testing::WindowOf('m'));
  ASSERT_GE(menu.size(), 11u);
  EXPECT_EQ(menu[0], "Editing two");
  EXPECT_EQ(menu[7], "5.Rotate two");

  // Saving keeps the base's own name in the status panel.
  Framebuffer after;
  ASSERT_TRUE(LoadSnapshot(workspace.Path() / "menu.png", after));
  const auto panel = LinesOf(after, testing::WindowOf('l'));
  ASSERT_GE(panel.size(), 3u);
  EXPECT_EQ(panel[1], "Objects:3");
  EXPECT_EQ(panel[2], "(File:DEFLT)");
}

}  // namespace
}  // namespace kaze
