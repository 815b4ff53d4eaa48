#pragma once
// The random slide base: a whole ".SLD" file for a same/different rotation
// experiment on an image set of eight objects (101 to 108) in ten views each.
// Same-object slides pair two views of one object (answer y), different-object
// slides a view of an object and one of its partner four objects on (answer
// n). Slides are drawn until every angle class 0 to 9 has three same-object
// slides, so the file ends with the 30th of them.
#include <cstdint>
#include <string>

#include "platform/RandomSource.h"

namespace kaze {

// The file's text, numbering the slides from `first_number` with an 8-bit
// counter (255 is followed by 0). The draws come from `random` in a fixed order
// per pass: the class, the kind, the object, the angle order, the angle.
std::string RandomSlideBaseText(RandomSource& random, std::uint8_t first_number);

}  // namespace kaze
