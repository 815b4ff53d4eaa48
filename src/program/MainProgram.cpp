#include "program/MainProgram.h"

#include <chrono>
#include <iostream>
#include <new>
#include <string>

#include "objects/ObjectFile.h"
#include "objects/Render.h"
#include "platform/AtomicWrite.h"
#include "platform/FileFingerprint.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/OpenConsole.h"
#include "platform/Presence.h"
#include "platform/RuntimeError.h"
#include "platform/Version.h"
#include "program/MainMenu.h"
#include "program/NewStudy.h"
#include "program/TimingCheck.h"
#include "protocol/AnswerLog.h"
#include "shell/StatusPanel.h"

namespace kaze {

namespace {

constexpr std::string_view kDefaultBase = "deflt";
constexpr std::string_view kMissingBase = "Default file not found. Please put DEFLT.STR in current directory";
constexpr std::string_view kBesideOthersHelp =
    "Each running workstation leaves a note in its folder. 'y' starts this one all the same (the answer log and "
    "the saves keep both sessions' answers); 'n' ends it before anything is written.   ";
constexpr std::string_view kStartPrompt = "For HELP, press F1; to enter LumiveraKAZE, any other key... ";

void LoadDefaultBase(Workstation& ws) {
  // Taken before the read: a change made while it loads counts as a change.
  auto fingerprint = files::FingerprintOf(ObjectFileName(kDefaultBase));
  // Without its default base the program has nothing to show: a malformed one
  // is fatal; one that cannot be opened is said so before the end (LoadFailed).
  if (const auto loaded = LoadObjectBase(ws.objects, kDefaultBase); !loaded && !ws.objects.LoadFailed) {
    throw RuntimeError(loaded.error().code, loaded.error().Message());
  }
  ws.objects.Name = "DEFLT";
  if (!ws.objects.LoadFailed) ws.objects.File = std::move(fingerprint);
}

// Unsaved work is never left without a question; any answer but "y" goes
// back to the main menu.
bool MayLeave(Workstation& ws) {
  const auto agreed = [&ws](std::string_view question) {
    ws.screen.SelectWindow('m');
    ws.screen.ClearWindow();
    ws.screen.Ask(question);
    return ws.screen.LastKey == 'y';
  };
  if (ws.objects.Modified && !agreed("Objects not saved. Leave anyway? (y/n) ")) return false;
  if (ws.slides.Modified && !agreed("Slides and answers not saved. Leave anyway? (y/n) ")) return false;
  return true;
}

void RenderTitle(Workstation& ws) {
  ws.Zoom = 0.0;
  Render(ws.screen.Graphics(), ws.render_buffers, ws.objects, *ws.objects.First(), kPictureRect, ws.ViewAngles,
         kTitlePerspective, ws.Zoom);
}

// Turns the title object about X, one degree per frame, until a key is waiting.
// The key is left for the main menu, whose first answer it becomes.
void TitleAnimation(Workstation& ws) {
  while (!ws.screen.Keyboard().KeyPressed()) {
    RenderTitle(ws);
    ws.ViewAngles.X = NextTitleAngle(ws.ViewAngles.X);
  }
}

// Without a configured contact the support line would end in nothing: it is left out.
std::string FarewellMessage(const Settings& settings) {
  std::string message = "Thank you for using LumiveraKAZE v" + std::string(ProgramVersion());
  if (!settings.support_contact.empty()) message += "\rFor support, contact: " + settings.support_contact;
  return message;
}

// Another workstation in this folder shares its logs and slide bases: the
// examiner hears of it at the start, and only "y" goes on. Whether to go on.
bool MayRunBesideOthers(Workstation& ws) {
  const std::vector<StationPresence> others = OtherStations();
  if (others.empty()) return true;
  std::string named;
  for (const StationPresence& other : others) {
    named += (named.empty() ? "" : "; ") + other.host + " (process " + std::to_string(other.pid) + ", since " +
             other.since + ")";
  }
  const std::string question = std::string(others.size() == 1 ? "Another workstation runs" : "Other workstations run") +
                               " in this folder: " + named +
                               ". Both would write its logs and slide bases. Go on here all the same? (y/n) ";
  ws.screen.HelpText = kBesideOthersHelp;
  ws.screen.SelectWindow('m');
  ws.screen.ClearWindow();
  do {
    ws.screen.AskWhole(question);
  } while (ws.screen.LastKey != 'y' && ws.screen.LastKey != 'n' && ws.screen.LastKey != keys::kEsc);
  return ws.screen.LastKey == 'y';
}

}  // namespace

std::int16_t NextTitleAngle(std::int16_t x) {
  return x - 1 == -360 ? std::int16_t{0} : static_cast<std::int16_t>(x - 1);
}

int MainProgram(Workstation& ws) {
  // A save killed halfway leaves its hidden temporary file behind.
  for (const std::string_view directory : {".", "images"}) (void)files::RemoveStaleTemporaries(directory);
  RemoveStaleTimingScratch();  // so does a timing check, its scratch folder
  LoadDefaultBase(ws);
  (void)ws.slides.Load("");  // the empty start-up base: never fails
  ws.ViewAngles = {85, 0, 0};
  ws.Zoom = 0.0;
  // A base without any definition leaves no title object to show: treated like a missing one.
  if (ws.objects.LoadFailed || ws.objects.First() == nullptr) {
    ws.screen.Goodbye(kMissingBase);
    return exit_code::kDefaultBaseMissing;
  }
  RenderTitle(ws);
  ws.screen.ShowLogo();
  ShowStatus(ws);
  if (!MayRunBesideOthers(ws)) {
    ws.screen.Goodbye(FarewellMessage(ws.settings));
    return exit_code::kDone;
  }
  // A folder that takes no file gets no note: the program runs without it.
  const auto presence = PresenceFile::Announce(IsoLocalTime(std::chrono::system_clock::now()));
  ws.screen.SelectWindow('m');
  ws.screen.ClearWindow();
  ws.screen.SelectWindow('m');
  ws.screen.Graphics().OutTextXY(1, 1, kStartPrompt);
  ws.screen.SelectWindow('2');
  TitleAnimation(ws);
  ws.ViewAngles = {45, -45, 0};
  do {
    MainMenu(ws);
  } while (!MayLeave(ws));
  ws.objects.Clear();  // nothing is saved automatically
  ws.slides.Clear();
  ws.screen.Goodbye(FarewellMessage(ws.settings));
  return exit_code::kDone;
}

int RunProgram(const EnvironmentLookup& environment) {
  const auto settings = ReadSettings(environment);
  if (!settings) {
    std::cerr << settings.error().Message() << '\n';
    return exit_code::kBadSetting;
  }
  Framebuffer frame;
  auto console = OpenConsole(*settings, frame);
  if (!console) {
    if (!console.error().no_display) {
      std::cerr << console.error().reason << '\n';
      return exit_code::kBadSetting;
    }
    std::cout << "Sorry, chum, I`m used only with good stuff, like VGA cards.\n"
                 "If you want to use things like CGA or other ol`timers, try elsewhere\n";
    std::cerr << console.error().reason << '\n';
    return exit_code::kDone;
  }
  Graphics graphics(frame);
  try {
    Workstation ws(*settings, graphics, **console);
    const int code = MainProgram(ws);
    if (code == exit_code::kDefaultBaseMissing) std::cerr << NewStudyHint();
    return code;
  } catch (const RuntimeError& error) {
    std::cout << "Runtime error " << error.Code() << '\n';
    std::cerr << error.what() << '\n';
    return error.Code();
  } catch (const std::bad_alloc&) {
    std::cout << "Runtime error " << runtime_error_code::kHeap << '\n';
    std::cerr << "out of memory\n";
    return runtime_error_code::kHeap;
  } catch (const KeyScriptExhausted& error) {
    std::cerr << error.what() << '\n';
    return exit_code::kKeyScriptExhausted;
  } catch (const std::exception& error) {
    // A last resort: nothing ends the program without saying why.
    std::cout << "Runtime error " << runtime_error_code::kUnexpected << '\n';
    std::cerr << error.what() << '\n';
    return runtime_error_code::kUnexpected;
  }
}

}  // namespace kaze
