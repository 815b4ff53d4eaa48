#pragma once
// A picture block: the 295x295 square (10,10)-(304,304) of a window, in the
// layout GetImage writes and PutImage reads. 43666 bytes:
//   4-byte header: width-1, height-1 as little-endian 16-bit values,
//   295 rows x 4 bit planes x 37 bytes (plane 0 first, leftmost pixel in bit 7),
//   2 bytes padding (zero).
// Image files hold exactly one block.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kaze {

constexpr std::size_t kPictureBlockSize = 43666;
constexpr int kPictureSide = 295;

using PictureBlock = std::vector<std::uint8_t>;

}  // namespace kaze
