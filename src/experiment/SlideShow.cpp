#include "experiment/SlideShow.h"

#include <chrono>
#include <optional>
#include <string>

#include "experiment/AnswerLog.h"
#include "experiment/Reports.h"
#include "platform/Files.h"
#include "platform/NumberFormat.h"
#include "shell/ImagePanes.h"
#include "shell/TypedInput.h"
#include "slides/SlideFile.h"

namespace kaze {

namespace {

constexpr std::string_view kNamePrompt = "Give a short name (max5char) for the subject:  ";
constexpr std::string_view kSlideTitle = "Look at the pictures and answer the question    (F1=Help) ";
constexpr std::string_view kSlideHelp =
    "Use the keys 'y', 'n', to answer the question, 'q' to quit the test.   ";
constexpr std::string_view kClosing = "Thank you for taking the test.\rPlease call the examinator. ";
constexpr std::string_view kPasswordPrompt = "Password: ";
constexpr std::size_t kPasswordLength = 4;

bool IsAnswerKey(char key) {
  return key == keys::kEsc || key == '/' || key == 'n' || key == 'q' || key == 'y' || key == 'z';
}
bool EndsTest(char key) { return key == keys::kEsc || key == 'q'; }

// The two keys at the ends of the bottom row: left no, right yes.
char Mapped(char key) {
  if (key == 'z') return 'n';
  if (key == '/') return 'y';
  return key;
}

// Every image the slides name must be readable before a subject sits down:
// the first that is not, or nothing.
std::optional<std::string> UnreadableImage(const SlideBase& slides) {
  int position = 1;
  for (const auto& slide : slides.Slides) {
    for (const std::int16_t number : {slide->Image1, slide->Image2}) {
      if (const auto block = slides.LoadImage(number); !block) {
        return "Slide " + FormatInteger(position) + " shows image " + FormatInteger(number) +
               ", which cannot be read: " + block.error() + " The test cannot start.";
      }
    }
    ++position;
  }
  return std::nullopt;
}

struct Session {
  ShortName subject;
  std::string started;
  AnswerLog log;
};

// The slide's panes, the second loaded first and shown last, then the question
// asked until an answer key; the time runs from the first presentation of the
// whole slide to the key event.
struct Answered {
  char key = 0;
  MonoTime onset{};
  MonoTime key_at{};
};

Answered PresentSlide(Workstation& ws, const Slide& slide, int counter) {
  Screen& screen = ws.screen;
  screen.SelectWindow('1');
  screen.ClearWindow();
  screen.SelectWindow('2');
  screen.ClearWindow();
  screen.Graphics().OutTextXY(1, 1, "Wait...");
  const auto second = ws.slides.LoadImage(slide.Image2);
  const auto first = ws.slides.LoadImage(slide.Image1);
  ShowLoadedImage(ws, '1', slide.Image1, first);
  screen.Title = std::string(kSlideTitle) + FormatInteger(counter);
  screen.ShowTitle();
  screen.HelpText = kSlideHelp;
  ShowLoadedImage(ws, '2', slide.Image2, second);
  Answered answered;
  bool first_presentation = true;
  do {
    screen.Ask(slide.Text.str() + " ");
    if (first_presentation) answered.onset = screen.LastKeyTiming.shown_at;
    first_presentation = false;
  } while (!IsAnswerKey(screen.LastKey));
  answered.key = screen.LastKey;
  answered.key_at = screen.LastKeyTiming.key_at;
  return answered;
}

void LogAnswer(Workstation& ws, Session& session, int position, const Slide& slide,
               const SubjectAnswer& answer, const Answered& answered) {
  AnswerRow row;
  row.session_started = session.started;
  row.slide_base = ws.slides.Name.str();
  row.subject = session.subject.str();
  row.slide = position;
  row.image1 = slide.Image1;
  row.image2 = slide.Image2;
  row.correct_key = slide.Correct;
  row.answer_key = answer.Answer;
  row.stored_time = answer.Time;
  row.onset = answered.onset;
  row.key = answered.key_at;
  (void)session.log.Append(row);  // a failure is kept for the examiner; the subject must not notice
}

// Shows every slide until the last or an ending key.
void Test(Workstation& ws, Session& session) {
  int position = 0;
  for (auto& slide : ws.slides.Slides) {
    ++position;
    const Answered answered = PresentSlide(ws, *slide, position);
    if (answered.key == 'q') DiscardSubject(ws.slides, session.subject);
    SubjectAnswer answer;
    answer.Name = session.subject;
    answer.Answer = Mapped(answered.key);
    answer.Time = static_cast<double>(RoundedHundredthsBetween(answered.onset, answered.key_at)) / 100.0;
    ws.screen.AnswerTime = answer.Time;
    RecordAnswer(*slide, answer);
    LogAnswer(ws, session, position, *slide, answer, answered);
    if (EndsTest(answered.key)) return;
  }
}

// Only the examiner leaves the closing screen: the examiner key, then the password.
void ExaminerUnlocks(Workstation& ws) {
  Screen& screen = ws.screen;
  do {
    screen.Ask(kClosing);
  } while (screen.LastKey != ws.settings.examiner_key);
  while (true) {
    std::string entered;
    screen.InputSecret(entered, kPasswordPrompt, kPasswordLength);
    if (screen.LastKey != keys::kEsc && entered == ws.settings.examiner_password) return;
  }
}

// A base never saved or loaded, or whose file is gone, is saved under a name
// the examiner gives, so the answers can always be kept.
void SaveAnswers(Workstation& ws) {
  std::string name = ws.slides.Name.str();
  const bool has_file = name != "none" && files::FindIgnoringCase(SlideFileName(name)).has_value();
  if (!has_file) {
    name = UpperCaseName(AskFileName(ws, "?????.SLD",
                                     "The slide base has no file yet.\rGive a save name (max5chars):  ",
                                     ShortName::kMaxLength));
    if (name.empty()) return;  // the answers stay in memory and in the answer log
  }
  if (const auto saved = ws.slides.Save(name); !saved) {
    ShowMessage(ws.screen, saved.error().message + " The answers are kept in memory and in " +
                               std::string(kAnswerLogFile) + ".");
    return;
  }
  ws.slides.Name = name;  // the file that now holds these answers
}

}  // namespace

ShortName SubjectName(std::string_view typed) { return ShortName(std::string(typed) + "    "); }

void DiscardSubject(SlideBase& slides, std::string_view subject) {
  for (auto& slide : slides.Slides) {
    std::erase_if(slide->Answers, [subject](const SubjectAnswer& a) { return a.Name == subject; });
  }
}

void RecordAnswer(Slide& slide, const SubjectAnswer& answer) {
  for (SubjectAnswer& stored : slide.Answers) {
    if (stored.Name == answer.Name) {
      stored.Time = answer.Time;
      stored.Answer = answer.Answer;
      return;
    }
  }
  slide.Answers.push_back(answer);
}

void RunSlideShow(Workstation& ws) {
  Screen& screen = ws.screen;
  if (ws.slides.Slides.empty()) return;
  if (const auto unreadable = UnreadableImage(ws.slides)) {
    ShowMessage(screen, *unreadable);
    screen.LastKey = '3';
    return;
  }
  screen.SelectWindow('l');
  screen.ClearWindow();
  std::string typed;
  screen.InputLine(typed, kNamePrompt, ShortName::kMaxLength);
  if (screen.LastKey == keys::kEsc) {  // no subject: back to the main menu
    screen.LastKey = '3';
    return;
  }
  Session session{SubjectName(typed), IsoLocalTime(std::chrono::system_clock::now()), AnswerLog()};
  Test(ws, session);
  ExaminerUnlocks(ws);
  if (!session.log.Failure().empty()) {
    ShowMessage(screen, FormatInteger(static_cast<std::int64_t>(session.log.UnwrittenRows())) +
                            " answers could not be written to " + std::string(kAnswerLogFile) + ": " +
                            session.log.Failure() + " They are in memory until the slide base is saved.");
  }
  screen.Ask("Do you want to save? ");
  if (screen.LastKey == 'y') SaveAnswers(ws);
  OneGuyReport(ws, "1guy");
  screen.LastKey = '3';
}

}  // namespace kaze
