#pragma once
// A ZIP archive of stored (uncompressed) entries, built in memory: what a
// study server imports as a study archive. Every entry carries the same fixed
// time stamp, so the same files make the same bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kaze::labdata {

struct ZipEntry {
  std::string name;  // with "/" between folders; a folder itself ends in "/" and has no bytes
  std::string bytes;
};

// The CRC-32 of ZIP (and PNG, and Ethernet): polynomial 0xEDB88320, reflected.
std::uint32_t Crc32(std::string_view bytes);

// The archive's bytes: a local header and the data of each entry in order,
// then the central directory. Entries and the archive stay below 4 GiB
// (no ZIP64), which a study's pictures and scripts are far from.
std::string StoredZip(const std::vector<ZipEntry>& entries);

}  // namespace kaze::labdata
