#include "shell/TypedInput.h"

#include "platform/NumberRead.h"

namespace kaze {

std::string InputText(Screen& screen, std::string_view prompt, std::size_t max_length) {
  std::string typed;
  screen.InputLine(typed, prompt, max_length);
  return typed;
}

std::int16_t InputInteger(Screen& screen, std::string_view prompt) {
  return ReadInteger16(InputText(screen, prompt, kNumberLength));
}

double InputReal(Screen& screen, std::string_view prompt) {
  return ReadReal(InputText(screen, prompt, kNumberLength));
}

void ShowMessage(Screen& screen, std::string_view message) {
  screen.Ask(std::string(message) + "\rPress any key... ");
}

}  // namespace kaze
