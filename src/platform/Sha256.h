#pragma once
// The SHA-256 digest of bytes, as 64 lower-case hexadecimal digits: how a
// record names exactly which file a session ran on.
#include <string>
#include <string_view>

namespace kaze {

std::string Sha256Hex(std::string_view bytes);

}  // namespace kaze
