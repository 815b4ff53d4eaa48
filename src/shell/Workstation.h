#pragma once
// The program-wide objects, created in the main program's order and passed by
// reference to every menu and operation.
#include "objects/ObjectBase.h"
#include "objects/ObjectModel.h"
#include "platform/Canvas.h"
#include "platform/Console.h"
#include "platform/RandomSource.h"
#include "platform/Settings.h"
#include "shell/Screen.h"
#include "slides/SlideBase.h"

namespace kaze {

struct Workstation {
  Workstation(const Settings& program_settings, Canvas& canvas, Console& console)
      : settings(program_settings),
        screen(canvas, console),
        random(static_cast<std::uint64_t>(console.Now().count())) {}
  Workstation(const Workstation&) = delete;
  Workstation& operator=(const Workstation&) = delete;

  const Settings& settings;
  Screen screen;
  ObjectBase objects;
  SlideBase slides;
  Angles ViewAngles;
  RandomSource random;
  double Zoom = 0.0;  // set to 0 before every main-program picture, so it is fitted
  // The view of the slide management: its image maker and image description
  // files draw with these, and its menu sets them back on every pass.
  double MakerZoom = 9.969456534498022;
  double MakerPerspective = 1.0;
};

}  // namespace kaze
