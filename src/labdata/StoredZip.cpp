/*
 * Builds a ZIP archive in one string, in two passes. The first appends a local header and the
 * bytes of each entry and notes checksum, size and offset in a Placed; the second writes the
 * central directory from those notes, and the end record closes the archive.
 */
#include "labdata/StoredZip.h"

#include <array>

namespace kaze::labdata {

namespace {

// Entry n is n after eight shift steps, each folding in the polynomial when a 1 falls out: 128
// shifts down to 1 in seven steps and the eighth gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> CrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr auto kCrcTable = CrcTable();

// 1980-01-01 00:00, the first moment a ZIP time can name.
constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr std::uint16_t kVersion = 20;  // 2.0: folders and stored entries
constexpr std::uint16_t kUtf8Names = 1 << 11;

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}
// Low half first, so 0x04034b50 goes out as the bytes 50 4b 03 04.
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}

struct Placed {
  std::uint32_t crc = 0;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
};

// The fields the local header and the central directory share, from "version needed" to the name's length.
void PutCommon(std::string& out, const ZipEntry& entry, const Placed& placed) {
  Put16(out, kVersion);
  Put16(out, kUtf8Names);
  Put16(out, 0);  // stored
  Put16(out, kDosTime);
  Put16(out, kDosDate);
  Put32(out, placed.crc);
  // Compressed and original size, equal for a stored entry.
  Put32(out, placed.size);
  Put32(out, placed.size);
  Put16(out, static_cast<std::uint32_t>(entry.name.size()));
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t c = 0xffffffffu;
  for (const char byte : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(byte)) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

std::string StoredZip(const std::vector<ZipEntry>& entries) {
  std::string out;
  std::vector<Placed> placed;
  placed.reserve(entries.size());
  for (const ZipEntry& entry : entries) {
    // Taken before the header is appended, so the offset points at the header's first byte.
    const Placed at{Crc32(entry.bytes), static_cast<std::uint32_t>(entry.bytes.size()),
                    static_cast<std::uint32_t>(out.size())};
    placed.push_back(at);
    Put32(out, 0x04034b50);
    PutCommon(out, entry, at);
    Put16(out, 0);  // no extra field
    out += entry.name;
    out += entry.bytes;
  }
  const auto directory = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& entry = entries[i];
    Put32(out, 0x02014b50);
    Put16(out, (3 << 8) | kVersion);  // made on Unix, so the modes below are read
    PutCommon(out, entry, placed[i]);
    Put16(out, 0);  // extra field
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    const bool folder = entry.name.ends_with('/');
    // The Unix mode goes in the upper 16 bits; 0x10 is the DOS folder flag.
    Put32(out, (folder ? 040755u : 0100644u) << 16 | (folder ? 0x10u : 0u));
    Put32(out, placed[i].offset);
    out += entry.name;
  }
  // Measured before the end record is added, which is no part of the directory.
  const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, directory_size);
  Put32(out, directory);
  Put16(out, 0);  // no comment
  return out;
}

}  // namespace kaze::labdata
