/*
 * Joins the prompts and file writing of the calling screens to the window, so that a failed write
 * is shown to the user before the caller goes on.
 */
#include "experiment/ReportFiles.h"

#include "platform/PrintableText.h"
#include "shell/StatusPanel.h"

namespace kaze {

std::string AskFileName(Workstation& ws, std::string_view mask, std::string_view prompt, std::size_t max_length) {
  ShowFileList(ws, mask);
  std::string name;  // Esc leaves it as it is: empty
  ws.screen.InputLine(name, prompt, max_length);
  return name;
}

void ShowFailure(Workstation& ws, const files::FileError& error) {
  ws.screen.Ask(Printable(error.message) + "\rPress any key... ");
}

bool WriteFileOrShowFailure(Workstation& ws, std::string_view name, std::string_view text) {
  const auto written = files::WriteAtomically(name, text);
  if (!written) ShowFailure(ws, written.error());
  // Dismissing the message does not turn the failure into success: the caller still gets false.
  return written.has_value();
}

}  // namespace kaze
