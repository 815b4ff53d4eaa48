/*
 * Converts between colour indices and palette PNG bytes through libpng, entirely in memory.
 * Writing gathers row pointers, encodes them into a byte vector and only then passes the whole
 * result to the atomic file write. Reading loads the whole file, decodes the header, checks it,
 * and only then allocates the pixels and decodes the rows. A PngSession owns the libpng structs
 * during either job, and the PngErrorText beside it carries libpng's message back to the caller
 * that builds the Error.
 */
#include "platform/Png.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/AtomicWrite.h"
#include "platform/ReadFile.h"

namespace kaze {

namespace {

// libpng reports errors by longjmp. Every function that calls setjmp below
// holds only trivially destructible locals, so a jump skips no destructor; the
// owners of the structs and the buffers live in the callers. The bytes go to
// and come from memory, so that the file itself is handled by the file layer.

// Where the error callback leaves libpng's message.
struct PngErrorText {
  char text[200] = "";
};

// libpng requires that an error callback does not return, hence the jump. The message is copied
// first because it can live in a stack frame that the jump abandons; snprintf cuts it to 199
// characters and always terminates it.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  if (auto* error = static_cast<PngErrorText*>(png_get_error_ptr(png))) {
    std::snprintf(error->text, sizeof error->text, "%s", message);
  }
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}  // warnings do not stop a snapshot

// libpng hands over the encoded stream in pieces of varying length, so each is appended after the
// last. The io pointer is the vector given to png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void FlushNothing(png_structp) {}

// The read position in a file already in memory. It refers to the bytes without owning them, so
// the vector must outlive the decoding.
struct MemoryCursor {
  const std::vector<std::uint8_t>& bytes;
  std::size_t at = 0;
};
void TakeBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* cursor = static_cast<MemoryCursor*>(png_get_io_ptr(png));
  // Comparing with what is left cannot overflow, as at + length could, and at never passes the
  // size, so the subtraction does not wrap. With 100 bytes and at 90, a request for 12 exceeds the
  // 10 left; png_error then jumps away and the copy is not reached.
  if (length > cursor->bytes.size() - cursor->at) png_error(png, "the file ends too early");
  std::memcpy(data, cursor->bytes.data() + cursor->at, length);
  cursor->at += length;
}

// Owns libpng's two structs for one encoding or decoding.
enum class PngDirection { kWrite, kRead };

// The direction is a template parameter because libpng has separate create and destroy functions
// for writing and reading, and the pair must match.
template <PngDirection Direction>
class PngSession {
 public:
  // libpng keeps the address of the error text, so the text must outlive the session; callers
  // declare it first. Either creation can fail and leave a null pointer, so Ready must be asked
  // before the structs are used.
  explicit PngSession(PngErrorText& error) : png_(Create(error)) {
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngSession() {
    // When the info struct was never created, a null is passed in place of its address, so only
    // what exists is freed.
    png_infopp info = info_ ? &info_ : nullptr;
    if constexpr (Direction == PngDirection::kWrite) {
      png_destroy_write_struct(&png_, info);
    } else {
      png_destroy_read_struct(&png_, info, nullptr);
    }
  }
  // Copies are forbidden because two sessions holding the same structs would destroy them twice.
  PngSession(const PngSession&) = delete;
  PngSession& operator=(const PngSession&) = delete;
  bool Ready() const { return png_ && info_; }
  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

 private:
  static png_structp Create(PngErrorText& error) {
    if constexpr (Direction == PngDirection::kWrite) {
      return png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    } else {
      return png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    }
  }
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};
using PngWriter = PngSession<PngDirection::kWrite>;
using PngReader = PngSession<PngDirection::kRead>;

Error Describe(const std::filesystem::path& path, const char* what) {
  return Error{path.string(), 0, path.string() + ": " + what};
}

// rows[y] is row y of a picture of width x height indices.
bool EncodeRows(png_structp png, png_infop info, std::vector<std::uint8_t>& out, const std::uint8_t* const* rows,
                int width, int height, const png_color* palette, int palette_size) {
  // setjmp gives 0 on the direct call. An error in a libpng call below comes back here with a
  // nonzero value, and the function returns false; out may then hold part of a file, which the
  // caller drops.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, AppendBytes, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, palette_size);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rows[y]);
  png_write_end(png, info);
  return true;
}

struct PngHeader {
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, colour_type = 0, interlace = 0;
};

// Stops before the pixels so that the caller can check the size and allocate the buffer. The
// header receives the values as stored in the file: a 4-bit palette picture still reports a depth
// of 4 although its rows will be unpacked.
bool DecodeHeader(png_structp png, png_infop info, MemoryCursor& cursor, PngHeader& header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &cursor, TakeBytes);
  png_read_info(png, info);
  png_get_IHDR(png, info, &header.width, &header.height, &header.bit_depth, &header.colour_type, &header.interlace,
               nullptr, nullptr);
  // Palette images of fewer bits per pixel unpack to one byte per index.
  if (header.colour_type == PNG_COLOR_TYPE_PALETTE && header.bit_depth < 8) png_set_packing(png);
  // Makes the packing request take effect, so that each palette row comes out as width bytes.
  png_read_update_info(png, info);
  return true;
}

// Needs a setjmp of its own, since the jump target set in DecodeHeader died when that function
// returned. The pixels must have room for width x height bytes and the picture must be a
// non-interlaced palette one: other colour types can give longer rows, and interlacing needs
// several passes.
bool DecodeRows(png_structp png, png_infop info, std::uint8_t* pixels, int width, int height) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int y = 0; y < height; ++y) png_read_row(png, pixels + static_cast<std::size_t>(y) * width, nullptr);
  // Reads on to the end of the stream, so a file cut off after its last row still fails.
  png_read_end(png, info);
  return true;
}

// The number of row pointers is the height, and each must point to at least width readable bytes.
// The path serves only the messages.
Expected<std::vector<std::uint8_t>, Error> EncodeRowsToBytes(const std::vector<const std::uint8_t*>& rows, int width,
                                                             const std::filesystem::path& path) {
  PngErrorText error;
  PngWriter writer(error);
  if (!writer.Ready()) return Unexpected(Describe(path, "cannot start the PNG encoder"));
  std::array<png_color, kVgaPalette.size()> palette{};
  for (std::size_t i = 0; i < kVgaPalette.size(); ++i)
    palette[i] = {kVgaPalette[i].r, kVgaPalette[i].g, kVgaPalette[i].b};
  std::vector<std::uint8_t> encoded;
  if (!EncodeRows(writer.Png(), writer.Info(), encoded, rows.data(), width, static_cast<int>(rows.size()),
                  palette.data(), static_cast<int>(palette.size())))
    return Unexpected(Describe(path, error.text));
  return encoded;
}

Expected<void, Error> WriteEncoded(const Expected<std::vector<std::uint8_t>, Error>& encoded,
                                   const std::filesystem::path& path) {
  // A failed encoding is passed on before the file layer is called, so whatever was at the path
  // stays as it was.
  if (!encoded) return Unexpected(encoded.error());
  if (auto written = files::WriteAtomically(path.string(), encoded->data(), encoded->size()); !written)
    return Unexpected(written.error());
  return {};
}

// The picture of a palette PNG; `expected_size` refuses any other size.
Expected<IndexedPicture, Error> ReadPicture(const std::filesystem::path& path, const IndexedPicture* expected_size) {
  const auto bytes = files::ReadWhole(path.string());
  if (!bytes) return Unexpected{bytes.error()};
  MemoryCursor cursor{*bytes};
  PngErrorText error;
  PngReader reader(error);
  if (!reader.Ready()) return Unexpected{Describe(path, "cannot start the PNG decoder")};
  PngHeader header;
  if (!DecodeHeader(reader.Png(), reader.Info(), cursor, header)) return Unexpected{Describe(path, error.text)};
  // The message can name 640x480 because the only caller that passes an expected size passes the
  // screen's.
  if (expected_size && (header.width != static_cast<png_uint_32>(expected_size->width) ||
                        header.height != static_cast<png_uint_32>(expected_size->height)))
    return Unexpected{Describe(path, "not a 640x480 picture")};
  // This must come before DecodeRows, which relies on one byte per pixel and a single pass.
  if (header.colour_type != PNG_COLOR_TYPE_PALETTE || header.interlace != PNG_INTERLACE_NONE)
    return Unexpected{Describe(path, "not a non-interlaced palette picture")};
  constexpr png_uint_32 kLargestSide = 1 << 14;  // bounds the memory a stray file can ask for
  // Also keeps the casts to int below in range; the largest accepted picture, 16384 x 16384, takes
  // 268435456 bytes.
  if (header.width == 0 || header.height == 0 || header.width > kLargestSide || header.height > kLargestSide)
    return Unexpected{Describe(path, "picture size out of range")};
  IndexedPicture picture{static_cast<int>(header.width), static_cast<int>(header.height), {}};
  picture.indices.resize(static_cast<std::size_t>(picture.width) * picture.height);
  if (!DecodeRows(reader.Png(), reader.Info(), picture.indices.data(), picture.width, picture.height))
    return Unexpected{Describe(path, error.text)};
  return picture;
}

}  // namespace

Expected<void, Error> WritePng(const Framebuffer& frame, const std::filesystem::path& path) {
  std::vector<const std::uint8_t*> rows;
  rows.reserve(kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) rows.push_back(frame.Row(y));
  return WriteEncoded(EncodeRowsToBytes(rows, kScreenWidth, path), path);
}

Expected<std::vector<std::uint8_t>, Error> EncodePng(const IndexedPicture& picture, const std::filesystem::path& path) {
  // The sides are tested for being positive first, so the product is not built from a wrapped
  // negative number. A 3x2 picture must have exactly 6 indices, which keeps every row pointer
  // below inside the vector.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.indices.size() != static_cast<std::size_t>(picture.width) * picture.height)
    return Unexpected(Describe(path, "picture size does not match its pixels"));
  std::vector<const std::uint8_t*> rows;
  rows.reserve(static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y)
    rows.push_back(picture.indices.data() + static_cast<std::size_t>(y) * picture.width);
  return EncodeRowsToBytes(rows, picture.width, path);
}

Expected<void, Error> WritePng(const IndexedPicture& picture, const std::filesystem::path& path) {
  return WriteEncoded(EncodePng(picture, path), path);
}

Expected<IndexedPicture, Error> ReadPngPicture(const std::filesystem::path& path) { return ReadPicture(path, nullptr); }

Expected<std::vector<std::uint8_t>, Error> ReadPngIndices(const std::filesystem::path& path) {
  // Only the width and height are compared, so the indices can stay empty.
  const IndexedPicture screen{kScreenWidth, kScreenHeight, {}};
  auto picture = ReadPicture(path, &screen);
  if (!picture) return Unexpected{picture.error()};
  return std::move(picture->indices);
}

}  // namespace kaze
