#pragma once
// The names of the lab's companion command and of its subcommands, as its
// command line takes them and as its messages begin.
#include <string>
#include <string_view>

namespace kaze::labdata {

constexpr std::string_view kProgramName = "kaze-data";

namespace command {
constexpr std::string_view kExportPng = "export-png";
constexpr std::string_view kAnalyse = "analyse";
constexpr std::string_view kMerge = "merge";
constexpr std::string_view kExportBids = "export-bids";
constexpr std::string_view kCheck = "check";
constexpr std::string_view kSlideStats = "slide-stats";
constexpr std::string_view kExportWeb = "export-web";
constexpr std::string_view kDesign = "design";
constexpr std::string_view kMakeFigures = "make-figures";
constexpr std::string_view kImportModel = "import-model";
constexpr std::string_view kExportModel = "export-model";
}  // namespace command

// "kaze-data COMMAND: ", how each line that a subcommand writes to stderr begins.
inline std::string MessageStart(std::string_view command) {
  return std::string(kProgramName) + " " + std::string(command) + ": ";
}

}  // namespace kaze::labdata
