// The object editor: vertices reused exactly, surfaces typed and deleted,
// parts, rotation and perspective prompts, leaving with and without saving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WorkstationBench.h"
#include "workshop/ObjectEditor.h"

namespace kaze {
namespace {

using testing::WorkstationBench;

// Checks the object editor at two levels: AddVertex and DeleteLastSurface are called directly on
// an ObjectDef, and ObjectEditor is run on a bench whose script types the object's name, the menu
// keys and the answers to the prompts. A surface is a run of vertex numbers in one flat list,
// closed when its first number comes again, so most checks compare that list as Numbers returns
// it. Key 0 leaves the editor and saves, while 7 and Esc at the menu leave without saving. A bench
// starts with two objects, KAZE at position 0 and cube at 1.
std::vector<std::int16_t> Numbers(const ObjectDef& def) {
  std::vector<std::int16_t> numbers;
  for (const SurfaceIndex& s : def.Surfaces) numbers.push_back(s.VertexNo);
  return numbers;
}

// Vertices are numbered from 1, and the number returned is what a surface stores. A repeated
// corner has to give its old number, since that is how a surface gets closed.
TEST(AddVertex, ReusesAnExactlyEqualVertexTheLastIncluded) {
  ObjectDef def;
  EXPECT_EQ(AddVertex(def, {0, 0, 0}), 1);
  EXPECT_EQ(AddVertex(def, {1, 0, 0}), 2);
  EXPECT_EQ(AddVertex(def, {1, 0, 0}), 2);  // the last vertex
  EXPECT_EQ(AddVertex(def, {0, 0, 0}), 1);
  EXPECT_EQ(AddVertex(def, {1, 0, 1e-12}), 3);  // no tolerance
  EXPECT_EQ(def.Vertices.size(), 3u);
}

// Runs are told apart by reading from the front: in 1 2 3 1 3 4 5 3 the first closes at the second
// 1, so 3 4 5 3 goes. Taking the earliest 3 as the start of the last run would leave 1 2 instead.
TEST(DeleteLastSurface, RemovesTheTrailingRunClosedByItsFirstNumber) {
  const struct {
    std::vector<std::int16_t> before, after;
  } cases[] = {
      {{1, 2, 3, 1}, {}},
      {{1, 2, 3, 1, 3, 4, 5, 3}, {1, 2, 3, 1}},  // the second starts at the last vertex
      {{1, 2, 3, 1, 4, 4}, {1, 2, 3, 1}},        // a degenerate surface of one corner
      {{1, 2, 3, 1, 4, 5, 6}, {1, 2, 3, 1}},     // an unclosed run counts as one surface
      {{1, 2}, {}},
  };
  for (const auto& c : cases) {
    ObjectDef def;
    for (auto n : c.before) def.Surfaces.push_back({n});
    // Six vertices cover the highest number used in the cases, the 6 of the unclosed run.
    def.Vertices.resize(6);
    DeleteLastSurface(def);
    EXPECT_EQ(Numbers(def), c.after);
    EXPECT_EQ(def.Vertices.size(), 6u) << "vertices stay, so other surfaces keep their numbers";
  }
}

// A corner typed at the three prompts; z may be a text like "exit".
std::string Corner(const std::string& x, const std::string& y, const std::string& z) {
  return x + "<Enter>" + y + "<Enter>" + z + "<Enter>";
}

// A closing corner ends the entry by itself, so the 0 after the corners reaches the menu and
// saves. It adds no vertex: A, B, C, A gives the numbers 1 2 3 1 but three vertices. With "exit"
// as Z the corner is still added, here as number 3, and the entry ends there. "EXIT" is merely a
// text that is no number, so that corner becomes (1,0,0) and the entry goes on.
TEST(ObjectEditor, SurfacesTypedCornerByCorner) {
  const struct {
    const char* name;
    std::string corners;
    std::vector<std::int16_t> surfaces;
    std::size_t vertices;
  } cases[] = {
      {"A, B, C and A again closes",
       Corner("0", "0", "0") + Corner("1", "0", "0") + Corner("0", "1", "0") + Corner("0", "0", "0"),
       {1, 2, 3, 1},
       3},
      {"the first corner twice closes a one-corner surface", Corner("5", "5", "5") + Corner("5", "5", "5"), {1, 1}, 1},
      {"exit as the third Z leaves an unclosed surface",
       Corner("0", "0", "0") + Corner("1", "0", "0") + Corner("0", "1", "exit"),
       {1, 2, 3},
       3},
      {"EXIT in capitals is no end",
       Corner("0", "0", "0") + Corner("1", "0", "EXIT") + Corner("0", "0", "0"),
       {1, 2, 1},
       2},
      {"a text that is no number is 0",
       Corner("a", "", "-") + Corner("1", "1", "1") + Corner("0", "0", "0"),
       {1, 2, 1},
       2},
  };
  for (const auto& c : cases) {
    WorkstationBench bench("new<Enter>3" + c.corners + "0");
    ObjectEditor(bench.ws);
    const ObjectDef* def = bench.ws.objects.At(bench.ws.objects.PositionOf("new  "));
    ASSERT_NE(def, nullptr) << c.name;
    EXPECT_EQ(Numbers(*def), c.surfaces) << c.name;
    EXPECT_EQ(def->Vertices.size(), c.vertices) << c.name;
  }
}

TEST(ObjectEditor, LeavingWithoutSavingDropsANewObjectButAnExistingOneKeepsItsChanges) {
  const std::string unclosed = "3" + Corner("0", "0", "0") + Corner("1", "0", "0") + Corner("0", "1", "exit");
  {
    WorkstationBench bench("new<Enter>" + unclosed + "7");
    ObjectEditor(bench.ws);
    // Only KAZE and cube are left; the new object is gone with its surface.
    EXPECT_EQ(bench.ws.objects.Count(), 2u);
    EXPECT_EQ(bench.ws.screen.LastKey, '1');
  }
  {
    WorkstationBench bench("cube<Enter>" + unclosed + "<Esc>");
    ObjectEditor(bench.ws);
    const ObjectDef* cube = bench.ws.objects.At(1);
    ASSERT_EQ(cube->Name, "cube ");
    const auto numbers = Numbers(*cube);
    ASSERT_GE(numbers.size(), 3u);
    // The numbers start at 9 because the three typed corners equal none of the cube's own vertices
    // and are added after them.
    EXPECT_EQ(std::vector<std::int16_t>(numbers.end() - 3, numbers.end()), (std::vector<std::int16_t>{9, 10, 11}));
  }
}

// A triangle typed corner by corner survives an Esc at any prompt of a later
// entry: the entry alone is undone (the corners of a half-typed surface, a
// half-placed part, a half-typed rotation or perspective), the editor's menu
// comes again, and "0" keeps the triangle. Esc at the menu itself still leaves.
TEST(ObjectEditor, EscAtAPromptCancelsThatEntryOnlyAndKeepsTheTypedTriangle) {
  const std::string triangle =
      "3" + Corner("0", "0", "0") + Corner("1", "0", "0") + Corner("0", "1", "0") + Corner("0", "0", "0");
  // The keys of a case start at the editor's menu and end with the Esc under test. In
  // "5400<Enter><Esc>" the 5 chooses rotation, 400 answers the first angle and Esc comes at the
  // second, so the 400 must not reach ViewAngles.
  const struct {
    const char* name;
    std::string cancelled;
  } cases[] = {
      {"a second surface at its X prompt", "3<Esc>"},
      {"a second surface after two corners, at a Z prompt",
       "3" + Corner("5", "5", "5") + Corner("6", "6", "6") + "7<Enter>7<Enter><Esc>"},
      {"a part while it is chosen", "1<Esc>"},
      {"a part at its rotation prompt", "1<Enter>1<Enter>2<Enter>3<Enter>10<Enter><Esc>"},
      {"a rotation half typed", "5400<Enter><Esc>"},
      {"a perspective", "63<Esc>"},
      {"a message answered with Esc", "2<Esc>"},
  };
  for (const auto& c : cases) {
    WorkstationBench bench("tri<Enter>" + triangle + c.cancelled + "<snap menu.png>0");
    ObjectEditor(bench.ws);
    const ObjectDef* tri = bench.ws.objects.At(bench.ws.objects.PositionOf("tri  "));
    ASSERT_NE(tri, nullptr) << c.name;
    EXPECT_EQ(Numbers(*tri), (std::vector<std::int16_t>{1, 2, 3, 1})) << c.name;
    // Corners of the cancelled surface must go from the vertices too, not only from the surface
    // list: after two of them there would be 5.
    EXPECT_EQ(tri->Vertices.size(), 3u) << c.name;
    EXPECT_TRUE(tri->Parts.empty()) << c.name;
    EXPECT_EQ(bench.ws.ViewAngles, (Angles{45, -45, 0})) << c.name;
    // The 0 that saves the triangle sets Modified; the Esc run below expects it still false.
    EXPECT_TRUE(bench.ws.objects.Modified) << c.name;
    Framebuffer menu;
    bench.Snapshot("menu.png", menu);
    EXPECT_EQ(bench.Lines(menu, 'm').front(), "Editing tri") << c.name << ": back at the editor's menu";
  }
  WorkstationBench bench("tri<Enter>" + triangle + "<Esc>");
  ObjectEditor(bench.ws);
  // PositionOf gives Count() for a name that is not in the base.
  EXPECT_EQ(bench.ws.objects.PositionOf("tri  "), bench.ws.objects.Count()) << "Esc at the menu leaves unsaved";
  EXPECT_FALSE(bench.ws.objects.Modified);
}

// One script serves two visits, the first ending at the 0 that stands alone. That visit tries to
// delete a part when there is none, adds cube twice, first with numbers and then with zeros, and
// deletes the last. The part left must therefore be the one with the origin 1, 2, 3.
TEST(ObjectEditor, PartsAddedAndDeletedAndTheOwnNameRefused) {
  WorkstationBench bench(
      "box<Enter>2<snap none.png>x"
      "1<Enter>1<Enter>2<Enter>3<Enter>10<Enter>20<Enter>99999<Enter>"
      "1<Enter>0<Enter>0<Enter>0<Enter>0<Enter>0<Enter>0<Enter>"
      "2"
      "0"
      "box<Enter>1:box<Enter><Enter>0");
  ObjectEditor(bench.ws);
  ObjectEditor(bench.ws);  // the second visit chooses the object's own name: nothing added
  const ObjectDef* box = bench.ws.objects.At(bench.ws.objects.PositionOf("box  "));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->Parts.size(), 1u);
  const PartRef& part = box->Parts.front();
  EXPECT_EQ(part.Name, "cube ");
  EXPECT_EQ(std::vector<double>({part.OriginX, part.OriginY, part.OriginZ}), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(part.RotX, 10);
  EXPECT_EQ(part.RotY, 20);
  EXPECT_EQ(part.RotZ, 32767) << "an integer past the range is brought to its end";
  EXPECT_EQ(bench.SnapshotLines("none.png", 'm').front(), "box   does not have any inherited objects.");
}

// 400 stays 400 and is not reduced to 40. The snapshots are taken at the perspective prompt before
// an answer is typed, so the second shows the 0.5 given at the first. ViewAngles belongs to the
// workstation and not to the object, so leaving with 7 keeps it.
TEST(ObjectEditor, RotationIsTakenAsTypedAndPerspectiveShownWithTwoDecimals) {
  WorkstationBench bench("cube<Enter>5400<Enter>-7<Enter><Enter>6<snap p.png>0.5<Enter>6<snap q.png><Enter>7");
  ObjectEditor(bench.ws);
  EXPECT_EQ(bench.ws.ViewAngles, (Angles{400, -7, 0}));
  Framebuffer p, q;
  bench.Snapshot("p.png", p);
  bench.Snapshot("q.png", q);
  EXPECT_EQ(bench.Lines(p, 'm').front(), "Give perspective (now  1.00):");
  EXPECT_EQ(bench.Lines(q, 'm').front(), "Give perspective (now  0.50):");
}

TEST(ObjectEditor, TheMenuNamesThePaddedObject) {
  WorkstationBench bench("cube<Enter><snap menu.png>7");
  ObjectEditor(bench.ws);
  Framebuffer menu;
  bench.Snapshot("menu.png", menu);
  const std::vector<std::string> expected{"Editing cube",          "",
                                          "0.Save structure",      "1.Add object",
                                          "2.Delete last object",  "3.Add surface",
                                          "4.Delete last surface", "5.Rotate cube",
                                          "6.Change perspective",  "7.Don't save",
                                          "8.Animate cube"};
  auto lines = bench.Lines(menu, 'm');
  // Lines below the menu's last entry are not compared.
  lines.resize(expected.size());
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(bench.Lines(menu, '1').front(), "cube");
  EXPECT_EQ(bench.Lines(menu, 'l').at(12), "1. cube");
}

TEST(ObjectEditor, EmptyNameReturnsAtOnceAndTheTitleNameChangesNothing) {
  {
    WorkstationBench bench("<Enter>");
    ObjectEditor(bench.ws);
    EXPECT_EQ(bench.ws.screen.LastKey, '1');
    EXPECT_EQ(bench.ws.objects.Count(), 2u);
  }
  {
    // Here a one-corner surface is typed under the title's name, which would give the numbers 1 1
    // if it were kept.
    WorkstationBench bench("KAZE<Enter>3" + Corner("0", "0", "0") + Corner("0", "0", "0") + "0");
    ObjectEditor(bench.ws);
    ASSERT_EQ(bench.ws.objects.Count(), 2u);
    EXPECT_NE(Numbers(*bench.ws.objects.First()), (std::vector<std::int16_t>{1, 1}));
  }
}

// The x answers the refusal, and the 0 then leaves the editor from its menu.
TEST(ObjectEditor, DeleteLastSurfaceRefusesWithoutSurfaces) {
  WorkstationBench bench("new<Enter>4<snap none.png>x0");
  ObjectEditor(bench.ws);
  Framebuffer none;
  bench.Snapshot("none.png", none);
  EXPECT_EQ(bench.Lines(none, 'm').front(), "No surfaces defined yet.");
}

}  // namespace
}  // namespace kaze
