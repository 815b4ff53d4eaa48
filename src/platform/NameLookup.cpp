/*
 * Finds files and directories by name with ASCII letter case ignored. Resolve walks a path one
 * component at a time through FindEntry, which tries the exact spelling before it reads the
 * directory. For writes, TargetOf splits off the file name, resolves the directory and lets
 * FindTarget choose, handing it a listing that is made only on demand. Nothing is cached between
 * calls, so results reflect the disk at that moment.
 */
#include "platform/NameLookup.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/FileDescriptor.h"

namespace kaze::files {

namespace fs = std::filesystem;

// Names compared the way the program's own system did: letters without case.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes must be compared first: std::equal reads as many characters from `b` as `a` has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string LowerCopy(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

bool IsKind(const fs::path& path, Kind kind) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) return false;
  return kind == Kind::kFile ? fs::is_regular_file(status) : fs::is_directory(status);
}

fs::path Searchable(const fs::path& directory) { return directory.empty() ? fs::path(".") : directory; }

std::optional<std::string> FindEntry(const fs::path& directory, std::string_view name, Kind kind) {
  const fs::path searched = Searchable(directory);
  if (IsKind(searched / name, kind)) return std::string(name);
  std::optional<std::string> best;
  std::error_code ec;
  for (fs::directory_iterator it(searched, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (!EqualIgnoringCase(entry, name) || !IsKind(it->path(), kind)) continue;
    // Directories are read in no fixed order, so the smallest spelling is kept: of "Data.txt" and
    // "DATA.txt" the latter wins, as "A" sorts before "a".
    if (!best || entry < *best) best = std::move(entry);
  }
  return best;
}

namespace {

std::vector<std::string_view> Components(std::string_view name) {
  std::vector<std::string_view> parts;
  while (!name.empty()) {
    const std::size_t slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    // Empty parts are dropped, so "/a//b/" gives "a" and "b"; Resolve keeps the leading slash
    // itself.
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace

std::optional<fs::path> Resolve(std::string_view name, Kind last_kind) {
  fs::path path = name.starts_with('/') ? fs::path("/") : fs::path();
  const std::vector<std::string_view> parts = Components(name);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Kind kind = i + 1 == parts.size() ? last_kind : Kind::kDirectory;
    // Directory iteration skips "." and "..", so they are joined as they stand and only their kind
    // is checked.
    if (parts[i] == "." || parts[i] == "..") {
      path /= parts[i];
      if (!IsKind(path, kind)) return std::nullopt;
      continue;
    }
    std::optional<std::string> found = FindEntry(path, parts[i], kind);
    if (!found) return std::nullopt;
    path /= *found;
  }
  // Without components the name was empty or only slashes; "/" resolves as a directory, never as a
  // file.
  if (parts.empty() && (last_kind == Kind::kFile || path.empty())) return std::nullopt;
  return path;
}

SplitName SplitDirectory(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {{}, name};
  // For "/a" the slash itself is kept as the directory, since an empty one would mean the working
  // directory.
  return {name.substr(0, slash == 0 ? 1 : slash), name.substr(slash + 1)};
}

std::optional<fs::path> ResolveDirectory(std::string_view directory) {
  // Resolve gives nullopt for an empty name, so the working directory is handled here.
  if (directory.empty()) return fs::path();
  return Resolve(directory, Kind::kDirectory);
}

Listing ListEntries(const fs::path& directory) {
  Listing listing;
  std::error_code ec;
  for (fs::directory_iterator it(Searchable(directory), ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    listing[LowerCopy(entry)].push_back(std::move(entry));
  }
  // FindTarget takes the first file among the spellings, so their order decides which one is
  // written.
  for (auto& [lower, spellings] : listing) std::sort(spellings.begin(), spellings.end());
  return listing;
}

// The result refers into `listing` or to a static empty list, so the listing must outlive its use.
const std::vector<std::string>& SpellingsIn(const Listing& listing, std::string_view name) {
  static const std::vector<std::string> kNone;
  const auto found = listing.find(LowerCopy(name));
  return found == listing.end() ? kNone : found->second;
}

Expected<WriteTarget, Error> TargetOf(std::string_view name, std::string_view action) {
  const SplitName split = SplitDirectory(name);
  if (split.file.empty() || split.file == "." || split.file == "..") return Unexpected(OsError(EISDIR, action, name));
  const std::optional<fs::path> directory = ResolveDirectory(split.directory);
  if (!directory) return Unexpected(OsError(ENOENT, action, name));
  // Declared outside the lambda because FindTarget loops over a reference into it after the lambda
  // returns.
  std::optional<Listing> listing;
  return FindTarget(*directory, split.file, [&]() -> const std::vector<std::string>& {
    listing = ListEntries(*directory);
    return SpellingsIn(*listing, split.file);
  });
}

}  // namespace kaze::files
