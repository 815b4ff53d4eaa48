#pragma once
// How the file-access pieces of platform/ find the entries a name stands for,
// ignoring case one path component at a time. Not for use outside platform/:
// the others find files through FileNames.h.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::files {

char LowerAscii(char c);
bool EqualIgnoringCase(std::string_view a, std::string_view b);
std::string LowerCopy(std::string_view name);

enum class Kind { kFile, kDirectory };

// Symbolic links are followed: a link to an ordinary file counts as one.
bool IsKind(const std::filesystem::path& path, Kind kind);

// An empty path stands for the working directory.
std::filesystem::path Searchable(const std::filesystem::path& directory);

// The spelling on disk of the entry of `directory` called `name` ignoring case
// and of the wanted kind. The exact spelling wins; among other spellings the
// first in byte order, so the choice is the same on every run.
std::optional<std::string> FindEntry(const std::filesystem::path& directory, std::string_view name, Kind kind);

// `name` with every component found ignoring case: directories on the way,
// the last one of `last_kind`. An empty result path is the working directory.
std::optional<std::filesystem::path> Resolve(std::string_view name, Kind last_kind);

struct SplitName {
  std::string_view directory;  // empty: the working directory
  std::string_view file;
};
SplitName SplitDirectory(std::string_view name);

// The directory found ignoring case; an empty name is the working directory.
std::optional<std::filesystem::path> ResolveDirectory(std::string_view directory);

// The entries of a directory: their spellings on disk (in byte order) by their
// names in lower case.
using Listing = std::unordered_map<std::string, std::vector<std::string>>;
Listing ListEntries(const std::filesystem::path& directory);
const std::vector<std::string>& SpellingsIn(const Listing& listing, std::string_view name);

// The file a write goes to: an existing one found ignoring case keeps its
// spelling, a new one gets the name as given. `taken`: some entry (a file or a
// directory) of that name is there already.
struct WriteTarget {
  std::filesystem::path directory;
  std::filesystem::path path;
  bool exists = false;
  bool taken = false;
};

// The exact spelling is looked up first, with one stat, and wins when it is a
// file; only otherwise are the other spellings (the sorted list `spellings`
// gives) looked at, the first file among them in byte order winning, as in
// FindEntry.
template <typename SpellingsOf>
WriteTarget FindTarget(const std::filesystem::path& directory, std::string_view file, SpellingsOf&& spellings) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status exact = fs::status(Searchable(directory) / file, ec);
  if (!ec && fs::is_regular_file(exact)) return WriteTarget{directory, directory / file, true, true};
  bool taken = !ec && fs::is_directory(exact);
  for (const std::string& spelling : spellings()) {
    if (spelling == file) continue;
    const fs::file_status other = fs::status(Searchable(directory) / spelling, ec);
    if (ec) continue;
    if (fs::is_regular_file(other)) return WriteTarget{directory, directory / spelling, true, true};
    taken = taken || fs::is_directory(other);
  }
  return WriteTarget{directory, directory / file, false, taken};
}

// The target of `name` (a file name with or without a directory part);
// failures begin with `action`.
Expected<WriteTarget, Error> TargetOf(std::string_view name, std::string_view action);

}  // namespace kaze::files
