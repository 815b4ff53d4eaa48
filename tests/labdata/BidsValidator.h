#pragma once
// The standard BIDS validator (tests/bids, installed by ./test with npm ci)
// run on an exported data set: its verdict as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TempWorkspace.h"

namespace kaze::testing {

// The validator's issues of the data set at `set`; node's own warnings go to
// `scratch`/validator.err. A failure of the test when there is no verdict.
inline nlohmann::json ValidateBids(const std::filesystem::path& set, const std::filesystem::path& scratch) {
  namespace fs = std::filesystem;
  const fs::path validator = fs::path(KAZE_SOURCE_DIR) / "tests/bids/node_modules/bids-validator/bin/bids-validator";
  if (!fs::exists(validator)) {
    ADD_FAILURE() << "the BIDS validator is installed by ./test (npm ci in tests/bids)";
    return {};
  }
  // Only stdout is the verdict: node may warn on stderr (about handles it closes, say).
  const std::string command = "node '" + validator.string() + "' '" + set.string() + "' --json 2>'" +
                              (scratch / "validator.err").string() + "'";
  std::string verdict;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) verdict.append(buffer, n);
    ::pclose(pipe);
  }
  auto parsed = nlohmann::json::parse(verdict, nullptr, false);
  if (parsed.is_discarded()) {
    ADD_FAILURE() << verdict << FileText(scratch / "validator.err");
    return {};
  }
  return parsed;
}

}  // namespace kaze::testing
