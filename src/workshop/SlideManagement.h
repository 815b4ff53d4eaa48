#pragma once
// The slide management menu: images made one by one or from a description
// file, browsed; slides composed, browsed, loaded, saved and reported on.
#include "shell/Workstation.h"

namespace kaze {

// Runs until "0" or Esc is the last key of an entry; returns with LastKey "2".
void SlideManagementMenu(Workstation& ws);

// The slide report: asks for the name with the "?????.REP" list and writes
// name + ".REP" (protocol/ReportTexts.h). Leaves LastKey "8".
void WriteSlideReport(Workstation& ws);

}  // namespace kaze
