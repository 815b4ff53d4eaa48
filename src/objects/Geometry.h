#pragma once
// Point arithmetic of the renderer: whole-degree turns about X, Y and Z, the
// perspective projection, vertices by number and exact point comparison.
// Coordinates are right-handed: X right, Y up, Z out of the screen; the eye of
// the projection sits on the positive Z axis.
#include <cstdint>

#include "objects/ObjectModel.h"

namespace kaze {

constexpr double kEyeDistance = 300.0;  // the Z of the eye

// Cosines and sines of the angles in force, filled once per visited definition.
struct RotationTrig {
  double CosX = 1.0, CosY = 1.0, CosZ = 1.0;
  double SinX = 0.0, SinY = 0.0, SinZ = 0.0;
};

void SetRotation(RotationTrig& trig, const Angles& angles);

// v moved by origin, then turned about X, Y and Z in that order, so the origin
// turns with the point. trig must hold the functions of the same angles; the
// angles themselves only tell which turns (those of exactly 0 degrees) to skip.
Vertex TransformPoint(const Vertex& v, const Vertex& origin, const Angles& angles, const RotationTrig& trig);

// X and Y scaled by perspective * Z / (EyeDistance - Z) + 1; Z kept for depth.
Vertex Project(const Vertex& p, double perspective);

// The n-th vertex counting from 1; n <= 1 gives the first.
const Vertex& VertexByNumber(const ObjectDef& def, std::int16_t n);

// Exact equality of X, Y and Z: no tolerance.
bool SameVertex(const Vertex& a, const Vertex& b);

}  // namespace kaze
