/*
 * Checks how an object and the parts it includes are turned into one flat list of edges or points.
 * Parts are looked up by name in an ObjectBase, where position 0 is never found, so tests with
 * parts put a title object there first. Angles and origins are summed on the way down a path of
 * parts, and new records go in front, so results read backwards. FlattenedSize walks the same tree
 * but counts visits and surface entries up to a limit.
 */
#include "objects/Flattening.h"

#include <gtest/gtest.h>

#include <vector>

#include "objects/Geometry.h"
#include "objects/ObjectBase.h"
#include "objects/ObjectFixtures.h"

namespace kaze {
namespace {

using testing::AddDef;
using testing::AddTitle;
using testing::MakeDef;
using testing::MakePart;

// Six points on the X axis, so that an edge shows which vertices it joins.
ObjectDef Numbered(std::string_view name, std::initializer_list<std::int16_t> surfaces,
                   std::initializer_list<PartRef> parts = {}) {
  // Vertex n has X = n, so the X values in a result are the vertex numbers themselves.
  return MakeDef(name, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}}, surfaces, parts);
}

EdgeNode Edge(double from, double to) { return {from, 0, to, 0}; }

std::vector<double> Xs(const std::vector<Vertex>& points) {
  std::vector<double> xs;
  for (const Vertex& p : points) xs.push_back(p.X);
  return xs;
}

// A surface ends when its first number comes back: 1, 2, 3, 1 is closed, and the 4 after it starts
// a new one instead of being joined to the 1.
TEST(FlattenEdges, GivesEachSurfaceItsOwnEdgesHeadFirst) {
  ObjectBase base;
  const auto edges = FlattenEdges(base, Numbered("six  ", {1, 2, 3, 1, 4, 5, 6, 4}), {}, 0.0);
  // Made 1-2, 2-3, 3-1, 4-5, 5-6, 6-4, each put in front: no edge 1-4.
  EXPECT_EQ(edges, (std::vector<EdgeNode>{Edge(6, 4), Edge(5, 6), Edge(4, 5), Edge(3, 1), Edge(2, 3), Edge(1, 2)}));
}

// An open surface gets no closing edge: 1, 2, 3 gives two edges. A single entry gives no edge but
// still one point, so the two lists need not be empty together.
TEST(FlattenEdges, UnclosedAndSingleEntrySurfaces) {
  ObjectBase base;
  EXPECT_EQ(FlattenEdges(base, Numbered("open ", {1, 2, 3}), {}, 0.0), (std::vector<EdgeNode>{Edge(2, 3), Edge(1, 2)}));
  EXPECT_TRUE(FlattenEdges(base, Numbered("one  ", {1}), {}, 0.0).empty());
  EXPECT_EQ(FlattenPoints(base, Numbered("one  ", {1}), {}).size(), 1u);
}

// At perspective 1 the depth 150 doubles X and Y, so (1, 1) becomes (2, 2), while (2, -1) at depth
// 0 stays as it is.
TEST(FlattenEdges, ProjectsBothEnds) {
  ObjectBase base;
  const ObjectDef def = MakeDef("deep ", {{1, 1, 150}, {2, -1, 0}}, {1, 2, 1});
  const auto edges = FlattenEdges(base, def, {}, 1.0);
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[1], (EdgeNode{2, 2, 2, -1}));  // the first edge made: 1 -> 2
}

// Points are put in front one by one, so both the surfaces and the points within them are
// reversed. The closing point is kept, which is why 1 and 4 appear twice.
TEST(FlattenPoints, RunsEachSurfaceBackwardsFromTheHead) {
  ObjectBase base;
  EXPECT_EQ(Xs(FlattenPoints(base, Numbered("tri  ", {1, 2, 3, 1}), {})), (std::vector<double>{1, 3, 2, 1}));
  EXPECT_EQ(Xs(FlattenPoints(base, Numbered("two  ", {1, 2, 3, 1, 4, 5, 6, 4}), {})),
            (std::vector<double>{4, 6, 5, 4, 1, 3, 2, 1}));
}

// The object's own points come before its parts, and the parts follow in their listed order. Made
// as 1, 2, 10, 11, 20, the list reads 20, 11, 10, 2, 1.
TEST(FlattenPoints, LastPartVisitedComesFirst) {
  ObjectBase base;
  AddTitle(base);
  AddDef(base, MakeDef("a    ", {{10, 0, 0}, {11, 0, 0}}, {1, 2}));
  AddDef(base, MakeDef("b    ", {{20, 0, 0}}, {1}));
  const ObjectDef top = Numbered("top  ", {1, 2}, {MakePart("a    "), MakePart("b    ")});
  EXPECT_EQ(Xs(FlattenPoints(base, top, {})), (std::vector<double>{20, 11, 10, 2, 1}));
}

struct RemainderCase {
  std::int16_t parent, part, visited;
};

class PartAngles : public ::testing::TestWithParam<RemainderCase> {};

// The remainder takes the sign of the sum: -200 + -200 = -400 becomes -40, not 320. The sum must
// be formed in more than 16 bits, since 32767 + 32767 = 65534 would otherwise wrap to -2 instead
// of leaving 14.
TEST_P(PartAngles, SumIsReducedKeepingItsSign) {
  const RemainderCase& c = GetParam();
  const Angles child = ChildAngles({c.parent, c.parent, c.parent}, MakePart("p    ", {c.part, c.part, c.part}));
  EXPECT_EQ(child, (Angles{c.visited, c.visited, c.visited}));
}

INSTANTIATE_TEST_SUITE_P(Worked, PartAngles,
                         ::testing::Values(RemainderCase{20, 350, 10}, RemainderCase{0, -30, -30},
                                           RemainderCase{0, 370, 10}, RemainderCase{-200, -200, -40},
                                           RemainderCase{180, 180, 0}, RemainderCase{-359, 0, -359},
                                           RemainderCase{32767, 32767, 14}));  // 65534 mod 360

// The part's own angles turn its origin too: (2, 0, 0) turned 90 degrees about Z ends at (0, -2,
// 0), not at (2, 0, 0).
TEST(FlattenPoints, PartOriginTurnsWithThePart) {
  ObjectBase base;
  AddTitle(base);
  AddDef(base, MakeDef("dot  ", {{0, 0, 0}}, {1}));
  const ObjectDef top = MakeDef("top  ", {}, {}, {MakePart("dot  ", {0, 0, 90}, {2, 0, 0})});
  const auto points = FlattenPoints(base, top, {});
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NEAR(points[0].X, 0.0, 1e-12);
  EXPECT_NEAR(points[0].Y, -2.0, 1e-12);
  EXPECT_NEAR(points[0].Z, 0.0, 1e-12);
}

// Origins are added as they stand, without turning the inner one by the outer angles. Here (3, 0,
// 0) + (0, 1, 0) = (3, 1, 0), and the angles add up to 30 + 60 = 90. A single turn is then applied
// to the point plus that sum.
TEST(FlattenPoints, OriginsAndRotationsAddUpAlongThePath) {
  ObjectBase base;
  AddTitle(base);
  AddDef(base, MakeDef("dot  ", {{1, 0, 0}}, {1}));
  AddDef(base, MakeDef("mid  ", {}, {}, {MakePart("dot  ", {0, 0, 60}, {0, 1, 0})}));
  const ObjectDef top = MakeDef("top  ", {}, {}, {MakePart("mid  ", {0, 0, 30}, {3, 0, 0})});
  // The point lands where TransformPoint puts it with the summed origin and angles.
  const Angles sum{0, 0, 90};
  RotationTrig trig;
  SetRotation(trig, sum);
  const Vertex expected = TransformPoint({1, 0, 0}, {3, 1, 0}, sum, trig);
  const auto points = FlattenPoints(base, top, {});
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NEAR(points[0].X, expected.X, 1e-12);
  EXPECT_NEAR(points[0].Y, expected.Y, 1e-12);
  EXPECT_NEAR(points[0].X, 1.0, 1e-12);  // (4, 1) turned a quarter: (1, -4)
  EXPECT_NEAR(points[0].Y, -4.0, 1e-12);
}

// Compared with EXPECT_EQ, not EXPECT_NEAR: adding zero angles and a zero origin must not change
// even the last bit of a coordinate.
TEST(FlattenPoints, NeutralPartLandsExactlyWhereTheObjectDrawsAlone) {
  ObjectBase base;
  AddTitle(base);
  const ObjectDef shape = MakeDef("shape", {{0.3, 1.7, -2.2}, {1.1, 0.4, 0.9}, {-2, 0.5, 0.25}}, {1, 2, 3, 1});
  AddDef(base, shape);
  const ObjectDef holder = MakeDef("hold ", {}, {}, {MakePart("shape")});
  const Angles view{37, -45, 12};
  EXPECT_EQ(FlattenPoints(base, holder, view), FlattenPoints(base, shape, view));
  EXPECT_EQ(FlattenEdges(base, holder, view, 10.0), FlattenEdges(base, shape, view, 10.0));
}

// Three names that yield nothing: one not in the base, one held by the object at position 0, and
// an empty one. The object's own surfaces must come out as if the parts were not listed.
TEST(FlattenPoints, MissingOrUnreachablePartsContributeNothing) {
  ObjectBase base;
  AddDef(base, MakeDef("title", {{9, 9, 9}}, {1}));  // position 0: never found by name
  const ObjectDef alone = Numbered("top  ", {1, 2, 3, 1});
  const ObjectDef with_parts = Numbered("top  ", {1, 2, 3, 1}, {MakePart("ghost"), MakePart("title"), MakePart("")});
  EXPECT_EQ(FlattenPoints(base, with_parts, {}), FlattenPoints(base, alone, {}));
  EXPECT_EQ(FlattenEdges(base, with_parts, {}, 0.0), FlattenEdges(base, alone, {}, 0.0));
}

// A part whose definition is already on the current path is skipped, which ends the recursion.
// From "a" the walk goes a, b and then refuses a, giving 2 and then 3, read back as {3, 2}.
TEST(FlattenPoints, SelfIncludingDefinitionContributesOnce) {
  ObjectBase base;
  AddTitle(base);
  AddDef(base, MakeDef("loop ", {{1, 0, 0}}, {1}, {MakePart("loop ", {0, 0, 90})}));
  AddDef(base, MakeDef("a    ", {{2, 0, 0}}, {1}, {MakePart("b    ")}));
  AddDef(base, MakeDef("b    ", {{3, 0, 0}}, {1}, {MakePart("a    ")}));
  EXPECT_EQ(Xs(FlattenPoints(base, *base.At(1), {})), (std::vector<double>{1}));
  EXPECT_EQ(Xs(FlattenPoints(base, *base.At(2), {})), (std::vector<double>{3, 2}));
  // The definitions have one entry per surface, so they make points but no edges.
  EXPECT_EQ(FlattenEdges(base, *base.At(3), {}, 0.0).size(), 0u);
}

TEST(FlattenPoints, ARepeatedPartIsNotACycle) {
  // Only the current path counts: a definition placed twice side by side is drawn twice.
  ObjectBase base;
  AddTitle(base);
  AddDef(base, MakeDef("dot  ", {{1, 0, 0}}, {1}));
  // The second "dot" has its origin at 5, so its point is at 1 + 5 = 6, and as the last part
  // visited it comes first.
  const ObjectDef twice = MakeDef("two  ", {}, {}, {MakePart("dot  "), MakePart("dot  ", {}, {5, 0, 0})});
  EXPECT_EQ(Xs(FlattenPoints(base, twice, {})), (std::vector<double>{6, 1}));
}

// "two" has no vertices, but its one surface entry still counts. A part that is not found costs
// one visit, so a long list of unknown names also uses up the limit.
TEST(FlattenedSize, CountsEveryVisitAndEverySurfaceEntry) {
  ObjectBase base;
  AddTitle(base);
  AddDef(base, MakeDef("dot  ", {{1, 0, 0}}, {1, 1}));
  const ObjectDef twice = MakeDef("two  ", {}, {1}, {MakePart("dot  "), MakePart("dot  "), MakePart("ghost")});
  // two (1 + 1 entry), dot twice (1 + 2 each), ghost (1, empty)
  EXPECT_EQ(FlattenedSize(base, twice, 100), 2u + 3u + 3u + 1u);
  EXPECT_EQ(FlattenedSize(base, twice, 9), 9u);          // exactly at the limit: the whole count
  EXPECT_EQ(FlattenedSize(base, twice, 8), 9u);          // past it by the visit that passed it
  // 1 point from "two" and 2 from each "dot". The other 4 of the 9 are the visits, so the count is
  // never smaller than the list of points here.
  EXPECT_EQ(FlattenPoints(base, twice, {}).size(), 5u);  // the points are among the records
}

// The limit is tested as the walk goes, not at the end, so the result can pass it by no more than
// the last visit. A caller should read a result above the limit as "too much", not as the true
// size.
TEST(FlattenedSize, StopsSoonAfterTheLimitHoweverDeepTheInclusion) {
  // 2^60 cubes: counting them all would never end.
  ObjectBase base;
  testing::AddDoublingLevels(base, 60);
  const std::size_t size = FlattenedSize(base, *base.At(1), 1000);
  EXPECT_GT(size, 1000u);
  EXPECT_LE(size, 1000u + 31u);  // the last visit counted: the cube's 30 entries and itself
}

// One visit and one entry make 2. The two refused parts add nothing, unlike a part that is not
// found, which still counts as a visit.
TEST(FlattenedSize, SelfIncludingDefinitionIsCountedOnce) {
  ObjectBase base;
  AddTitle(base);
  AddDef(base, MakeDef("loop ", {{1, 0, 0}}, {1}, {MakePart("loop "), MakePart("loop ")}));
  EXPECT_EQ(FlattenedSize(base, *base.At(1), kFlatteningBudget), 2u);
}

}  // namespace
}  // namespace kaze
