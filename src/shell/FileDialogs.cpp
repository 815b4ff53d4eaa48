#include "shell/FileDialogs.h"

#include "shell/TypedInput.h"
#include "platform/AtomicWrite.h"
#include "platform/FileFingerprint.h"
#include "platform/FileNames.h"

namespace kaze {

void ShowFailure(Workstation& ws, const Error& error) {
  ShowMessage(ws.screen, error.Message());
}

bool WriteFileOrShowFailure(Workstation& ws, std::string_view name, std::string_view text) {
  const auto written = files::WriteAtomically(name, text);
  if (!written) ShowFailure(ws, written.error());
  return written.has_value();
}

bool RefusedAsUnloadable(Workstation& ws, std::string_view typed) {
  constexpr std::size_t kLoadableLength = 5;
  if (typed.starts_with('.')) {
    ShowMessage(ws.screen, "Names beginning with \".\" cannot be loaded. ");
    return true;
  }
  if (typed.size() > kLoadableLength) {
    ShowMessage(ws.screen, "Names of more than 5 characters cannot be loaded. ");
    return true;
  }
  return false;
}

bool MaySaveOver(Workstation& ws, std::string_view file_name, const std::optional<files::FileFingerprint>& own) {
  const auto existing = files::FindIgnoringCase(file_name);
  if (!existing) return true;
  if (own && own->path == *existing) {
    if (files::FingerprintOf(file_name) == own) return true;
    ShowMessage(ws.screen, existing->filename().string() +
                               " was changed by another program since it was loaded. Save under another name. ");
    return false;
  }
  ws.screen.Ask(std::string(file_name) + " exists. Replace it? (y/n) ");
  return ws.screen.LastKey == 'y';
}

}  // namespace kaze
