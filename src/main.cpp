/*
 * Any command-line argument selects the run with arguments, program name dropped; otherwise the
 * plain run supplies the exit code.
 */
#include <cstdlib>
#include <string_view>
#include <vector>

#include "program/MainProgram.h"
#include "program/TimingCheck.h"

int main(int argc, char** argv) {
  const auto environment = [](const char* name) { return std::getenv(name); };
  if (argc > 1) return kaze::RunWithArguments(std::vector<std::string_view>(argv + 1, argv + argc), environment);
  return kaze::RunProgram(environment);
}
