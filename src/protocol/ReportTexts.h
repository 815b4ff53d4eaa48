#pragma once
// The texts of the three plain-text reports on the answers of the slide base:
// the slide report (".REP", every answer of every slide), the one-subject
// report (".1gr", one line of mean correct times per angle class, appended per
// subject) and the all-subjects report (".agr", every subject's correct times
// per slide). Lines end in CR LF. No screen and no file access: the screens
// that ask for the names and write the files are elsewhere.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/BoundedString.h"
#include "protocol/ExperimentImages.h"
#include "slides/SlideBase.h"

namespace kaze {

// A time as the reports write it: two decimals, at least 3 characters (0.5 gives 0.50).
std::string ReportTime(double seconds);

// The whole ".REP" file: the header from the first slide's subjects, then one
// line per slide with each answer, the counts, the mean time of all answers
// (0.00 for a slide nobody answered) and the mean time of the correct ones.
std::string SlideReportText(const SlideBase& slides);

// Which slides count as experiment slides: those made without a question.
// The one-subject report: the text sorts below nine blanks in code order.
bool PassesOneGuyTextTest(const Slide& slide);
// The all-subjects report: the text is shorter than 7 characters.
bool PassesAllGuysTextTest(const Slide& slide);
// A same-object slide that one of the subject reports leaves out for its text.
bool LeftOutForItsText(const Slide& slide);

// The same-object experiment slides a subject report looked at.
struct SlidesCounted {
  int counted = 0;   // those whose answers the report took
  int left_out = 0;  // those left out for their text
};

// The means of one subject's correct times per angle class.
struct OneGuySummary {
  ShortName Name;                            // the subject of the last answer looked at
  std::array<double, kAngleClasses> Mean{};  // 0 for a class without a correct answer
  SlidesCounted slides;                      // the slides with an answer of that subject
};

// Over the same-object experiment slides with answers, class by class in slide
// order, the last answer of each slide. When no slide qualifies, the name is
// that of the first slide's last answer (five blanks without any answer).
OneGuySummary SummariseLastSubject(const SlideBase& slides);

// The answer of one subject on a slide, if the summary is to take one there.
using AnswerPick = std::function<const SubjectAnswer*(const Slide&)>;
// The subject's means over the answers `pick` gives (a session's own answers,
// say), under the subject's name whatever was picked.
OneGuySummary SummariseSubject(const SlideBase& slides, const ShortName& subject, const AnswerPick& pick);

// The slides the all-subjects report takes fields from, and those it leaves
// out for their text.
SlidesCounted AllGuysSlidesCounted(const SlideBase& slides);

// What a subject report counted, for the screen: "12 slides counted: the
// same-object slides without a text." and, when some were left out, a line
// break and "3 same-object slides with a text are left out."
std::string SlidesCountedText(const SlidesCounted& slides);

// "Name", then the classes' degrees 0 to 180, TAB-separated: the first line of a new ".1gr".
std::string OneGuyHeaderLine();
// The name (5 characters), then the ten means with two decimals, TAB-separated.
std::string OneGuyLine(const OneGuySummary& summary);

// The whole ".agr" file: per subject (the j-th answer of every slide), the
// two-digit number, then the hundredths of every correct answer of the
// same-object experiment slides, class by class, as four digits ("    " for a
// wrong or missing answer, 9999 for 100 s or more), 19 fields to a line.
std::string AllGuysReportText(const SlideBase& slides);

// The ".1gr" file after appending the summary: the old text with the line
// after it, or the header and the line when there is no file yet.
std::string OneGuyAppendedText(const std::optional<std::string>& old_text, const OneGuySummary& summary);

}  // namespace kaze
