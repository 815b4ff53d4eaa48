/*
 * Guards the writing of files and turns each refusal or failure into a message that waits for a
 * key. SaveTarget comes before a save: it compares the target on disk with the fingerprint of the
 * base's own file and gives the state the target must still have at the write. If that save fails,
 * ShowSaveFailure takes the same state and fingerprint and chooses the wording from them.
 */
#include "shell/FileDialogs.h"

#include <cerrno>
#include <filesystem>

#include "platform/AtomicWrite.h"
#include "platform/FileFingerprint.h"
#include "platform/FileNames.h"
#include "shell/TypedInput.h"

namespace kaze {

void ShowFailure(Workstation& ws, const Error& error) { ShowMessage(ws.screen, error.Message()); }

bool WriteFileOrShowFailure(Workstation& ws, std::string_view name, std::string_view text) {
  const auto written = files::WriteAtomically(name, text);
  if (!written) ShowFailure(ws, written.error());
  return written.has_value();
}

// The dot is tested first, so a long name beginning with one gets only that message. "ABCDE"
// passes with exactly 5 characters; "ABCDEF" is refused.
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

namespace {

std::string ChangedByAnotherProgram(std::string_view file_name, bool own_file) {
  return std::string(file_name) + " was changed by another program " +
         (own_file ? "since it was loaded" : "meanwhile") + ". Save under another name. ";
}

}  // namespace

std::optional<files::FileState> SaveTarget(Workstation& ws, std::string_view file_name,
                                           const std::optional<files::FileFingerprint>& own) {
  const auto existing = files::FindIgnoringCase(file_name);
  // An empty state stands for "no such file", so the save holds only while the name is still free.
  if (!existing) return files::FileState{};
  if (own && own->path == *existing) {
    if (files::FingerprintOf(file_name) == own) return files::FileState{own};
    ShowMessage(ws.screen, ChangedByAnotherProgram(existing->filename().string(), true));
    return std::nullopt;
  }
  files::FileState asked = files::FingerprintOf(file_name);  // a change during the question counts
  ws.screen.Ask(std::string(file_name) + " exists. Replace it? (y/n) ");
  // Only a lower-case "y" agrees; Esc, Enter and "Y" all refuse.
  if (ws.screen.LastKey != 'y') return std::nullopt;
  return asked;
}

bool IsOvertaken(const Error& error) { return error.code == ESTALE; }

void ShowSaveFailure(Workstation& ws, const Error& error, const files::FileState& expected,
                     const std::optional<files::FileFingerprint>& own) {
  if (!IsOvertaken(error)) {
    ShowFailure(ws, error);
    return;
  }
  // Without the test of `own`, a new file saved from a base that has no file would compare empty
  // with empty and be reported as changed "since it was loaded".
  const bool own_file = own && expected == own;
  ShowMessage(ws.screen, ChangedByAnotherProgram(std::filesystem::path(error.file).filename().string(), own_file));
}

}  // namespace kaze
