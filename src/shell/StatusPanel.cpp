#include "shell/StatusPanel.h"

#include <string>

#include "platform/DirectoryListing.h"
#include "platform/Machine.h"
#include "platform/NumberFormat.h"

namespace kaze {

namespace {

constexpr std::string_view kTitleObjectName = "KAZE ";

void WriteLine(Screen& screen, int line, std::string_view text) {
  screen.Graphics().OutTextXY(1, line * screen.CellHeight + 1, text);
}

// A size after its label, with a unit when the bytes would run past the panel's edge.
void WriteSizeLine(Screen& screen, int line, std::string_view label, std::int64_t bytes) {
  const auto cells = static_cast<std::size_t>(screen.WindowWidth / screen.CellWidth);
  const std::size_t room = cells > label.size() ? cells - label.size() : 0;
  WriteLine(screen, line, std::string(label) + FormatByteCount(bytes, room));
}

std::string TestLine(const SlideBase& slides) {
  if (slides.Slides.empty()) return "No test.";
  const std::size_t tested = slides.TestedSubjects();
  return tested == 0 ? "Test ready." : "Tested:" + FormatInteger(static_cast<std::int64_t>(tested));
}

}  // namespace

void ShowStatus(Workstation& ws) {
  Screen& screen = ws.screen;
  screen.SelectWindow('l', true);
  screen.ClearWindow();
  // The title object is not counted, so an empty base shows -1.
  const auto objects = static_cast<std::int64_t>(ws.objects.Count()) - 1;
  WriteLine(screen, 0, "   STATUS");
  WriteLine(screen, 1, "Objects:" + FormatInteger(objects));
  WriteLine(screen, 2, "(File:" + ws.objects.Name.str() + ")");
  WriteLine(screen, 3, "Images:" + FormatInteger(ws.slides.ImageCount));
  WriteLine(screen, 4, "Slides:" + FormatInteger(static_cast<std::int64_t>(ws.slides.Slides.size())));
  WriteLine(screen, 5, TestLine(ws.slides));
  WriteLine(screen, 6, "(File:" + ws.slides.Name.str() + ")");
  // Under the slide base, the design of its slide show; nothing without options.
  if (const std::string options = OptionsStatusText(ws.slides.Options); !options.empty()) {
    WriteLine(screen, 7, options);
  }
  // How a session runs, on a line of its own, which moves the sizes down.
  int line = 8;
  if (const std::string flow = SessionFlowStatusText(ws.slides.Options); !flow.empty()) {
    WriteLine(screen, line++, flow);
  }
  WriteSizeLine(screen, line++, "Memory:", FreeMemoryBytes());
  WriteSizeLine(screen, line, "Disk:", FreeDiskBytes());
}

void ShowFileList(Workstation& ws, std::string_view mask) {
  Screen& screen = ws.screen;
  screen.SelectWindow('l', true);
  screen.ClearWindow();
  screen.Graphics().OutTextXY(1, 1, "Existent:");
  const auto names = files::ListMatching(mask);
  if (!names) return;
  int line = 1;
  for (const std::string& name : *names) {
    // Names below the window's bottom edge would be clipped away anyway.
    if (line * screen.CellHeight > screen.WindowHeight) break;
    screen.Graphics().OutTextXY(1, line * screen.CellHeight, name);
    ++line;
  }
}

void ShowCurrent(Workstation& ws, std::string_view name) {
  ShowStatus(ws);
  const std::size_t position = ws.objects.PositionOf(name);
  const std::string shown(name == kTitleObjectName ? std::string_view("none ") : name);
  WriteLine(ws.screen, 11, "Current:");
  WriteLine(ws.screen, 12, FormatInteger(static_cast<std::int64_t>(position)) + ". " + shown);
}

}  // namespace kaze
