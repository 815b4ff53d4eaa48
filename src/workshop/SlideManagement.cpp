/*
 * Runs the slide menu: pictures and slides are made, loaded, browsed, saved and reported on, with
 * ws.slides as the shared state. Each pass restores the image maker's settings, redraws the title
 * object and the status, asks for a key and lets Act run one entry. Entries that create images
 * first take the lock on images/ and hold it until they are done. Several entries put a digit in
 * LastKey before returning, so that a key pressed at their own prompts is not read by the loop as
 * a wish to leave.
 */
#include "workshop/SlideManagement.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "objects/Render.h"
#include "platform/FileLock.h"
#include "platform/FileNames.h"
#include "platform/NumberFormat.h"
#include "protocol/ReportTexts.h"
#include "shell/FileDialogs.h"
#include "shell/StatusPanel.h"
#include "shell/TypedInput.h"
#include "workshop/Browsers.h"
#include "workshop/ImageDescriptionLoader.h"
#include "workshop/ImageMaker.h"

namespace kaze {

namespace {

constexpr std::string_view kTitle = "Slide Management                                     F1: Help";
constexpr std::string_view kHelp =
    "The first window shows current image; Use up-down to choose; Make image from an object; "
    "Load a file containing image descriptions; Make slide for a slide show; Browse images and "
    "slides.    ";
constexpr std::string_view kMenu =
    "Slide Management\r1. Make image\r2. Load image descriptions\r3. Browse images\r"
    "4. Make slide\r5. Browse slides\r6. Load slide base\r7. Save current slide base\r"
    "8. Write report file on current slide base ";
constexpr std::string_view kSlideTextHelp =
    "Write exactly the text you want to see in the slide you build. The text will wrap by "
    "itself. Delete with Backspace. Don't exceed 255 chars. ";
// Starts with a space because MakeSlide puts "Slide " and the number in front of it.
constexpr std::string_view kLeftOutForText =
    " has a text: the subject reports (1guy and All guys) leave out the slides with a text, so they will not "
    "count its answers; the slide report lists them. This is said once for the slide base.";
constexpr std::string_view kDescriptionsHelp =
    "Give the name (without extension .IDF) of the image definition file you want: choose from "
    "the list in the right side of the screen. ";
constexpr std::string_view kLoadHelp =
    "Give the name of the slide base to be loaded: choose from the list in the right side of the "
    "screen. Give the name in upper case and without the extension (.SLD).    ";
constexpr std::string_view kImagesBusy =
    "Another program is making or loading images in images/. Try again when it has finished. ";
constexpr std::string_view kDescriptionMask = "?????.IDF";
constexpr std::string_view kSlideBaseMask = "?????.SLD";
const Angles kDisplayAngles{45, -45, 0};
constexpr double kDisplayPerspective = 10.0;

// "0" is let through for LeavesMenu alone; Act has no case for it.
bool IsMenuKey(char key) { return (key >= '0' && key <= '8') || key == keys::kEsc; }
bool LeavesMenu(char key) { return key == '0' || key == keys::kEsc; }

// The title object filled at the maker's fixed zoom.
void ShowMenuPicture(Workstation& ws) {
  ws.screen.SelectWindow('2');
  ws.screen.ClearWindow();
  // With an empty object base the window just stays blank. The zoom drawn with is ws.MakerZoom, so
  // the menu loop has to reset it before calling this.
  if (const ObjectDef* title = ws.objects.First()) {
    Render(ws.screen.Graphics(), ws.render_buffers, ws.objects, *title, kPictureRect, kDisplayAngles,
           kDisplayPerspective, ws.MakerZoom);
  }
}

// One image maker or description run at a time on images/, in this program
// or another on the same folder: two at once would take each other's numbers.
// The lock's file is there only while a run holds it.
std::optional<ImagesLock> LockImages(Workstation& ws) {
  // Does not wait: a lock held elsewhere is reported at once, and the user can try again from the
  // menu.
  auto lock = ImagesLock::Acquire(files::FileLock::Wait::kNo);
  if (lock) return std::move(*lock);
  // A busy folder gets its own advice; another failure is shown in the words of the error. Either
  // way the user has been told, so callers just return on an empty result.
  ShowMessage(ws.screen, IsImagesBusy(lock.error()) ? std::string(kImagesBusy) : lock.error().Message());
  return std::nullopt;
}

void MakeImage(Workstation& ws) {
  // The lock lives as long as the if statement, so it is held until the image maker returns. The
  // number is worked out only once the lock is held: with 12 images the next one is "13".
  if (const auto lock = LockImages(ws)) ImageMaker(ws, *lock, FormatInteger(ws.slides.ImageCount + 1));
}

void MakeSlide(Workstation& ws) {
  Screen& screen = ws.screen;
  if (ws.slides.ImageCount == 0) {
    ShowMessage(screen, "To make a slide you need at least one image.");
    return;
  }
  screen.SelectWindow('m');
  screen.ClearWindow();
  // Counted before the new slide is added: with 4 slides in the base the prompts speak of Slide 5.
  const std::string number = FormatInteger(static_cast<std::int64_t>(ws.slides.Slides.size()) + 1);
  screen.HelpText = kSlideTextHelp;
  screen.Ask("Write here the text you need in Slide " + number +
             ". \rPress any key to start. When you end the text, press <Enter> ");
  auto slide = std::make_unique<Slide>();
  slide->Text = InputText(screen, "", LongText::kMaxLength);
  slide->Image1 = BrowseImages(ws, "Choose image for the first view pane (u,d,^,v,:)");
  slide->Image2 = BrowseImages(ws, "Choose image for the second view pane (u,d,^,v,:)");
  screen.Ask("What is the correct answer for Slide " + number + "?(y/n): ");
  // Has to follow the question directly, since the next prompt or message can replace LastKey.
  slide->Correct = screen.LastKey;  // stored as pressed
  // Said for the first such slide of the base only: a base of questions
  // would hear it with every slide.
  const bool first_with_text =
      LeftOutForItsText(*slide) &&
      std::ranges::none_of(ws.slides.Slides, [](const auto& made) { return LeftOutForItsText(*made); });
  // The test for the first slide with a text must come before this line: the move leaves `slide`
  // empty, and a search made afterwards could find the new slide itself.
  ws.slides.AddSlide(std::move(slide));
  if (first_with_text) ShowMessage(screen, "Slide " + number + std::string(kLeftOutForText));
  // LastKey may still hold the answer or the key that closed the message; "3" does not leave the
  // menu.
  screen.LastKey = '3';
}

void LoadDescriptions(Workstation& ws) {
  // Held from before the name is asked until the last matching file is done, so no other run can
  // take image numbers between two files.
  const auto lock = LockImages(ws);
  if (!lock) return;
  ws.screen.HelpText = kDescriptionsHelp;
  LoadEveryMatch(ws, kDescriptionMask,
                 "Remember you work on objects from: " + ws.objects.Name.str() + ", for slides in: " +
                     ws.slides.Name.str() + ".\rGive the image description file name(max5chars):  ",
                 [&ws, &lock](const std::string& name) {
                   (void)LoadImageDescriptions(ws, *lock, name);
                   // The result of a file is dropped and true given, so a file that fails does not
                   // stop the ones after it. The slide base loader gives false in that case.
                   return true;
                 });
  ws.screen.LastKey = '5';
}

// An empty name loads nothing: it would empty the slide base, unsaved slides and answers included.
void LoadSlideBase(Workstation& ws) {
  ws.screen.HelpText = kLoadHelp;
  // Outlives the single loads so that the message can wait until all are done. Each good load
  // overwrites it, so the last one counts; a failed load returns before touching it.
  std::optional<OptionsFileError> options_refused;
  LoadEveryMatch(ws, kSlideBaseMask,
                 "Until now you were working on " + ws.slides.Name.str() + "\rGive the slide base name(max5chars):  ",
                 [&ws, &options_refused](const std::string& name) {
                   const auto loaded = ws.slides.Load(name);
                   if (!loaded) {
                     ShowMessage(ws.screen, loaded.error().Message());  // the slide base stays as it was
                     return false;
                   }
                   options_refused = loaded->options_refused;  // said once, not once per load
                   return true;
                 });
  if (options_refused) ShowMessage(ws.screen, RefusedOptionsMessage(*options_refused));
  ws.screen.LastKey = '5';
}

void SaveSlideBase(Workstation& ws) {
  Screen& screen = ws.screen;
  // Both must be missing to refuse: a base with 3 images and no slides yet can be saved.
  if (ws.slides.Slides.empty() && ws.slides.ImageCount == 0) {
    ShowMessage(screen, "Nothing in the current slide base to save.");
    return;
  }
  const std::string typed = UpperCaseName(AskFileName(
      ws, kSlideBaseMask,
      "Current Slide Database: " + ws.slides.Name.str() + "\rGive a save name (max5chars):  ", ShortName::kMaxLength));
  // Nested conditions instead of early returns, so that an empty or refused name also reaches the
  // LastKey line at the end. An empty name is never passed to RefusedAsUnloadable.
  if (!typed.empty() && !RefusedAsUnloadable(ws, typed)) {
    if (const auto expected = SaveTarget(ws, SlideFileName(typed), ws.slides.File)) {
      if (const auto saved = ws.slides.SaveIfUnchanged(typed, *expected); !saved) {
        ShowSaveFailure(ws, saved.error(), *expected, ws.slides.File);
      }
    }
  }
  screen.LastKey = '6';
}

void WriteReport(Workstation& ws) {
  if (ws.slides.Slides.empty()) {
    ShowMessage(ws.screen, "No slides defined in this slide base. No report generated. ");
    return;
  }
  // Slides alone are not enough: with no tested subject the report is refused before a file name
  // is asked for.
  if (ws.slides.TestedSubjects() == 0) {
    ShowMessage(ws.screen, "No subject has taken this slide-test. No report generated. ");
    return;
  }
  WriteSlideReport(ws);
}

void Act(Workstation& ws) {
  switch (ws.screen.LastKey) {
    case '1': MakeImage(ws); break;
    case '2': LoadDescriptions(ws); break;
    // MakeSlide keeps what this browser returns as a slide's image; here it is only for looking,
    // so the result is dropped.
    case '3': (void)BrowseImages(ws, "Use UP and DOWN keys to browse; use : key to go to a specific image. "); break;
    case '4': MakeSlide(ws); break;
    case '5': (void)BrowseSlides(ws, "Use UP and DOWN keys to browse; ':' for a specific slide. "); break;
    case '6': LoadSlideBase(ws); break;
    case '7': SaveSlideBase(ws); break;
    case '8': WriteReport(ws); break;
    default: break;
  }
}

}  // namespace

// Checks neither slides nor subjects; the menu entry does that in WriteReport, and another caller
// has to decide for itself. The name is typed without extension, so "TEST1" becomes "TEST1.REP",
// and an empty name writes nothing.
void WriteSlideReport(Workstation& ws) {
  const std::string name =
      AskFileName(ws, "?????.REP", "Give a name for the report file (max5chrs):  ", ShortName::kMaxLength);
  if (!name.empty()) WriteFileOrShowFailure(ws, name + ".REP", SlideReportText(ws.slides));
  ws.screen.LastKey = '8';
}

void SlideManagementMenu(Workstation& ws) {
  Screen& screen = ws.screen;
  screen.Title = kTitle;
  screen.ShowTitle();
  do {
    screen.HelpText = kHelp;
    // Restored on every pass because the image maker changes both, so each new picture starts from
    // the same zoom and perspective. ws.ViewAngles is not reset and carries over from one picture
    // to the next.
    ws.MakerZoom = kMakerZoom;
    ws.MakerPerspective = kMakerPerspective;
    ShowMenuPicture(ws);
    ShowStatus(ws);
    AskMenu(screen, kMenu, IsMenuKey);
    Act(ws);
  } while (!LeavesMenu(screen.LastKey));
  // Replaces the "0" or Esc that ended the loop, so the caller does not take it for its own; the
  // object menu returns "1" in the same way.
  screen.LastKey = '2';
}

}  // namespace kaze
