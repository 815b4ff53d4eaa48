#pragma once
// The object browser: one object at a time, drawn as a fitted wire frame in
// window `1`, paged with u/d (or the arrows) or found by name with ":".
#include <string_view>

#include "shell/Workstation.h"

namespace kaze {

// The name (padded to 5 characters) of the object shown when the user presses
// Enter or Esc. The angles and the perspective shape the drawing only.
// A base with no object after the title object has nothing to offer: a message
// says so and the title object's name comes back (empty for an empty base).
ShortName ChooseObject(Workstation& ws, Angles angles, double perspective, std::string_view prompt);

}  // namespace kaze
