#pragma once
// The one in-process headless harness: a whole Workstation on the headless
// console, in a fresh temporary working directory (holding the shipped default
// base, or empty), driven by a key script in the test's own process. Tests of
// the Screen alone use its `screen`; tests of the real program as a process
// use ProgramRun.h instead. Header-only: it needs the shell, which the support
// library does not link; the test executables that include it do.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "objects/ObjectFile.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/HeadlessConsole.h"
#include "platform/KeyScript.h"
#include "platform/Settings.h"
#include "shell/Workstation.h"
#include "support/ScreenText.h"
#include "support/TempWorkspace.h"

namespace kaze::testing {

inline KeyScript ParsedScript(std::string_view text) {
  auto parsed = ParseKeyScript(text);
  if (!parsed) throw std::runtime_error(parsed.error().Message());
  return std::move(parsed).value();
}

// Image files images/IMA.1 .. IMA.count in the workspace, each a picture block
// of the screen as it is, and the slide base's image count to match.
inline void WriteImageFiles(const TempWorkspace& workspace, const Graphics& graphics, SlideBase& slides, int count) {
  std::filesystem::create_directory(workspace.Path() / "images");
  const PictureBlock block = graphics.GetImage(10, 10, 304, 304);
  for (int n = 1; n <= count; ++n) {
    workspace.WriteFile("images/IMA." + std::to_string(n), std::string(block.begin(), block.end()));
  }
  slides.ImageCount = static_cast<std::int16_t>(count);
}

class WorkstationBench {
 public:
  enum class Directory { kWithDefaultBase, kEmpty };

  // The workstation as the main program leaves it before its main menu: the
  // default base loaded and named DEFLT (unless the directory is to stay
  // empty), the view at (45, -45, 0).
  explicit WorkstationBench(std::string_view script, Directory directory = Directory::kWithDefaultBase)
      : console(frame, ParsedScript(script)) {
    if (directory == Directory::kWithDefaultBase) {
      workspace.CopyDefaultBase();
      if (!LoadObjectBase(ws.objects, "deflt")) throw std::runtime_error("the default base does not load");
      ws.objects.Name = "DEFLT";
    }
    ws.ViewAngles = {45, -45, 0};
  }

  void WriteImages(int count) { WriteImageFiles(workspace, graphics, ws.slides, count); }

  // The lines of a window of a frame as the user sees them (first_y: the y of line 0).
  std::vector<std::string> Lines(const Framebuffer& shown, char id, int first_y = 1) const {
    const WindowFrame f = ws.screen.FrameOf(id);
    return WindowLines(shown, f.x1 + 1, f.y1 + 1, f.x2 - f.x1 - 1, f.y2 - f.y1 - 1, first_y);
  }
  std::vector<std::string> Lines(char id, int first_y = 1) const { return Lines(frame, id, first_y); }
  // A window's lines joined by blanks: a message however it is wrapped.
  std::string Text(const Framebuffer& shown, char id) const {
    std::string text;
    for (const std::string& line : Lines(shown, id)) text += line + " ";
    return text;
  }

  // The lines of a window in a snapshot the script wrote into the workspace.
  std::vector<std::string> SnapshotLines(std::string_view file, char id) const {
    Framebuffer shown;
    Snapshot(file, shown);
    return Lines(shown, id);
  }

  // A snapshot the script wrote into the workspace.
  void Snapshot(std::string_view file, Framebuffer& shown) const {
    if (!LoadSnapshot(workspace.Path() / file, shown)) throw std::runtime_error("no snapshot " + std::string(file));
  }

  // The text of window `1` in a snapshot, its lines joined by one blank: the
  // F1 help as the user reads it.
  std::string HelpIn(std::string_view file) const {
    Framebuffer shown;
    Snapshot(file, shown);
    std::string text;
    for (const auto& line : Lines(shown, '1', 0))
      if (!line.empty()) text += (text.empty() ? "" : " ") + line;
    return text;
  }

  TempWorkspace workspace;
  Framebuffer frame;
  Graphics graphics{frame};
  HeadlessConsole console;
  Settings settings;
  Workstation ws{settings, graphics, console};
  Screen& screen = ws.screen;
};

// A bench in an empty working directory.
constexpr WorkstationBench::Directory kEmptyDirectory = WorkstationBench::Directory::kEmpty;

}  // namespace kaze::testing
