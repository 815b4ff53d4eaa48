/*
 * Reduces a file to its path, size, modification time and content hash. FingerprintOf opens the
 * file, takes its time and reads it whole, then leaves the rest to FingerprintOfContent, which
 * touches no disk. Both therefore give equal results for equal inputs.
 */
#include "platform/FileFingerprint.h"

#include <fcntl.h>

#include <utility>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/FileNames.h"

namespace kaze::files {

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

std::uint64_t HashBytes(std::string_view bytes) {
  std::uint64_t hash = kFnvOffset;
  // The cast stops bytes from 0x80 up being sign-extended where char is signed, which would change
  // the hash.
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
  return hash;
}

}  // namespace

FileFingerprint FingerprintOfContent(std::filesystem::path path, std::string_view content, std::int64_t modified_ns) {
  return FileFingerprint{std::move(path), static_cast<std::int64_t>(content.size()), modified_ns, HashBytes(content)};
}

std::optional<FileFingerprint> FingerprintOf(std::string_view name) {
  const std::optional<std::filesystem::path> path = FindIgnoringCase(name);
  if (!path) return std::nullopt;
  const Descriptor file(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return std::nullopt;
  // Taken before the read, so a write during it leaves the older time here.
  const std::optional<std::int64_t> modified = ModifiedNanoseconds(file.Get());
  std::vector<std::uint8_t> bytes;
  if (!modified || ReadAll(file.Get(), bytes) != 0) return std::nullopt;
  return FingerprintOfContent(*path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                              *modified);
}

}  // namespace kaze::files
