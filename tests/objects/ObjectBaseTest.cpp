/*
 * Checks the container that owns the object definitions and finds them by name or position.
 * Position 0 belongs to the title object: Lookup passes over it, while At, PositionOf and Delete
 * do reach it. Lookup takes both name and index by reference and writes back what it settled on,
 * choosing by name if one is given and by position if the name is empty. Parts refer to
 * definitions by name alone, so adding or deleting a definition changes what other objects draw.
 */
#include "objects/ObjectBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/Flattening.h"
#include "objects/ObjectFixtures.h"

namespace kaze {
namespace {

using testing::AddDef;
using testing::MakeDef;
using testing::MakePart;

std::vector<std::string> Names(const ObjectBase& base) {
  std::vector<std::string> names;
  for (const auto& def : base.Definitions()) names.push_back(def->Name.str());
  return names;
}

// The default base's shape: the title object, then the cube.
class DefaultShapedBase : public ::testing::Test {
 protected:
  DefaultShapedBase() {
    AddDef(base, MakeDef("KAZE ", {{1, 2, 3}}, {1}));
    AddDef(base, testing::MakeCube());
  }
  ObjectBase base;
};

// Add returns null when it has taken the definition and hands the pointer back when the name is in
// use. A caller that ignores the result loses the refused definition, and the one already in the
// base stays unchanged.
TEST(ObjectBaseAdd, AppendsInOrderUnlessTheNameIsTaken) {
  ObjectBase base;
  EXPECT_EQ(base.Add(std::make_unique<ObjectDef>(MakeDef("a    ", {}, {}))), nullptr);
  EXPECT_EQ(base.Add(std::make_unique<ObjectDef>(MakeDef("b    ", {}, {}))), nullptr);
  auto same_name = std::make_unique<ObjectDef>(MakeDef("a    ", {{7, 7, 7}}, {1}));
  // Taken before the move, so that the test can show it is the same object that comes back and not
  // a copy.
  const ObjectDef* given = same_name.get();
  auto handed_back = base.Add(std::move(same_name));
  EXPECT_EQ(handed_back.get(), given);  // the caller keeps it
  EXPECT_EQ(Names(base), (std::vector<std::string>{"a    ", "b    "}));
  EXPECT_TRUE(base.At(0)->Vertices.empty());
  // Names compare exactly: case and spaces count.
  EXPECT_EQ(base.Add(std::make_unique<ObjectDef>(MakeDef("A    ", {}, {}))), nullptr);
  EXPECT_EQ(base.Add(std::make_unique<ObjectDef>(MakeDef("a", {}, {}))), nullptr);
  EXPECT_EQ(base.Count(), 4u);
}

// An unknown name gives a new, empty definition that is not yet in the base. The caller owns it
// through result.made, and result.def points into it, so def is valid no longer than made is.
TEST_F(DefaultShapedBase, LookupByNameSkipsTheTitleObject) {
  ShortName name = "KAZE";
  std::int16_t index = -1;
  const auto result = base.Lookup(name, index);
  EXPECT_EQ(name, "KAZE ");  // padded in the caller's variable
  ASSERT_NE(result.made, nullptr);
  EXPECT_EQ(result.def, result.made.get());
  EXPECT_EQ(result.def->Name, "KAZE ");
  EXPECT_TRUE(result.def->Vertices.empty() && result.def->Surfaces.empty() && result.def->Parts.empty());
  EXPECT_EQ(index, 2);  // the position it would take if appended
  EXPECT_EQ(base.Count(), 2u);
}

// For a definition found in the base, made is null and def points at the base's own object, so the
// caller must not delete it.
TEST_F(DefaultShapedBase, LookupByNameFindsFromPositionOne) {
  ShortName name = "cube";
  std::int16_t index = 0;
  const auto result = base.Lookup(name, index);
  EXPECT_EQ(result.def, base.At(1));
  EXPECT_EQ(result.made, nullptr);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(name, "cube ");
}

// "c" is padded to "c    " and then compared whole. It does not match "cubes" as a prefix, so a
// new definition is made, with the index 2 at the end of the base.
TEST(ObjectBaseLookup, NameIsPaddedAndCutToFive) {
  ObjectBase base;
  AddDef(base, MakeDef("title", {}, {}));
  AddDef(base, MakeDef("cubes", {}, {}));
  ShortName name = std::string_view("cubes and more");
  std::int16_t index = 0;
  EXPECT_EQ(base.Lookup(name, index).def, base.At(1));
  name = "c";
  const auto missing = base.Lookup(name, index);
  EXPECT_EQ(name, "c    ");
  EXPECT_NE(missing.made, nullptr);
  EXPECT_EQ(index, 2);
}

// Even in an empty base the index given is 1, not 0, and the 9 passed in is overwritten.
TEST(ObjectBaseLookup, ByNameInAnEmptyBaseGivesIndexOne) {
  ObjectBase base;
  ShortName name = "house";
  std::int16_t index = 9;
  const auto result = base.Lookup(name, index);
  EXPECT_NE(result.made, nullptr);
  EXPECT_EQ(index, 1);
}

// With four definitions the valid positions are 1 to 3: 0 and negative numbers become 1, and
// larger ones become 3. The corrected index and the name found go back to the caller.
TEST(ObjectBaseLookup, ByPositionClampsToTheDefinitionsAfterTheTitle) {
  ObjectBase base;
  for (const char* name : {"t    ", "p1   ", "p2   ", "p3   "}) AddDef(base, MakeDef(name, {}, {}));
  const struct {
    std::int16_t index, position;
  } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {32767, 3}};
  for (const auto& c : cases) {
    ShortName name;
    std::int16_t index = c.index;
    const auto result = base.Lookup(name, index);
    EXPECT_EQ(result.def, base.At(static_cast<std::size_t>(c.position))) << c.index;
    EXPECT_EQ(result.made, nullptr);
    EXPECT_EQ(index, c.position) << c.index;
    EXPECT_EQ(name, base.At(static_cast<std::size_t>(c.position))->Name) << c.index;
  }
}

// Nothing lies after the title, so there is no position to clamp to. Both results are null, and
// the caller's index and name stay as they were, so def must be tested before use.
TEST(ObjectBaseLookup, ByPositionWithFewerThanTwoDefinitionsGivesNothing) {
  for (const std::size_t count : {0u, 1u}) {
    ObjectBase base;
    if (count == 1) AddDef(base, MakeDef("only ", {}, {}));
    ShortName name;
    std::int16_t index = 5;
    const auto result = base.Lookup(name, index);
    EXPECT_EQ(result.def, nullptr);
    EXPECT_EQ(result.made, nullptr);
    EXPECT_EQ(index, 5);
    EXPECT_TRUE(name.empty());
  }
}

// Delete cuts a long name to five characters but does not pad a short one, unlike Lookup, so
// "pair" misses "pair ". It also has no special case for the title.
TEST_F(DefaultShapedBase, DeleteCutsTheNameAndRemovesOnlyThatDefinition) {
  AddDef(base, MakeDef("pair ", {}, {}, {MakePart("cube ")}));
  base.Delete("cube and rest");  // cut to "cube "
  EXPECT_EQ(Names(base), (std::vector<std::string>{"KAZE ", "pair "}));
  // Parts that named it stay as they were.
  ASSERT_EQ(base.At(1)->Parts.size(), 1u);
  EXPECT_EQ(base.At(1)->Parts[0].Name, "cube ");
  base.Delete("cube ");  // gone already: nothing happens
  base.Delete("pair");   // not padded: no such name
  EXPECT_EQ(base.Count(), 2u);
  base.Delete("KAZE ");  // the first one too
  EXPECT_EQ(Names(base), (std::vector<std::string>{"pair "}));
}

TEST_F(DefaultShapedBase, ClearEmptiesAndIsHarmlessWhenEmpty) {
  base.Clear();
  EXPECT_EQ(base.Count(), 0u);
  EXPECT_EQ(base.First(), nullptr);
  base.Clear();
  EXPECT_EQ(base.Count(), 0u);
}

// A name that is not found gives Count(), here 2, so the result must be compared with the count
// before it is used as a position. The name is neither padded nor cut.
TEST_F(DefaultShapedBase, PositionOfComparesExactlyAndCountsTheTitle) {
  EXPECT_EQ(base.PositionOf("KAZE "), 0u);
  EXPECT_EQ(base.PositionOf("cube "), 1u);
  EXPECT_EQ(base.PositionOf("cube"), 2u);
  EXPECT_EQ(base.PositionOf("CUBE "), 2u);
}

TEST_F(DefaultShapedBase, RedefiningANameChangesEveryObjectThatIncludesIt) {
  // Parts are looked up at every use: after a delete the part draws nothing,
  // after a new definition of the name it draws that one.
  AddDef(base, MakeDef("holds", {}, {}, {MakePart("cube ")}));
  // The reference stays good while other definitions come and go, because the base holds its
  // definitions through pointers. It would dangle if "holds" itself were deleted.
  const ObjectDef& holder = *base.At(2);
  // Six faces of four edges each make the cube's 24.
  EXPECT_EQ(FlattenEdges(base, holder, {}, 0.0).size(), 24u);
  base.Delete("cube ");
  EXPECT_EQ(FlattenEdges(base, holder, {}, 0.0).size(), 0u);
  EXPECT_EQ(holder.Parts[0].Name, "cube ");
  AddDef(base, MakeDef("cube ", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, 2, 3, 1}));
  EXPECT_EQ(FlattenEdges(base, holder, {}, 0.0).size(), 3u);
}

}  // namespace
}  // namespace kaze
