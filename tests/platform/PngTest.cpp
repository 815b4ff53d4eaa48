// PNG snapshots: written as a 16-colour palette picture and read back.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/Png.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

namespace fs = std::filesystem;

// A directory of its own for each test, removed afterwards.
class PngTest : public ::testing::Test {
 protected:
  // The same seed gives the same picture on each run, so a failure can be repeated. The remainder
  // by 16 keeps each value within the palette.
  void Scribble(unsigned seed) {
    std::mt19937 random(seed);
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) frame.Set(x, y, static_cast<std::uint8_t>(random() % 16));
  }
  testing::TempWorkspace workspace;
  // Bound to the workspace's path, so workspace must stay declared above it: members are
  // initialised in order of declaration.
  const fs::path& directory = workspace.Path();
  Framebuffer frame;
};

TEST_F(PngTest, WrittenFrameReadsBackAsTheSameIndices) {
  Scribble(1);
  const fs::path path = directory / "snap.png";
  ASSERT_TRUE(WritePng(frame, path));
  const auto indices = ReadPngIndices(path);
  ASSERT_TRUE(indices) << indices.error().Message();
  // Checked before the loop, which would otherwise index past the end of a short result.
  ASSERT_EQ(indices->size(), static_cast<std::size_t>(kScreenWidth * kScreenHeight));
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      ASSERT_EQ((*indices)[static_cast<std::size_t>(y * kScreenWidth + x)], frame.At(x, y));
}

// Read by libpng's own simplified reader as RGB, every pixel has its VGA colour.
TEST_F(PngTest, PixelsShowTheVgaPaletteColours) {
  Scribble(2);
  const fs::path path = directory / "colours.png";
  ASSERT_TRUE(WritePng(frame, path));
  png_image image{};
  // libpng's simplified calls want the structure zeroed and its version set first.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // Shows that the file itself is stored with a palette. This must come before format is
  // overwritten with the wanted output.
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
  ASSERT_EQ(image.width, static_cast<png_uint_32>(kScreenWidth));
  ASSERT_EQ(image.height, static_cast<png_uint_32>(kScreenHeight));
  // PNG_IMAGE_SIZE counts by this format, so it is set before the buffer is sized: three bytes a
  // pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Rows follow each other without padding, so pixel (2, 1) starts at byte 3 * (kScreenWidth +
      // 2).
      const std::size_t at = 3 * static_cast<std::size_t>(y * kScreenWidth + x);
      const Rgb want = kVgaPalette[frame.At(x, y)];
      ASSERT_EQ(rgb[at], want.r);
      ASSERT_EQ(rgb[at + 1], want.g);
      ASSERT_EQ(rgb[at + 2], want.b);
    }
  }
}

TEST_F(PngTest, WritingWhereNoFileCanBeMadeGivesAMessage) {
  const auto error = WritePng(frame, directory / "missing" / "snap.png");
  ASSERT_FALSE(error);
  EXPECT_NE(error.error().Message().find("snap.png"), std::string::npos);
}

TEST_F(PngTest, ReadingAMissingOrBrokenFileGivesAMessage) {
  EXPECT_FALSE(ReadPngIndices(directory / "none.png"));

  const fs::path broken = directory / "broken.png";
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // read.
  std::ofstream(broken) << "this is not a picture at all";
  const auto result = ReadPngIndices(broken);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().Message().find("broken.png"), std::string::npos);
}

TEST_F(PngTest, TruncatedFileIsAnErrorNotACrash) {
  Scribble(3);
  const fs::path path = directory / "cut.png";
  ASSERT_TRUE(WritePng(frame, path));
  // Random pixels hardly compress, so half the file still has its header and the cut falls in the
  // picture data.
  fs::resize_file(path, fs::file_size(path) / 2);
  EXPECT_FALSE(ReadPngIndices(path));
}

TEST_F(PngTest, PictureOfAnotherSizeIsRefused) {
  const fs::path path = directory / "small.png";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 10;
  image.height = 10;
  image.format = PNG_FORMAT_GRAY;
  // One grey byte for each of the 10 x 10 pixels. The file is a sound PNG, so it is refused for
  // what it holds, not for damage.
  const std::vector<std::uint8_t> pixels(100, 7);
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
  EXPECT_FALSE(ReadPngIndices(path));
}

}  // namespace
}  // namespace kaze
