/*
 * Makes a study folder by copying the shared "workspace" tree into it and tells the user what to
 * type next. Each failure on the way prints one line to `err` and returns kRefused; the
 * instructions go to `out` only after the whole copy succeeded.
 */
#include "program/NewStudy.h"

#include <filesystem>

#include "platform/InstalledFiles.h"

namespace kaze {

namespace {

// RunWithArguments passes these values on unchanged as its own result.
constexpr int kMade = 0;
constexpr int kRefused = 2;
constexpr std::string_view kName = "kaze --new-study: ";

}  // namespace

int RunNewStudy(std::string_view folder, std::ostream& out, std::ostream& err) {
  if (folder.empty()) {
    err << kName << "name the folder to make, for example: kaze --new-study my-study\n";
    return kRefused;
  }
  const auto shared = files::SharedFilesDirectory();
  if (!shared) {
    err << kName << shared.error().Message() << '\n';
    return kRefused;
  }
  const std::filesystem::path to(folder);
  const auto copied = files::CopyTreeIntoNewFiles(*shared / "workspace", to);
  if (!copied) {
    err << kName << copied.error().Message() << '\n';
    return kRefused;
  }
  out << "Made the study folder " << to.string() << " (" << copied->size() << " files from "
      << (*shared / "workspace").string() << ").\n"
      << "Next, start the workstation there:\n"
      << "  cd " << to.string() << "\n"
      << "  kaze\n"
      << "The lab's tools run there too, for example: kaze-data check MROT.IDF\n";
  return kMade;
}

// RunProgram prints this to the error stream when MainProgram returns kDefaultBaseMissing.
std::string_view NewStudyHint() {
  return "This folder holds no study (DEFLT.STR is missing). To make one, type:\n"
         "  kaze --new-study my-study\n"
         "  cd my-study\n"
         "  kaze\n";
}

}  // namespace kaze
