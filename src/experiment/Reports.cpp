#include "experiment/Reports.h"

#include <optional>
#include <string_view>

#include "platform/Append.h"
#include "platform/NumberFormat.h"
#include "protocol/ReportTexts.h"
#include "shell/FileDialogs.h"
#include "shell/TypedInput.h"

namespace kaze {

namespace {

constexpr std::size_t kReportNameLength = 5;

void ShowSummary(Workstation& ws, const OneGuySummary& summary) {
  Screen& screen = ws.screen;
  screen.SelectWindow('m', true);
  screen.ClearWindow();
  for (int k = 0; k < kAngleClasses; ++k) {
    const int x = k * 6 * screen.CellWidth;
    screen.Graphics().OutTextXY(x, 1, FormatInteger(k * kDegreesPerClass));
    screen.Graphics().OutTextXY(x, screen.CellHeight, ReportTime(summary.Mean[static_cast<std::size_t>(k)]));
  }
  // Any key goes on; an extended key is taken whole, so that its second byte
  // does not answer the question that follows.
  Console& keyboard = screen.Keyboard();
  keyboard.WaitForKey();
  if (keyboard.ReadKey() == keys::kExtended) keyboard.ReadKey();
}

}  // namespace

void OneGuyReport(Workstation& ws, std::string name) {
  const OneGuySummary summary = SummariseLastSubject(ws.slides);
  ShowSummary(ws, summary);
  ws.screen.Ask("Do you want to save 1guy? ");
  if (ws.screen.LastKey != 'y') return;
  if (name.empty()) {
    name = AskFileName(ws, "?????.1gr", "Give a (max 5 char) name for the 1guy report: ", kReportNameLength);
    if (name.empty()) return;
  }
  // Appended under the file's lock, never rewritten: another workstation
  // appending at the same moment keeps its line, and a new file gets the
  // header from whichever writer finds it empty.
  const auto appended = files::AppendUnderLock(name + ".1gr", [&summary](std::string_view current) {
    const std::optional<std::string> old =
        current.empty() ? std::nullopt : std::optional<std::string>(std::string(current));
    return OneGuyAppendedText(old, summary).substr(current.size());
  });
  if (!appended) ShowFailure(ws, appended.error());
}

void AllGuysReport(Workstation& ws) {
  const std::string name =
      AskFileName(ws, "?????.agr", "Give a (max 5 char) name for the All guys report: ", kReportNameLength);
  if (!name.empty()) WriteFileOrShowFailure(ws, name + ".agr", AllGuysReportText(ws.slides));
}

}  // namespace kaze
