/*
 * Builds the dialogues for names, numbers, messages and menus on the prompts of Screen. Typed text
 * comes back as a value, while the key that answers a message or menu stays in LastKey.
 * LoadEveryMatch joins the pieces: it lists the files, reads a name, counts the files it begins
 * and runs the caller's load that many times.
 */
#include "shell/TypedInput.h"

#include <algorithm>
#include <cctype>

#include "platform/DirectoryListing.h"
#include "platform/NumberRead.h"
#include "platform/PrintableText.h"
#include "shell/StatusPanel.h"

namespace kaze {

std::string InputText(Screen& screen, std::string_view prompt, std::size_t max_length) {
  std::string typed;
  screen.InputLine(typed, prompt, max_length);
  return typed;
}

std::int16_t InputInteger(Screen& screen, std::string_view prompt) {
  return ReadInteger16(InputText(screen, prompt, kNumberLength));
}

double InputReal(Screen& screen, std::string_view prompt) { return ReadReal(InputText(screen, prompt, kNumberLength)); }

void ShowMessage(Screen& screen, std::string_view message) {
  // Whole, however long the message: "Press any key... " is never cut off.
  screen.AskWhole(Printable(message) + "\rPress any key... ");
}

std::string AskFileName(Workstation& ws, std::string_view mask, std::string_view prompt, std::size_t max_length) {
  ShowFileList(ws, mask);
  return InputText(ws.screen, prompt, max_length);
}

std::string UpperCaseName(std::string typed) {
  // NormaliseName cuts only this short copy; the upper-cased text itself is returned at its full
  // length.
  ShortName ignored;
  NormaliseName(ignored, typed);
  return typed;
}

std::size_t FilesBeginningWith(std::string_view mask, std::string_view prefix) {
  const auto listed = files::ListMatching(mask);
  // A listing that fails counts as no files, so LoadEveryMatch then reports that nothing matches.
  if (!listed) return 0;
  const auto same = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  return static_cast<std::size_t>(std::count_if(listed->begin(), listed->end(), [&](const std::string& name) {
    // The length test must come first: std::equal reads as many characters of the name as the
    // prefix has.
    return name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), name.begin(), same);
  }));
}

void AskMenu(Screen& screen, std::string_view menu, bool (*accepts)(char key)) {
  do {
    // Drawn again on every round, since F1 help answered at the prompt overwrites window `1`.
    screen.ShowLogo();
    screen.Ask(menu);
  } while (!accepts(screen.LastKey));
}

void LoadEveryMatch(Workstation& ws, std::string_view mask, std::string_view prompt,
                    const std::function<bool(const std::string& name)>& load) {
  const std::string name = UpperCaseName(AskFileName(ws, mask, prompt, ShortName::kMaxLength));
  if (name.empty()) return;
  const std::size_t matches = FilesBeginningWith(mask, name);
  if (matches == 0) {
    // A mistyped name must not look like a load that worked.
    const std::size_t dot = mask.rfind('.');
    // The mask "*.STR" gives ".STR", so the typed name "AB" is reported as "AB*.STR".
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : mask.substr(dot);
    ShowMessage(ws.screen, "No file matches " + name + "*" + std::string(extension) + ". ");
    return;
  }
  // The count is fixed before the first load, and each call gets the typed beginning, not a file's
  // full name: "AB" with AB.STR and ABC.STR listed calls load("AB") twice.
  for (std::size_t n = matches; n > 0; --n) {
    if (!load(name)) return;
  }
}

}  // namespace kaze
