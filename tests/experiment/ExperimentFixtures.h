#pragma once
// Slides and answers built by hand, and the headless workstation, for the
// experiment tests.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileNames.h"
#include "platform/Settings.h"
#include "shell/Workstation.h"
#include "slides/SlideBase.h"
#include "support/SlideFixtures.h"
#include "support/WorkstationBench.h"

namespace kaze::testing {

inline bool Exists(std::string_view name) { return files::FindIgnoringCase(name).has_value(); }

}  // namespace kaze::testing
