#include "platform/DirectoryListing.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/FileDescriptor.h"
#include "platform/NameLookup.h"

namespace kaze::files {

namespace fs = std::filesystem;

namespace {

struct NameAndExtension {
  std::string_view name;
  std::string_view extension;  // empty when there is no dot
};

// The extension is what follows the last dot.
NameAndExtension SplitExtension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return {file_name, {}};
  return {file_name.substr(0, dot), file_name.substr(dot + 1)};
}

// One part (name or extension): "?" takes one character, or nothing once the
// text has ended; "*" takes the rest of the part, so mask letters after it do
// not count.
bool MatchesPart(std::string_view mask, std::string_view text) {
  std::size_t at = 0;
  for (const char m : mask) {
    if (m == '*') return true;
    if (m == '?') {
      if (at < text.size()) ++at;
      continue;
    }
    if (at == text.size() || LowerAscii(m) != LowerAscii(text[at])) return false;
    ++at;
  }
  return at == text.size();
}

// Name order ignoring case; names that differ only in case fall back to byte
// order, so that a listing never depends on the order the directory returns.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const auto lower_less = [](char x, char y) {
    return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lower_less)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lower_less)) return false;
  return a < b;
}

}  // namespace

bool MatchesMask(std::string_view mask, std::string_view file_name) {
  const NameAndExtension wanted = SplitExtension(mask);
  const NameAndExtension given = SplitExtension(file_name);
  return MatchesPart(wanted.name, given.name) && MatchesPart(wanted.extension, given.extension);
}

Expected<std::vector<std::string>, Error> ListMatching(std::string_view mask) {
  const SplitName split = SplitDirectory(mask);
  const std::optional<fs::path> directory = ResolveDirectory(split.directory);
  if (!directory) return Unexpected(OsError(ENOENT, "Cannot search", split.directory));

  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(Searchable(*directory), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with('.') || !MatchesMask(split.file, name) || !IsKind(it->path(), Kind::kFile)) continue;
    names.push_back(std::move(name));
  }
  if (ec) return Unexpected(OsError(ec.value(), "Cannot search", split.directory.empty() ? "." : split.directory));
  std::sort(names.begin(), names.end(), LessIgnoringCase);
  return names;
}

}  // namespace kaze::files
