/*
 * Fills a picture window from the result of a load, with either the picture or a line naming the
 * missing number.
 */
#include "shell/ImagePanes.h"

#include "platform/NumberFormat.h"

namespace kaze {

bool ShowImageNumber(Workstation& ws, char id, std::int16_t number) {
  return ShowLoadedImage(ws, id, number, ws.slides.LoadImage(number));
}

bool ShowLoadedImage(Workstation& ws, char id, std::int16_t number, const Expected<PictureBlock, Error>& block) {
  if (block) {
    ws.screen.ShowImage(id, *block);
    return true;
  }
  // Clearing and writing act on the selected window, so it is selected first.
  ws.screen.SelectWindow(id);
  ws.screen.ClearWindow();
  ws.screen.Graphics().OutTextXY(1, 1, "Image " + FormatInteger(number) + " missing");
  return false;
}

}  // namespace kaze
