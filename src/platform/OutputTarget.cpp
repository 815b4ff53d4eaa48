/*
 * Decides whether an output name may be written, before anything is opened. CheckOutputTarget
 * splits the name, finds its directory and gathers the spellings there. CheckOutputEntries then
 * looks at each candidate entry and stops at the first one that is neither absent nor a regular
 * file. Nothing is held between the check and the later write, so the answer describes the
 * directory only at the moment of the call.
 */
#include "platform/OutputTarget.h"

#include <cerrno>
#include <optional>
#include <system_error>

#include "platform/NameLookup.h"

namespace kaze::files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAction = "Cannot write";

// The type of the entry itself (a link is not followed); none when nothing is there.
std::optional<fs::file_type> EntryType(const fs::path& entry) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(entry, ec);
  // An entry whose status cannot be read counts as absent, like one that does not exist.
  if (ec || !fs::exists(status)) return std::nullopt;
  return status.type();
}

}  // namespace

std::string NotAnOutput(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory: return "it is a directory, not a regular file";
    case fs::file_type::symlink: return "it is a symbolic link, not a regular file";
    case fs::file_type::fifo: return "it is a pipe, not a regular file";
    case fs::file_type::socket: return "it is a socket, not a regular file";
    case fs::file_type::block:
    case fs::file_type::character: return "it is a device, not a regular file";
    default: return "not a regular file";
  }
}

Expected<void, Error> CheckOutputEntries(const fs::path& directory, std::string_view file,
                                         const std::vector<std::string>& spellings, std::string_view shown,
                                         std::string_view action) {
  const auto refuse_unless_regular = [&](std::string_view spelling) -> Expected<void, Error> {
    const std::optional<fs::file_type> type = EntryType(Searchable(directory) / spelling);
    if (!type || *type == fs::file_type::regular) return {};
    // No system call failed here, so EINVAL is supplied as the code to go with the message.
    return Unexpected(Error{std::string(shown), 0,
                            std::string(action) + " " + std::string(shown) + ": " + NotAnOutput(*type), EINVAL});
  };
  // The exact spelling goes first, so when several entries are unsuitable the message is about the
  // one the caller named.
  if (auto exact = refuse_unless_regular(file); !exact) return exact;
  for (const std::string& spelling : spellings) {
    if (spelling == file) continue;
    if (auto other = refuse_unless_regular(spelling); !other) return other;
  }
  return {};
}

Expected<void, Error> CheckOutputTarget(std::string_view name) {
  const SplitName split = SplitDirectory(name);
  const std::optional<fs::path> directory = ResolveDirectory(split.directory);
  if (!directory) return {};
  // A last part that is empty, "." or ".." can only mean a directory, so it is refused without
  // examining any entry.
  if (split.file.empty() || split.file == "." || split.file == "..") {
    return Unexpected(
        Error{std::string(name), 0,
              std::string(kAction) + " " + std::string(name) + ": " + NotAnOutput(fs::file_type::directory), EINVAL});
  }
  return CheckOutputEntries(*directory, split.file, SpellingsIn(ListEntries(*directory), split.file), name, kAction);
}

}  // namespace kaze::files
