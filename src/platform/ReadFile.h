#pragma once
// Reading a file found ignoring case (FileNames.h), whole or in pieces.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Expected.h"

namespace kaze::files {

// The whole content of the file.
Expected<std::vector<std::uint8_t>, Error> ReadWhole(std::string_view name);

// The whole content of a file that may hold at most `limit` bytes: a larger
// one is refused by its size before anything of it is read (EFBIG), and the
// reading stops past the limit should the file grow meanwhile.
Expected<std::vector<std::uint8_t>, Error> ReadWholeUpTo(std::string_view name, std::size_t limit);

// The content of the file handed to `take` in pieces of up to a megabyte, in
// order, so a large file is read in bounded memory. `take` returns false when
// it needs no more; the reading then stops.
Expected<void, Error> ReadInPieces(std::string_view name, const std::function<bool(std::string_view)>& take);

}  // namespace kaze::files
