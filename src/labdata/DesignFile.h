#pragma once
// The design file of `kaze-data design`: a balanced same/mirror rotation
// experiment described in a few lines, one `key = value` a line, '#' starting
// a comment, keys and words read without regard to case:
//   name        = BASE          the slide base written: BASE.SLD and BASE.EXP
//   objects     = FILE.STR      the object base the pictures are drawn from
//   mirrors     = FILE.MIR      the declared mirror pairs (default: the .MIR
//                               beside the object base, when there is one)
//   object      = A [B]         a test object and its mirror partner B (without
//                               B: A's partner in the mirrors file); one a line
//   practice_object = A [B]     the same for the practice slides, never a test object
//   axis        = y | z | x     the turn: y in depth about the vertical, z in
//                               the picture plane, x in depth about the horizontal
//   angles      = D ...         the angles between the two views, 0 to 180
//   view        = X Y Z         the view every turn starts from (the tilt), in
//                               whole degrees; the axis's own angle is the base view's
//   view_range  = FROM TO       the axis angles the pictures may take (default
//                               the whole circle, 0 360)
//   zoom        = Z             the drawing's scale, above 0
//   perspective = P             (default 0: parallel projection)
//   repeats     = N             slides per object, angle and kind (1 to 100)
//   practice    = N             practice slides, same and mirror alternating
//                               (0, or 2 and more so that both answers come)
//   seed        = N             the random draws' seed (default: a new one, printed)
//   max_run     = N             measured slides in a row with one answer (default 4)
//   iti_ms      = T             the blank after each answer (default 500), with a fixation cross
//   question    = TEXT          the slide's text (default none)
// Every required key (name, objects, object, axis, angles, zoom, repeats) once;
// `object` and `practice_object` as often as there are objects.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "objects/ObjectModel.h"
#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::labdata {

enum class TurnAxis { kX, kY, kZ };

struct DesignObject {
  std::string name;                    // as written
  std::optional<std::string> partner;  // as written; none: from the mirrors file
  std::size_t line = 0;
};

struct DesignFile {
  std::string file;  // the design file as named, for messages
  std::string name;
  std::size_t name_line = 0;
  std::string objects;
  std::size_t objects_line = 0;
  std::optional<std::string> mirrors;
  std::size_t mirrors_line = 0;
  std::vector<DesignObject> test, practice_objects;
  TurnAxis axis = TurnAxis::kY;
  std::vector<int> angles;  // as given, each 0 to 180, no angle twice
  Angles view;
  int view_from = 0, view_to = 360;  // from < to, to - from at most 360
  double zoom = 0.0;
  double perspective = 0.0;
  int repeats = 0;
  int practice = 0;
  std::size_t practice_line = 0;
  std::optional<std::uint64_t> seed;
  int max_run = 4;
  int iti_ms = 500;
  std::string question;
};

// The file's text read whole: an unknown key, a line without "=", a value
// that is not the key's, a key given twice or a required key missing is an
// error naming `file` and the line (line 0 for a key missing from the file).
// The objects are checked against their base by the design itself.
Expected<DesignFile, Error> ParseDesignFile(std::string_view text, std::string_view file);

// The axis's own angle of a view, and a view with it changed.
std::int16_t AxisAngle(const Angles& view, TurnAxis axis);
Angles WithAxisAngle(Angles view, TurnAxis axis, int degrees);

}  // namespace kaze::labdata
