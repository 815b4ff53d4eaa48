#pragma once
// Which files a DOS mask names, and the listing of a directory by a mask.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::files {

// DOS wildcard rule on the file-name part only (no directory):
// "?" stands for one character or for nothing at the end of the name or extension
// part, "*" for the rest of the part; case is ignored.
bool MatchesMask(std::string_view mask, std::string_view file_name);

// Names (as they are on disk, without the directory part) of the ordinary files
// (no directories, no hidden files) that match the mask, in name order.
// "images/ima.*" searches the directory images (found ignoring case).
// An error when the directory part does not exist.
Expected<std::vector<std::string>, Error> ListMatching(std::string_view mask);

}  // namespace kaze::files
