#pragma once
// Slides and answers built by hand, and a Workstation on the headless console
// in a temporary working directory, for the experiment tests.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/Settings.h"
#include "shell/Workstation.h"
#include "slides/SlideBase.h"
#include "support/SlideFixtures.h"
#include "support/WorkstationBench.h"

namespace kaze::testing {

inline bool Exists(std::string_view name) { return files::FindIgnoringCase(name).has_value(); }

// A Workstation driven by a key script, working in a fresh, empty temporary directory.
struct HeadlessWorkstation : WorkstationBench {
  explicit HeadlessWorkstation(std::string_view script) : WorkstationBench(script, Directory::kEmpty) {}
};

}  // namespace kaze::testing
