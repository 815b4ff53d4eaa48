#pragma once
// The program-wide objects, created in the main program's order and passed by
// reference to every menu and operation.
#include <chrono>
#include <string>

#include "objects/ObjectBase.h"
#include "objects/ObjectModel.h"
#include "objects/Render.h"
#include "platform/Canvas.h"
#include "platform/Console.h"
#include "platform/Machine.h"
#include "platform/RandomSource.h"
#include "platform/Settings.h"
#include "shell/Screen.h"
#include "slides/SlideBase.h"

namespace kaze {

constexpr double kMakerZoom = 9.969456534498022;
constexpr double kMakerPerspective = 1.0;

struct Workstation {
  Workstation(const Settings& program_settings, Canvas& canvas, Console& console)
      : settings(program_settings),
        screen(canvas, console),
        random(static_cast<std::uint64_t>(console.Now().count())) {}
  Workstation(const Workstation&) = delete;
  Workstation& operator=(const Workstation&) = delete;

  const Settings& settings;
  // This run among all that share the working folder: it names the run's logs.
  const std::string run_name = RunName(std::chrono::system_clock::now());
  Screen screen;
  ObjectBase objects;
  SlideBase slides;
  Angles ViewAngles;
  RandomSource random;
  // Every picture is drawn in these, so that the frames of a turntable or of
  // the image maker allocate nothing after the first.
  RenderBuffers render_buffers;
  double Zoom = 0.0;  // set to 0 before every main-program picture, so it is fitted
  // The view of the image maker and the image description loader, set again
  // every time the slide management menu is shown.
  double MakerZoom = kMakerZoom;
  double MakerPerspective = kMakerPerspective;
};

}  // namespace kaze
