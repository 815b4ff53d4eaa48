/*
 * Turns a typed name and starting number into a freshly drawn slide base file. Each prompt can end
 * the screen before anything is written, and the text is drawn only once the answers are in. The
 * file's state is taken before the replace question and goes with the text to the save, which ties
 * the user's "y" to the file they were asked about.
 */
#include "experiment/RandomSlideBase.h"

#include <string>

#include "platform/AtomicWrite.h"
#include "platform/FileFingerprint.h"
#include "platform/FileNames.h"
#include "platform/NumberRead.h"
#include "protocol/RandomSlideBaseText.h"
#include "shell/FileDialogs.h"
#include "shell/TypedInput.h"

namespace kaze {

namespace {

// A slide base loads by a name of at most 5 characters: the prompt takes no more.
constexpr std::size_t kNameLength = ShortName::kMaxLength;
constexpr std::size_t kStartNumberLength = 2;
constexpr std::string_view kNameHelp =
    "Give the name of the slide base to write, without the extension (.SLD): it will hold random "
    "slides of the same and of different objects at every angle. The existing slide bases are in "
    "the list in the right side of the screen.   ";
constexpr std::string_view kNumberHelp =
    "Give the number of the first slide; the numbers of the others follow it one by one.   ";
constexpr std::string_view kReplaceHelp =
    "A slide base of this name exists: answer 'y' to write the random slides in its place, any "
    "other key to keep it as it is.   ";

}  // namespace

void RandomSlideBase(Workstation& ws) {
  // This is the shared source that StartSession also plans sessions from, so its state changes
  // here even if the user then leaves without a name.
  ws.random.Seed(static_cast<std::uint64_t>(ws.screen.Keyboard().Now().count()));
  ws.screen.HelpText = kNameHelp;
  const std::string name = AskFileName(ws, "*.SLD", "Give a name for the SLD (max 5 char): ", kNameLength);
  // The empty name is tested first, so leaving the prompt never reaches the refusal check.
  if (name.empty() || RefusedAsUnloadable(ws, name)) return;
  std::string number_text;
  ws.screen.HelpText = kNumberHelp;
  // Two characters also leave room for a minus sign and one digit: -9 becomes 247 in the cast
  // below.
  ws.screen.InputLine(number_text, "Give the starting number (max 2 digits): ", kStartNumberLength);
  // The counter is 8 bits wide: -1 (which the prompt accepts) starts at 255.
  const auto first_number = static_cast<std::uint8_t>(ReadInteger16(number_text));

  const std::string file_name = name + ".SLD";
  const files::FileState asked = files::FingerprintOf(file_name);  // a change during the question counts
  if (files::FindIgnoringCase(file_name)) {
    ws.screen.HelpText = kReplaceHelp;
    ws.screen.Ask(file_name + " exists. Replace it? (y/n) ");
    // Only a lower-case "y" replaces the file; "Y" keeps it.
    if (ws.screen.LastKey != 'y') return;
  }
  const std::string text = RandomSlideBaseText(ws.random, first_number);
  const auto written =
      files::SaveIfUnchanged(file_name, asked, [&text]() -> Expected<std::string, Error> { return text; });
  if (!written) ShowSaveFailure(ws, written.error(), asked, std::nullopt);
}

}  // namespace kaze
