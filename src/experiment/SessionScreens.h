#pragma once
// The screens of a session around its slides: the optional questions after
// the name, the instructions before the first slide, the blank (or fixation
// cross) between slides and the break.
#include <string_view>

#include "platform/Clock.h"
#include "protocol/SessionLog.h"
#include "shell/Workstation.h"
#include "slides/ExperimentOptions.h"

namespace kaze {

// The questions the options ask, in window `m`: the age typed in whole years
// (1 to 120; anything else is asked again), sex and handedness by one key
// each. Esc leaves a question unanswered (empty) and goes on to the next.
SubjectDetails AskSubjectDetails(Screen& screen, const SubjectQuestions& questions);

// The instructions paged over the picture area in the 8x8 font; SPACE turns
// the page ("SPACE: next page"), and on the last page starts the test
// ("SPACE: start"). No other key does anything.
void ShowInstructions(Screen& screen, std::string_view text);

// The panes and the question cleared (a "+" in the middle of each pane with
// `fixation`), kept until `duration` after `since` on the console's clock:
// whatever was done since then (the answer's row written and synced) is part
// of the interval.
void ShowInterval(Screen& screen, bool fixation, MonoTime since, MonoTime duration);

// "Take a short break. Press SPACE to go on. " until SPACE.
void ShowBreak(Screen& screen);

}  // namespace kaze
