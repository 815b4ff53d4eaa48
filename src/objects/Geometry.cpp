#include "objects/Geometry.h"

#include <cmath>
#include <numbers>

namespace kaze {

namespace {

constexpr double kDegreesPerHalfTurn = 180.0;

// Where a point at or behind the eye would divide by zero or flip the picture,
// the gap is taken as this tiny positive value: the point lands far out and its
// screen coordinate is clamped by the drawing.
constexpr double kSmallestEyeGap = 1e-9;

// A definition without vertices still answers every vertex number.
constexpr Vertex kOrigin{};

double Radians(std::int16_t degrees) { return static_cast<double>(degrees) * std::numbers::pi / kDegreesPerHalfTurn; }

}  // namespace

void SetRotation(RotationTrig& trig, const Angles& angles) {
  const double x = Radians(angles.X), y = Radians(angles.Y), z = Radians(angles.Z);
  trig.SinX = std::sin(x);
  trig.SinY = std::sin(y);
  trig.SinZ = std::sin(z);
  trig.CosX = std::cos(x);
  trig.CosY = std::cos(y);
  trig.CosZ = std::cos(z);
}

Vertex TransformPoint(const Vertex& v, const Vertex& origin, const Angles& angles, const RotationTrig& trig) {
  Vertex r{v.X + origin.X, v.Y + origin.Y, v.Z + origin.Z};
  if (angles.X != 0) {
    const double t = r.Y;
    r.Y = t * trig.CosX + r.Z * trig.SinX;
    r.Z = r.Z * trig.CosX - t * trig.SinX;
  }
  if (angles.Y != 0) {
    const double t = r.Z;
    r.Z = t * trig.CosY + r.X * trig.SinY;
    r.X = r.X * trig.CosY - t * trig.SinY;
  }
  if (angles.Z != 0) {
    const double t = r.X;
    r.X = t * trig.CosZ + r.Y * trig.SinZ;
    r.Y = r.Y * trig.CosZ - t * trig.SinZ;
  }
  return r;
}

Vertex Project(const Vertex& p, double perspective) {
  double gap = kEyeDistance - p.Z;
  if (!(gap > 0.0)) gap = kSmallestEyeGap;
  const double factor = perspective * p.Z / gap + 1.0;
  return {p.X * factor, p.Y * factor, p.Z};
}

const Vertex& VertexByNumber(const ObjectDef& def, std::int16_t n) {
  if (def.Vertices.empty()) return kOrigin;
  // A number past the end gives the last vertex: a surface typed wrongly still
  // draws, and nothing is read outside the list.
  if (n <= 1) return def.Vertices.front();
  const auto wanted = static_cast<std::size_t>(n);
  return wanted <= def.Vertices.size() ? def.Vertices[wanted - 1] : def.Vertices.back();
}

bool SameVertex(const Vertex& a, const Vertex& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

}  // namespace kaze
