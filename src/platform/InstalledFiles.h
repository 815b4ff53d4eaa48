#pragma once
// Where the files shipped with the programs are: the workspace a study starts
// from and the online study's page with its browser packages. They are found
// from the running executable, never from a path of the machine that built it,
// so one build works from its build tree and installed under any prefix.
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::files {

// The folder of the running executable.
Expected<std::filesystem::path, Error> ExecutableDirectory();

// The shared files' folder: PREFIX/share/kaze beside PREFIX/bin (installed, and
// for programs one folder down in a build tree), else share/kaze in the
// executable's own folder (the build tree's kaze and kaze-data). An error
// naming the places looked at when neither holds a workspace/.
Expected<std::filesystem::path, Error> SharedFilesDirectory();

// Copies the folder `from` with everything in it to `to` (made when missing,
// an empty folder when it exists). Nothing is copied, and nothing made, when
// `to` is no folder, cannot be written, or already holds any of the names
// (the error names the first). The names of the files copied, relative to `to`.
Expected<std::vector<std::filesystem::path>, Error> CopyTreeIntoNewFiles(const std::filesystem::path& from,
                                                                         const std::filesystem::path& to);

}  // namespace kaze::files
