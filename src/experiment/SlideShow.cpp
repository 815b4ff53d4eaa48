#include "experiment/SlideShow.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "experiment/Reports.h"
#include "experiment/SessionScreens.h"
#include "platform/FileLock.h"
#include "platform/FileNames.h"
#include "platform/Machine.h"
#include "platform/NumberFormat.h"
#include "platform/PictureBlock.h"
#include "platform/WriteProbe.h"
#include "protocol/AnswerLog.h"
#include "protocol/InstructionPages.h"
#include "protocol/LogFolder.h"
#include "protocol/ReportTexts.h"
#include "protocol/SessionLog.h"
#include "protocol/SessionPlan.h"
#include "protocol/SubjectNames.h"
#include "protocol/TrialKinds.h"
#include "shell/FileDialogs.h"
#include "shell/ImagePanes.h"
#include "shell/TypedInput.h"
#include "slides/SlideFile.h"

namespace kaze {

namespace {

constexpr std::string_view kNamePrompt = "Give a short name (max5char) for the subject:  ";
constexpr std::string_view kNameHelp =
    "Give the subject's name (up to 5 letters): the answers are stored under it, in the place of "
    "any answers already stored under the same name. Esc goes back without a test.   ";
constexpr std::string_view kReturningQuestion = " has answers in this slide base already. Replace them? (y/n) ";
constexpr std::string_view kReturningHelp =
    "'y' runs the test under this name and its new answers replace the stored ones; 'n' asks for another name.   ";
constexpr std::string_view kCaseQuestion =
    ", who has answers already: the BIDS export and the analyses take names that differ only in case for one "
    "subject. Go on with this name? (y/n) ";
constexpr std::string_view kCaseHelp =
    "'y' runs the test under the name as typed, beside the name in the other case; 'n' asks for another name.   ";
constexpr std::string_view kUnwritableQuestion =
    "The answers of this session may be lost. Stop before the test? (y/n) ";
constexpr std::string_view kUnwritableHelp =
    "What the session writes cannot all be written. 'y' ends it before the first slide; 'n' runs the test "
    "all the same.   ";
constexpr std::string_view kSlideTitle = "Look at the pictures and answer the question    (F1=Help) ";
constexpr std::string_view kCorrect = "Correct";
constexpr std::string_view kWrong = "Wrong";
constexpr MonoTime kFeedbackTime = std::chrono::milliseconds(800);
constexpr std::string_view kClosing = "Thank you for taking the test.\rPlease call the examinator. ";
// The subject reads it: it says nothing of how the screen is left.
constexpr std::string_view kClosingHelp = "The test is over. Please call the examinator.   ";
// Held by a session of alternating answer keys from counting the subjects to
// its start row's sync; there only while held.
constexpr std::string_view kKeyCountingLock = ".kaze-answer-keys.lock";
// How far ahead of this machine's clock another's recorded start may be and
// still be waited for.
constexpr std::chrono::seconds kLongestStartWait{2};
constexpr std::string_view kPasswordPrompt = "Password: ";
constexpr std::size_t kPasswordLength = 4;

bool IsAnswerKey(char key) {
  return key == keys::kEsc || key == '/' || key == 'n' || key == 'q' || key == 'y' || key == 'z';
}
bool EndsTest(char key) { return key == keys::kEsc || key == 'q'; }

// The help names every key that answers, as the session's key map has them.
std::string SlideHelp(const SessionPlan& plan) {
  const auto keys = [&plan](char answer) {
    std::string named;
    for (const char key : KeysAnswering(answer, plan.keys_swapped))
      named += (named.empty() ? "'" : " or '") + std::string(1, key) + "'";
    return named;
  };
  return "Use the keys " + keys('y') + " for yes, " + keys('n') +
         " for no, to answer the question, 'q' to quit the test.   ";
}

// Every image the slides name must be readable before a subject sits down:
// the first that is not, or nothing.
std::optional<std::string> UnreadableImage(const SlideBase& slides) {
  int position = 1;
  for (const auto& slide : slides.Slides) {
    for (const std::int16_t number : {slide->Image1, slide->Image2}) {
      if (const auto block = slides.LoadImage(number); !block) {
        return "Slide " + FormatInteger(position) + " shows image " + FormatInteger(number) +
               ", which cannot be read: " + block.error().Message() + " The test cannot start.";
      }
    }
    ++position;
  }
  return std::nullopt;
}

struct Session {
  ShortName subject;
  SubjectDetails details;  // the answers to the options' questions
  std::string started;
  std::string slides_sha256;  // of the slides as the session shows them
  RunLogs files;              // the run's own answer log and session log
  AnswerLog log{std::string()};
  SessionPlan plan;
  TrialDescriber described;        // what each slide shows, from the manifest read at the start
  std::optional<int> withdrew_at;  // the slide (in the base) where the subject ended the test with "q"
  // The measured slides the subject answered with y or n in this session: the summary's.
  std::set<const Slide*> answered;
  SessionOutcome outcome = SessionOutcome::kCompleted;
  int trials = 0;              // slides presented
  std::string record_failure;  // why a row of sessions.csv could not be written
};

// The slide's panes, the second loaded first and shown last, then the question
// asked until an answer key; the time runs from the first presentation of the
// whole slide to the key event. F1 shows the help in window `1` while the
// clock runs; the key after it brings the whole slide back.
struct Answered {
  char key = 0;
  MonoTime onset{};
  MonoTime key_at{};
  bool help_shown = false;
};

struct LoadedSlide {
  const Slide& slide;
  Expected<PictureBlock, Error> first;
  Expected<PictureBlock, Error> second;
};

void ShowPanes(Workstation& ws, const LoadedSlide& loaded) {
  ShowLoadedImage(ws, '1', loaded.slide.Image1, loaded.first);
  ws.screen.ShowTitle();
  ShowLoadedImage(ws, '2', loaded.slide.Image2, loaded.second);
}

Answered PresentSlide(Workstation& ws, const Slide& slide, int counter, std::string_view help) {
  Screen& screen = ws.screen;
  screen.SelectWindow('1');
  screen.ClearWindow();
  screen.SelectWindow('2');
  screen.ClearWindow();
  screen.Graphics().OutTextXY(1, 1, "Wait...");
  auto second = ws.slides.LoadImage(slide.Image2);
  auto first = ws.slides.LoadImage(slide.Image1);
  const LoadedSlide loaded{slide, std::move(first), std::move(second)};
  screen.Title = std::string(kSlideTitle) + FormatInteger(counter);
  screen.HelpText = help;
  ShowPanes(ws, loaded);
  Answered answered;
  KeyTiming timing = screen.AskWhole(slide.Text.str());
  answered.onset = timing.shown_at;  // a stray key asks again but never restarts the clock
  while (true) {
    if (timing.help_shown) {  // the help took the left pane: the whole slide again
      answered.help_shown = true;
      ShowPanes(ws, loaded);
    }
    if (IsAnswerKey(screen.LastKey)) break;
    timing = screen.AskWhole(slide.Text.str());
  }
  answered.key = screen.LastKey;
  answered.key_at = timing.key_at;
  return answered;
}

// Where a presentation stands: the slide's position in the base and in the session.
struct Trial {
  int slide = 0;  // 1-based position in the base
  int trial = 0;  // 1-based position in the session
  bool practice = false;
};

void LogAnswer(Workstation& ws, Session& session, const Trial& trial, const Slide& slide, const SubjectAnswer& answer,
               const Answered& answered) {
  AnswerRow row;
  row.session_started = session.started;
  row.slide_base = ws.slides.Name.str();
  row.subject = session.subject.str();
  row.slide = trial.slide;
  row.image1 = slide.Image1;
  row.image2 = slide.Image2;
  row.correct_key = slide.Correct;
  row.answer_key = answer.Answer;
  row.key_pressed = answered.key;
  row.stored_time = answer.Time;
  row.onset = answered.onset;
  row.key = answered.key_at;
  row.practice = trial.practice;
  row.trial = trial.trial;
  row.order_seed = session.plan.seed;
  row.keys_swapped = session.plan.keys_swapped;
  row.help_shown = answered.help_shown;
  row.trial_kind = session.described.Describe(slide.Image1, slide.Image2);
  (void)session.log.Append(row);  // a failure is kept for the examiner; the subject must not notice
}

// "Correct" or "Wrong" in window `m`, kept on screen for a moment.
void ShowFeedback(Screen& screen, bool correct) {
  screen.SelectWindow('m');
  screen.ClearWindow();
  screen.Graphics().OutTextXY(1, 1, correct ? kCorrect : kWrong);
  screen.Keyboard().Pause(kFeedbackTime);
}

// Between one answer and the next slide: the feedback of a practice slide,
// a break when one is due, then the blank of the inter-trial interval, which
// runs from the key (or from the end of the feedback or the break).
void BetweenSlides(Workstation& ws, const Trial& trial, const Answered& answered, bool correct, int measured_done) {
  const ExperimentOptions& options = ws.slides.Options;
  MonoTime interval_from = answered.key_at;
  if (trial.practice && options.feedback) {
    ShowFeedback(ws.screen, correct);
    interval_from = ws.screen.Keyboard().Now();
  }
  if (!trial.practice && options.break_every && measured_done % *options.break_every == 0) {
    ShowBreak(ws.screen);
    interval_from = ws.screen.Keyboard().Now();
  }
  if (options.iti_ms > 0) {
    ShowInterval(ws.screen, options.fixation, interval_from, std::chrono::milliseconds(options.iti_ms));
  }
}

// Shows the slides in the session's order until the last or an ending key.
// Practice answers go to the log only, never into the base.
void Test(Workstation& ws, Session& session) {
  const SessionPlan& plan = session.plan;
  const std::string help = SlideHelp(plan);
  int measured_done = 0;
  for (std::size_t presented = 0; presented < plan.order.size(); ++presented) {
    const std::size_t index = plan.order[presented];
    Slide& slide = *ws.slides.Slides[index];
    const Trial trial{static_cast<int>(index + 1), static_cast<int>(presented + 1), presented < plan.practice};
    const Answered answered = PresentSlide(ws, slide, trial.trial, help);
    session.trials = trial.trial;
    if (answered.key == 'q') {
      DiscardSubject(ws.slides, session.subject);
      session.answered.clear();
      session.withdrew_at = trial.slide;
      ws.slides.Modified = true;
    }
    SubjectAnswer answer;
    answer.Name = session.subject;
    answer.Answer = MappedAnswer(answered.key, plan.keys_swapped);
    answer.Time = StoredAnswerTime(answered.onset, answered.key_at);
    if (!trial.practice) {
      RecordAnswer(slide, answer);
      ws.slides.Modified = true;
      ++measured_done;
      if (!EndsTest(answered.key)) session.answered.insert(&slide);
    }
    LogAnswer(ws, session, trial, slide, answer, answered);
    if (EndsTest(answered.key)) {
      session.outcome = answered.key == 'q' ? SessionOutcome::kQuit : SessionOutcome::kEscape;
      return;
    }
    if (presented + 1 < plan.order.size()) {
      BetweenSlides(ws, trial, answered, answer.Answer == slide.Correct, measured_done);
    } else if (trial.practice && ws.slides.Options.feedback) {
      ShowFeedback(ws.screen, answer.Answer == slide.Correct);
    }
  }
}

// The record of the session in sessions.csv: its start or its end.
void RecordSession(Workstation& ws, Session& session, bool end) {
  const ExperimentOptions& options = ws.slides.Options;
  const PresentationInfo presentation = ws.screen.Keyboard().Presentation();
  SessionRow row;
  row.session_started = session.started;
  row.end = end;
  row.slide_base = ws.slides.Name.str();
  row.slide_base_sha256 = session.slides_sha256;
  row.subject = LoggedName(session.subject.str());
  row.station = HostName();
  row.program_version = ProgramVersion();
  row.presentation = presentation.kind;
  row.refresh_hz = presentation.refresh_hz;
  row.scale = ws.settings.scale;
  row.scale_in_use = presentation.scale;
  row.picture_px = kPictureSide * presentation.scale;
  row.fullscreen = ws.settings.fullscreen;
  row.order = options.order == SlideOrder::kShuffled ? "shuffled" : "file";
  row.practice = session.plan.practice;
  row.feedback = options.feedback;
  row.answer_keys = options.answer_keys == AnswerKeys::kAlternate ? "alternate" : "fixed";
  row.max_run = options.max_run;
  row.iti_ms = options.iti_ms;
  row.break_every = options.break_every;
  row.order_seed = session.plan.seed;
  row.outcome = session.outcome;
  row.trials = session.trials;
  row.details = session.details;
  // A failure is kept for the examiner; the subject must not notice.
  if (const auto appended = AppendSessionRow(row, session.files.sessions); !appended)
    session.record_failure = appended.error().Message();
}

// The session's start time, logged to the second: one after `latest` (a start
// already recorded), waiting into the next second when it is this one, so the
// logs' order of sessions is the order in which they counted. A clock behind
// another machine's by more than kLongestStartWait is not waited for.
std::string StartTimeAfter(std::optional<std::int64_t> latest) {
  while (true) {
    const auto now = std::chrono::system_clock::now();
    std::string started = IsoLocalTime(now);
    const auto instant = IsoInstant(started);
    if (!latest || !instant || *instant > *latest || *latest - *instant >= kLongestStartWait.count()) return started;
    std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(now));
  }
}

// The session's start, its plan and its start row. With alternating answer
// keys the subjects are counted and the start row (naming the subject,
// synced) written under one folder-wide lock, so sessions starting at once
// on many workstations each count the ones before them and take turns in
// the key maps. A lock that cannot be taken leaves the count unguarded; the
// row's failure is asked about next.
void StartSession(Workstation& ws, Session& session) {
  std::optional<files::TransientFileLock> lock;
  KeyCount keys;
  if (ws.slides.Options.answer_keys == AnswerKeys::kAlternate) {
    if (auto taken = files::TransientFileLock::Acquire(kKeyCountingLock, files::FileLock::Wait::kUntilFree)) {
      lock.emplace(std::move(*taken));
    }
    keys = CountSubjectsInFolder({}, ws.slides.Name.str(), session.subject.str());
  }
  session.started = StartTimeAfter(keys.latest_start);
  session.plan = PlanSession(ws.slides, ws.random, ws.screen.Keyboard().Now(), keys);
  RecordSession(ws, session, /*end=*/false);
}

// Whether the subject has answers stored in the base already (which the
// session would replace in place).
bool HasAnswers(const SlideBase& slides, const ShortName& subject) {
  for (const auto& slide : slides.Slides) {
    for (const SubjectAnswer& answer : slide->Answers)
      if (answer.Name == subject) return true;
  }
  return false;
}

// A question asked until "y", "n" or Esc: whether the answer was "y".
bool Agreed(Screen& screen, std::string_view question, std::string_view help) {
  screen.HelpText = help;
  do {
    screen.AskWhole(question);
  } while (screen.LastKey != 'y' && screen.LastKey != 'n' && screen.LastKey != keys::kEsc);
  return screen.LastKey == 'y';
}

// The name prompt until a name is accepted: a name that differs from one in
// use in case alone, and a name with answers in the base already, are asked
// about first ("n", or Esc, asks for a name again). Nothing when the prompt
// is left with Esc.
std::optional<std::string> AskSubject(Screen& screen, const SlideBase& slides) {
  while (true) {
    std::string typed;
    screen.HelpText = kNameHelp;
    screen.InputLine(typed, kNamePrompt, ShortName::kMaxLength);
    if (screen.LastKey == keys::kEsc) return std::nullopt;
    const ShortName subject = SubjectName(typed);
    if (const auto other = NameDifferingInCaseOnly(slides, {}, subject.str());
        other &&
        !Agreed(screen, LoggedName(subject.str()) + " is not " + *other + std::string(kCaseQuestion), kCaseHelp)) {
      continue;
    }
    if (!HasAnswers(slides, subject) || Agreed(screen, typed + std::string(kReturningQuestion), kReturningHelp)) {
      return typed;
    }
  }
}

// What of the session's records cannot be written, one reason a line, found
// before the first slide: the start row in sessions.csv (written already, so
// it is the test of that log and of the folder), then whether the answer log
// takes rows and the working folder a save of the slide base. Empty when all can.
std::string UnwritableRecords(const Session& session) {
  std::string reasons = "Not everything this session writes can be written:\r";
  int count = 0;
  const auto add = [&reasons, &count](const std::string& reason) {
    reasons += reason + "\r";
    ++count;
  };
  if (!session.record_failure.empty()) add(session.record_failure);
  if (const auto log = files::CheckAppendable(session.files.answers); !log) add(log.error().Message());
  // A save writes a new file beside the base's and renames it over it.
  if (const auto save = files::CheckCreatableIn(""); !save)
    add("The slide base cannot be saved: " + save.error().Message());
  return count == 0 ? std::string() : reasons;
}

// The session's own answers, y or n on measured slides, under the subject's name.
OneGuySummary SummaryOfSession(const SlideBase& slides, const Session& session) {
  return SummariseSubject(slides, session.subject, [&session](const Slide& slide) -> const SubjectAnswer* {
    if (!session.answered.contains(&slide)) return nullptr;
    for (const SubjectAnswer& answer : slide.Answers)
      if (answer.Name == session.subject) return &answer;
    return nullptr;
  });
}

// Only the examiner leaves the closing screen: the examiner key, then the password.
void ExaminerUnlocks(Workstation& ws) {
  Screen& screen = ws.screen;
  screen.HelpText = kClosingHelp;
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
// the examiner gives, so the answers can always be kept; so is one whose file
// another program changed meanwhile, or whose name the examiner would not
// have replaced. `logged`: every answer of the session reached the answer log `log`.
void SaveAnswers(Workstation& ws, bool logged, const std::string& log) {
  std::string name = ws.slides.Name.str();
  bool has_file = name != "none" && files::FindIgnoringCase(SlideFileName(name)).has_value();
  std::string_view prompt = "The slide base has no file yet.\rGive a save name (max5chars):  ";
  for (;;) {
    if (!has_file) {
      name = UpperCaseName(AskFileName(ws, "?????.SLD", prompt, ShortName::kMaxLength));
      if (name.empty()) return;  // the answers stay in memory and in the answer log
    }
    if (!RefusedAsUnloadable(ws, name)) {
      if (const auto expected = SaveTarget(ws, SlideFileName(name), ws.slides.File)) {
        const auto saved = ws.slides.SaveIfUnchanged(name, *expected);
        if (saved) return;
        if (!IsOvertaken(saved.error())) {
          const std::string where = logged ? " and in " + log + "." : " only.";
          ShowMessage(ws.screen, saved.error().Message() + " The answers are kept in memory" + where);
          return;
        }
        ShowSaveFailure(ws, saved.error(), *expected, ws.slides.File);  // another workstation saved first
      }
    }
    has_file = false;
    prompt = "Give a save name (max5chars):  ";
  }
}

// The manifest and the mirror pairs of the folder as the session starts, with
// every slide of the base described once: the images without a row are known
// before the first slide.
Expected<TrialDescriber, Error> DescribeSlides(const SlideBase& slides) {
  auto describer = LoadTrialDescriber();
  if (!describer) return describer;
  for (const auto& slide : slides.Slides) (void)describer->Describe(slide->Image1, slide->Image2);
  return describer;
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
  if (const auto counting = CheckKeyCounting(ws.slides); !counting) {
    ShowMessage(screen, counting.error().Message());
    screen.LastKey = '3';
    return;
  }
  if (const auto limit = CheckRunLimit(ws.slides); !limit) {
    ShowMessage(screen, limit.error().Message());
    screen.LastKey = '3';
    return;
  }
  auto described = DescribeSlides(ws.slides);
  if (!described) {
    ShowMessage(screen, described.error().Message());
    screen.LastKey = '3';
    return;
  }
  screen.SelectWindow('l');
  screen.ClearWindow();
  if (const auto note = described->FallbackNote())
    screen.Write(*note + ".");  // for the examiner, before the subject comes
  const std::optional<std::string> asked = AskSubject(screen, ws.slides);
  if (!asked) {  // no subject: back to the main menu
    screen.LastKey = '3';
    return;
  }
  const std::string& typed = *asked;
  const ShortName subject = SubjectName(typed);
  Session session;
  session.described = std::move(*described);
  session.files = RunLogFiles(ws.run_name);
  session.log = AnswerLog(session.files.answers);
  session.subject = subject;
  if (ws.slides.Options.questions.Any()) session.details = AskSubjectDetails(screen, ws.slides.Options.questions);
  session.slides_sha256 = SlidesSha256(ws.slides.Slides);
  StartSession(ws, session);
  if (const std::string unwritable = UnwritableRecords(session);
      !unwritable.empty() && Agreed(screen, unwritable + std::string(kUnwritableQuestion), kUnwritableHelp)) {
    session.outcome = SessionOutcome::kEscape;  // ended before its first slide
    session.record_failure.clear();
    RecordSession(ws, session, /*end=*/true);
    screen.LastKey = '3';
    return;
  }
  session.record_failure.clear();  // told already; the end row is tried afresh
  if (!ws.slides.Options.instructions.empty()) {
    ShowInstructions(screen, WithAnswerKeys(ws.slides.Options.instructions_text, session.plan.keys_swapped));
  }
  Test(ws, session);
  session.log.Finish();  // the last answer's sync, before the examiner hears of failures
  RecordSession(ws, session, /*end=*/true);
  ExaminerUnlocks(ws);
  if (!session.log.Failure().empty()) {
    ShowMessage(screen, FormatInteger(static_cast<std::int64_t>(session.log.UnwrittenRows())) +
                            " answers could not be written to " + session.files.answers + ": " + session.log.Failure() +
                            " They are in memory until the slide base is saved.");
  }
  if (!session.record_failure.empty()) {
    ShowMessage(screen,
                "The session could not be recorded in " + session.files.sessions + ": " + session.record_failure);
  }
  const bool logged = session.log.UnwrittenRows() == 0;
  if (session.withdrew_at) {
    const std::string slide = FormatInteger(*session.withdrew_at);
    ShowMessage(screen, "The subject " + typed + " withdrew from the test (q) at slide " + slide +
                            ". Their answers are taken out of the slide base; a q under their name marks slide " +
                            slide + ", where they withdrew." +
                            (logged ? " Every answer of the session stays in " + session.files.answers + "." : ""));
  }
  screen.Ask("Do you want to save? ");
  if (screen.LastKey == 'y') SaveAnswers(ws, logged, session.files.answers);
  // The summary is this session's alone; a session without a measured
  // answer (or withdrawn) has none to offer.
  if (!session.answered.empty()) OfferSummary(ws, SummaryOfSession(ws.slides, session), "1guy");
  screen.LastKey = '3';
}

}  // namespace kaze
