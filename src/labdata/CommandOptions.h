#pragma once
// Options that several kaze-data commands share, in one wording.
#include <CLI/CLI.hpp>

#include <string>

#include "labdata/CommandLineWords.h"

namespace kaze::labdata {

// --force, for the commands whose output files may replace an existing file (never a log).
inline void AddForceFlag(CLI::App& command, bool& force) {
  command.add_flag("--force", force, "Replace an output file that exists (never an input nor a workstation's log)");
}

// A number option's check, in the words of NumberProblem.
inline CLI::Validator NumberIn(const NumberRange& range) {
  return CLI::Validator([range](std::string& text) { return NumberProblem(text, range).value_or(std::string()); },
                        RangeWords(range));
}

}  // namespace kaze::labdata
