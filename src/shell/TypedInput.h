#pragma once
// Texts and numbers typed at a prompt, and messages that wait for a key: the
// shapes every screen's dialogue is made of.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/Screen.h"

namespace kaze {

// Numbers are typed in at most 5 characters.
constexpr std::size_t kNumberLength = 5;

// The text typed at the prompt; it starts empty, so Esc gives an empty text.
std::string InputText(Screen& screen, std::string_view prompt, std::size_t max_length);

// A whole number or a real typed at the prompt (see NumberRead.h: no number reads as 0).
std::int16_t InputInteger(Screen& screen, std::string_view prompt);
double InputReal(Screen& screen, std::string_view prompt);

// The message, a line break and "Press any key... ", in window `m`; the key
// that answers it is in LastKey.
void ShowMessage(Screen& screen, std::string_view message);

}  // namespace kaze
