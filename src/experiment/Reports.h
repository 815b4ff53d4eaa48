#pragma once
// The screens of the two subject reports: they ask for the name and write the
// file (protocol/ReportTexts.h builds the texts). No file is written for an
// empty name or Esc at the name prompt.
#include <string>

#include "protocol/ReportTexts.h"
#include "shell/Workstation.h"

namespace kaze {

// Preconditions (checked by the callers): the base has a slide and its first
// slide has an answer.

// Shows the summary in window `m`, waits for a key, asks "Do you want to save
// 1guy? " and on "y" appends the summary line to name + ".1gr" (asking for the
// name first when `name` is empty); a new file gets the header line first.
// The summary is the most recent subject's (the last answer of every slide);
// below it window `m` says whose it is and how many slides it counted.
void OneGuyReport(Workstation& ws, std::string name);

// The same for a summary made elsewhere (a session's own).
void OfferSummary(Workstation& ws, const OneGuySummary& summary, std::string name);

// Asks for the name with the "?????.agr" list, above the prompt the count of
// the slides the report takes, and writes name + ".agr".
void AllGuysReport(Workstation& ws);

}  // namespace kaze
