#pragma once
// The image and slide browsers: one image (or slide) at a time, paged with
// u/d (or the arrows) without wrap-around, or chosen by number with ":".
#include <cstdint>
#include <string_view>

#include "shell/Workstation.h"

namespace kaze {

// The keys every browser takes: Enter and Esc choose the one shown, ":" asks
// for a number (or a name), "u" and "d" page (the arrows arrive as u and d).
bool IsBrowserKey(char key);
bool ChoosesInBrowser(char key);

// The number of the image shown when Enter or Esc is pressed; 0 when there is none.
std::int16_t BrowseImages(Workstation& ws, std::string_view prompt);
// The position of the slide shown when Enter or Esc is pressed; 0 when there
// is none. The title stays on the title line afterwards.
std::int16_t BrowseSlides(Workstation& ws, std::string_view title);

// The status lines, then "Current" and "image: n" (resp. "slide:n"), "none" for 0 or less.
void ShowCurrentImage(Workstation& ws, std::int16_t n);
void ShowCurrentSlide(Workstation& ws, std::int16_t n);

}  // namespace kaze
