#include "shell/FileDialogs.h"

#include "shell/TypedInput.h"

namespace kaze {

void ShowFailure(Workstation& ws, const files::FileError& error) {
  ShowMessage(ws.screen, error.Message());
}

bool WriteFileOrShowFailure(Workstation& ws, std::string_view name, std::string_view text) {
  const auto written = files::WriteAtomically(name, text);
  if (!written) ShowFailure(ws, written.error());
  return written.has_value();
}

}  // namespace kaze
