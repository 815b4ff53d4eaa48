#pragma once
// kaze-data design FILE: a same/mirror rotation experiment made in one
// command from a design file (DesignFile.h). Every test object is shown at
// every angle, as same-object slides (the object twice) and as mirror slides
// (the object and its mirror partner), `repeats` of each; practice slides use
// their own objects. The first picture of a slide is a base view drawn at
// random around the circle (or in the view range), the second is turned from
// it by the slide's angle about the axis; which is shown left is drawn too.
//
// Base views come from the views every G degrees (G the greatest common
// divisor of 360 and the angles): around the circle from a drawn offset that
// never lands on a multiple of 90 degrees where it can be helped (there a face
// of a figure built along the axes is seen edge on); in a view range from its
// first angle. At every angle above 0 degrees the
// views are chosen among those so that slide-stats finds nothing: the outline
// of every candidate pair is measured, and the slides are picked so that the
// kinds' mean area ratio and mean overlap differ by at most 0.05 and the
// overlap tells them apart with an AUC of at most 0.65 (SlideStats.h). Where
// no choice meets that, the angle is named and nothing is written unless the
// design is to be written anyway.
//
// Written: the images (each slide two new ones, never over an existing image
// file) with their rows in images/images.csv, NAME.SLD (the practice slides
// first, then the measured slides by object, angle and kind), NAME.EXP (a
// shuffled order, the practice with feedback, the run limit, a blank with a
// fixation cross after each answer; the seed in its first line) and, when the
// design file names a mirror pair that no .MIR file of the folder declares,
// NAME.MIR with the design's pairs. NAME.SLD, NAME.EXP or NAME.MIR there
// already is refused, and so is a design that needs more image numbers than
// are left.
#include <iosfwd>
#include <string>

namespace kaze::labdata {

struct DesignOptions {
  std::string file;
  bool anyway = false;  // write even where an angle cannot be matched
};

// kDone when written, kDataProblem for a design refused or unmatched,
// kUsage for a design file that cannot be read (platform/ExitCodes.h).
int RunDesign(const DesignOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kaze::labdata
