#pragma once
// What a file was when the program last read or wrote it: a save compares it
// with the file on disk to find a change made by another program since.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kaze::files {

struct FileFingerprint {
  std::filesystem::path path;  // as found ignoring case
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // modification time, nanoseconds since the epoch
  std::uint64_t hash = 0;        // of the content (FNV-1a, 64 bits)
  friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

// The fingerprint of a file at `path` holding `content`, modified at `modified_ns`.
FileFingerprint FingerprintOfContent(std::filesystem::path path, std::string_view content, std::int64_t modified_ns);

// The fingerprint of the file found ignoring case, taken from one descriptor;
// nothing when there is no such file or it cannot be read.
std::optional<FileFingerprint> FingerprintOf(std::string_view name);

}  // namespace kaze::files
