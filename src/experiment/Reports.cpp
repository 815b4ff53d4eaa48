#include "experiment/Reports.h"

#include <optional>
#include <string_view>

#include "platform/Files.h"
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

// The text of the file, none when there is no file yet; an old file that
// cannot be read is an error, never replaced.
Expected<std::optional<std::string>, files::FileError> OldText(std::string_view file_name) {
  if (!files::FindIgnoringCase(file_name)) return std::optional<std::string>();
  auto old = files::ReadWhole(file_name);
  if (!old) return Unexpected(old.error());
  return std::optional<std::string>(std::string(old->begin(), old->end()));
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
  // Appending is a rewrite of old + new, so a failure leaves the old lines whole.
  const std::string file_name = name + ".1gr";
  const auto old_text = OldText(file_name);
  if (!old_text) {
    ShowFailure(ws, old_text.error());
    return;
  }
  WriteFileOrShowFailure(ws, file_name, OneGuyAppendedText(*old_text, summary));
}

void AllGuysReport(Workstation& ws) {
  const std::string name =
      AskFileName(ws, "?????.agr", "Give a (max 5 char) name for the All guys report: ", kReportNameLength);
  if (!name.empty()) WriteFileOrShowFailure(ws, name + ".agr", AllGuysReportText(ws.slides));
}

}  // namespace kaze
