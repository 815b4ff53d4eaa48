#pragma once
// An object turning in window `1` by small random steps until SPACE; the
// caller's angles keep the attitude of the last frame drawn.
#include "objects/ObjectModel.h"
#include "shell/Workstation.h"

namespace kaze {

// mode 'w': a wire frame fitted to the window in every frame. Any other mode:
// filled at the given zoom. Either way window `1` is clipped.
// On return LastKey is the space.
void Turntable(Workstation& ws, char mode, double zoom, double perspective, Angles& angles, const ObjectDef& object);

// One turning step, of the turntable and of the image maker's u and d: the sum
// in 16-bit arithmetic, then the remainder of 360 keeping its sign.
std::int16_t TurnedAngle(std::int16_t angle, int step);

}  // namespace kaze
