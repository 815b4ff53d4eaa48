#include "experiment/Reports.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Append.h"
#include "platform/NumberFormat.h"
#include "protocol/ReportTexts.h"
#include "shell/FileDialogs.h"
#include "shell/TypedInput.h"

namespace kaze {

namespace {

constexpr std::size_t kReportNameLength = 5;

// Below the means: whose they are, and which slides they were taken from.
void ShowSummary(Workstation& ws, const OneGuySummary& summary) {
  Screen& screen = ws.screen;
  screen.SelectWindow('m', true);
  screen.ClearWindow();
  Canvas& canvas = screen.Graphics();
  for (int k = 0; k < kAngleClasses; ++k) {
    const int x = k * 6 * screen.CellWidth;
    canvas.OutTextXY(x, 1, FormatInteger(k * kDegreesPerClass));
    canvas.OutTextXY(x, screen.CellHeight, ReportTime(summary.Mean[static_cast<std::size_t>(k)]));
  }
  std::string name = summary.Name.str();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  int y = 3 * screen.CellHeight;
  canvas.OutTextXY(0, y, "Subject: " + name);
  const std::string counted = SlidesCountedText(summary.slides);
  for (std::size_t from = 0; from <= counted.size();) {
    const std::size_t end = std::min(counted.find('\r', from), counted.size());
    y += screen.CellHeight;
    canvas.OutTextXY(0, y, std::string_view(counted).substr(from, end - from));
    from = end + 1;
  }
  // Any key goes on; an extended key is taken whole, so that its second byte
  // does not answer the question that follows.
  Console& keyboard = screen.Keyboard();
  keyboard.WaitForKey();
  if (keyboard.ReadKey() == keys::kExtended) keyboard.ReadKey();
}

}  // namespace

void OneGuyReport(Workstation& ws, std::string name) {
  OfferSummary(ws, SummariseLastSubject(ws.slides), std::move(name));
}

void OfferSummary(Workstation& ws, const OneGuySummary& summary, std::string name) {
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
  // Which slides the report takes is said before it is named: a base of
  // slides with texts gives fields for none.
  const std::string name = AskFileName(
      ws, "?????.agr",
      SlidesCountedText(AllGuysSlidesCounted(ws.slides)) + "\rGive a (max 5 char) name for the All guys report: ",
      kReportNameLength);
  if (!name.empty()) WriteFileOrShowFailure(ws, name + ".agr", AllGuysReportText(ws.slides));
}

}  // namespace kaze
