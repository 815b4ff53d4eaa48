/*
 * Checks the arithmetic below the flattening: turning a point, projecting it, picking a vertex by
 * number and comparing two points. SetRotation must fill a RotationTrig from the same angles that
 * are then passed to TransformPoint, which adds the origin to the point and turns the sum about X,
 * Y and Z in that order. Project works on the result and scales X and Y by depth. Turned values
 * are mostly compared within a tolerance, while the cases that promise exact results use plain
 * equality.
 */
#include "objects/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "objects/ObjectFixtures.h"

namespace kaze {
namespace {

constexpr double kTolerance = 1e-12;

void ExpectNear(const Vertex& actual, const Vertex& expected) {
  EXPECT_NEAR(actual.X, expected.X, kTolerance);
  EXPECT_NEAR(actual.Y, expected.Y, kTolerance);
  EXPECT_NEAR(actual.Z, expected.Z, kTolerance);
}

// Does the two calls in the order they need: the cosines and sines first, then the transform,
// which takes the angles again to decide which turns to apply.
Vertex Turn(const Vertex& v, const Angles& a, const Vertex& origin = {}) {
  RotationTrig trig;
  SetRotation(trig, a);
  return TransformPoint(v, origin, a, trig);
}

struct TurnCase {
  Angles angles;
  Vertex point;
  Vertex expected;
};

class TurnSigns : public ::testing::TestWithParam<TurnCase> {};

// The order shows in {90, 90, 0}: X takes (0, 1, 0) to (0, 0, -1) and Y then takes that to (1, 0,
// 0). With Y first the point would end at (0, 0, -1).
TEST_P(TurnSigns, TurnsAboutXThenYThenZ) {
  const TurnCase& c = GetParam();
  ExpectNear(Turn(c.point, c.angles), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Worked, TurnSigns,
                         ::testing::Values(TurnCase{{90, 0, 0}, {0, 1, 0}, {0, 0, -1}},
                                           TurnCase{{0, 90, 0}, {1, 0, 0}, {0, 0, 1}},
                                           TurnCase{{0, 0, 90}, {1, 0, 0}, {0, -1, 0}},
                                           TurnCase{{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},  // X first, then Y
                                           TurnCase{{-90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                           TurnCase{{180, 0, 0}, {0, 1, 2}, {0, -1, -2}},
                                           TurnCase{{0, 0, 450}, {1, 0, 0}, {0, -1, 0}},   // no reduction needed
                                           TurnCase{{0, 90, 90}, {0, 0, 1}, {0, 1, 0}}));  // Y then Z

// Exact equality holds because turns by zero are skipped, not computed with cosine 1 and sine 0.
TEST(TransformPoint, NoTurnLeavesThePointExactly) {
  const Vertex v{1.25, -3.5, 7.0};
  EXPECT_EQ(Turn(v, {0, 0, 0}), v);
}

// The origin is added before the turn: (0 + 5, 0, 0) turned 90 degrees about Z gives (0, -5, 0).
// Added afterwards, it would leave the point at (5, 0, 0).
TEST(TransformPoint, OriginTurnsWithThePoint) { ExpectNear(Turn({0, 0, 0}, {0, 0, 90}, {5, 0, 0}), {0, -5, 0}); }

// The angle 7 is tested against zero and no more, since the turn itself comes from the trig
// values: about X, (1, 2, 3) becomes (1, 3, -2), a full quarter. With all angles zero the same
// trig values change nothing.
TEST(TransformPoint, SkipsExactlyTheTurnsWhoseAngleIsZero) {
  // Functions that do not match the angles show which turns are applied.
  const RotationTrig half{0.0, 0.0, 0.0, 1.0, 1.0, 1.0};  // cos 0, sin 1: a quarter turn
  const Vertex v{1, 2, 3};
  EXPECT_EQ(TransformPoint(v, {}, {0, 0, 0}, half), v);
  EXPECT_EQ(TransformPoint(v, {}, {7, 0, 0}, half), (Vertex{1, 3, -2}));
  EXPECT_EQ(TransformPoint(v, {}, {0, 7, 0}, half), (Vertex{-3, 2, 1}));
  EXPECT_EQ(TransformPoint(v, {}, {0, 0, 7}, half), (Vertex{2, -1, 3}));
}

TEST(SetRotation, FillsCosinesAndSinesOfWholeDegrees) {
  RotationTrig trig;
  SetRotation(trig, {30, -60, 180});
  EXPECT_NEAR(trig.SinX, 0.5, kTolerance);
  EXPECT_NEAR(trig.CosX, std::sqrt(3.0) / 2, kTolerance);
  EXPECT_NEAR(trig.SinY, -std::sqrt(3.0) / 2, kTolerance);
  EXPECT_NEAR(trig.CosY, 0.5, kTolerance);
  EXPECT_NEAR(trig.SinZ, 0.0, kTolerance);
  EXPECT_NEAR(trig.CosZ, -1.0, kTolerance);
}

TEST(TransformPoint, IsDeterministicToTheLastBit) {
  // The filled drawing finds a surface's closing point by exact comparison.
  const Vertex v{0.3, -1.7, 2.9};
  EXPECT_TRUE(SameVertex(Turn(v, {37, -123, 251}, {0.1, 0.2, 0.3}), Turn(v, {37, -123, 251}, {0.1, 0.2, 0.3})));
}

struct ProjectCase {
  double perspective;
  Vertex point;
  Vertex expected;
};

class Projection : public ::testing::TestWithParam<ProjectCase> {};

// The cases follow the factor 1 + p * z / (300 - z) for perspective p. With p = 1 and z = 150 it
// is 2, with p = -1 and z = 200 it is 1 - 2 = -1, which mirrors the point, and with p = 0 it is 1
// at any depth.
TEST_P(Projection, ScalesXAndYAndKeepsZ) {
  const ProjectCase& c = GetParam();
  ExpectNear(Project(c.point, c.perspective), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Worked, Projection,
                         ::testing::Values(ProjectCase{0.0, {3, -4, 250}, {3, -4, 250}},  // parallel
                                           ProjectCase{0.0, {3, -4, -900}, {3, -4, -900}},
                                           ProjectCase{1.0, {3, -4, 150}, {6, -8, 150}},  // true perspective
                                           ProjectCase{1.0, {3, -4, -300}, {1.5, -2, -300}},
                                           ProjectCase{-1.0, {3, -4, 150}, {0, 0, 150}},  // mirrored depth
                                           ProjectCase{-1.0, {3, -4, 200}, {-3, 4, 200}},
                                           ProjectCase{10.0, {1, 1, 0.5}, {1 + 5.0 / 299.5, 1 + 5.0 / 299.5, 0.5}}));

// At z = 300 the divisor is zero, and beyond it the sign would turn: 300.5 would give a factor of
// -600. The result must stay finite and on its own side, because it goes on to be fitted and
// drawn.
TEST(Project, AtOrBehindTheEyeStaysFiniteAndDoesNotFlip) {
  for (const double z : {300.0, 300.5, 1e6}) {
    const Vertex p = Project({2, -3, z}, 1.0);
    EXPECT_TRUE(std::isfinite(p.X)) << z;
    EXPECT_GT(p.X, 2.0) << z;  // far out on the same side, not mirrored
    EXPECT_LT(p.Y, -3.0) << z;
  }
  EXPECT_EQ(Project({2, -3, 300}, 0.0), (Vertex{2, -3, 300}));  // parallel ignores depth
}

// Numbers below 1 give the first vertex and numbers past the end the last, so a surface with a
// wild number still draws something and never reads outside the list.
TEST(VertexByNumber, CountsFromOneAndStaysInTheList) {
  const ObjectDef def = testing::MakeDef("tri  ", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {});
  const struct {
    std::int16_t n;
    double x;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {0, 1}, {-3, 1}, {-32768, 1}, {4, 3}, {32767, 3}};
  for (const auto& c : cases) EXPECT_EQ(VertexByNumber(def, c.n).X, c.x) << c.n;
}

// With no vertices there is nothing to clamp to, so any number gives (0, 0, 0).
TEST(VertexByNumber, WithoutVerticesGivesTheOrigin) {
  const ObjectDef empty = testing::MakeDef("none ", {}, {});
  EXPECT_EQ(VertexByNumber(empty, 1), (Vertex{0, 0, 0}));
  EXPECT_EQ(VertexByNumber(empty, 9), (Vertex{0, 0, 0}));
}

// A step of one representable value, as nextafter makes, already counts as a different point.
// There is no tolerance.
TEST(SameVertex, ComparesExactly) {
  const Vertex a{0.1, 0.2, 0.3};
  const Vertex copy = a;
  EXPECT_TRUE(SameVertex(a, copy));
  EXPECT_FALSE(SameVertex(a, {0.1, 0.2, 0.30000001}));
  EXPECT_FALSE(SameVertex(a, {0.1, std::nextafter(0.2, 1.0), 0.3}));
  EXPECT_FALSE(SameVertex(a, {std::nextafter(0.1, 0.0), 0.2, 0.3}));
}

}  // namespace
}  // namespace kaze
