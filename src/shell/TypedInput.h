#pragma once
// Texts and numbers typed at a prompt, and messages that wait for a key: the
// shapes every screen's dialogue is made of.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shell/Screen.h"
#include "shell/Workstation.h"

namespace kaze {

// Numbers are typed in at most 5 characters.
constexpr std::size_t kNumberLength = 5;

// The text typed at the prompt; it starts empty, so Esc gives an empty text.
std::string InputText(Screen& screen, std::string_view prompt, std::size_t max_length);

// A whole number or a real typed at the prompt (see NumberRead.h: no number reads as 0).
std::int16_t InputInteger(Screen& screen, std::string_view prompt);
double InputReal(Screen& screen, std::string_view prompt);

// The message, a line break and "Press any key... ", in window `m`; the key
// that answers it is in LastKey. Bytes outside printable ASCII (a file name
// from the disk, a token of a file) are shown escaped.
void ShowMessage(Screen& screen, std::string_view message);

// Shows the files matching `mask` in window `l` and reads a name of at most
// `max_length` characters at the prompt; empty when nothing was typed or Esc
// was pressed.
std::string AskFileName(Workstation& ws, std::string_view mask, std::string_view prompt, std::size_t max_length);

// A menu: the logo in window `1` and the menu text asked again until the key
// is one the menu accepts.
void AskMenu(Screen& screen, std::string_view menu, bool (*accepts)(char key));

// Asks for a base name (upper-cased) under the list of files matching `mask`
// and calls `load` with it once for every listed file whose name begins with
// it, until `load` gives false. Nothing when no name is typed: every name
// begins with the empty text. A name that begins no listed file is said to
// match nothing ("No file matches MRTO*.STR. ").
void LoadEveryMatch(Workstation& ws, std::string_view mask, std::string_view prompt,
                    const std::function<bool(const std::string& name)>& load);

// The typed name in upper case, as base names are (NormaliseName's rule).
std::string UpperCaseName(std::string typed);

// How many of the files matching `mask` have a name beginning with `prefix`,
// case ignored: a typed name is loaded once for each of them.
std::size_t FilesBeginningWith(std::string_view mask, std::string_view prefix);

}  // namespace kaze
