#pragma once
// The experiment: every slide shown in turn to one subject, who answers with a
// single key while the time from the slide's first presentation to the key
// event is measured; the answers go to the slides under the subject's name
// and, at once, to the answer log.
#include <string_view>

#include "shell/Workstation.h"

namespace kaze {

// Runs a session; returns with LastKey "3". Does nothing without slides.
void RunSlideShow(Workstation& ws);

// Removes the subject's answer from every slide that has one.
void DiscardSubject(SlideBase& slides, std::string_view subject);

// Stores the answer for the slide: a record of that subject is overwritten
// wherever it stands, otherwise a new one is appended.
void RecordAnswer(Slide& slide, const SubjectAnswer& answer);

// The subject's name as stored: the typed text and four blanks, cut to 5.
ShortName SubjectName(std::string_view typed);

}  // namespace kaze
