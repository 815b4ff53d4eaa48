// GetImage and PutImage: the picture block layout and the exact round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "platform/Graphics.h"

namespace kaze {
namespace {

// The colour of pixel (column, row) as stored in a block: four bit planes of
// 37 bytes per row, plane 0 holding bit 0 of the colour, leftmost pixel in bit 7.
int BlockPixel(const PictureBlock& block, int column, int row) {
  int colour = 0;
  for (int plane = 0; plane < 4; ++plane) {
    // Skips the 4 header bytes, then whole rows of 4 * 37 = 148 bytes. Column 10 of row 1 in plane
    // 2 is in byte 4 + 148 + 74 + 1 = 227, under the mask 0x20.
    const std::uint8_t byte = block[4 + row * 148 + plane * 37 + column / 8];
    if (byte & (0x80 >> (column % 8))) colour |= 1 << plane;
  }
  return colour;
}

// Gives each pixel a colour from 0 to 15, so that all four planes carry data and a shifted or
// swapped plane shows up. The same seed gives the same picture.
void Scribble(Framebuffer& frame, unsigned seed) {
  std::mt19937 random(seed);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) frame.Set(x, y, static_cast<std::uint8_t>(random() % 16));
}

class GraphicsImageTest : public ::testing::Test {
 protected:
  // With this origin, the point (10,10) used by the captures is (14,171) on screen.
  GraphicsImageTest() { graphics.SetViewPort(4, 161, 317, 475, false); }  // window 1
  Framebuffer frame;
  Graphics graphics{frame};
};

TEST_F(GraphicsImageTest, BlockOfTheCaptureSquareHasItsSizeAndHeader) {
  Scribble(frame, 1);
  const PictureBlock block = graphics.GetImage(10, 10, 304, 304);
  ASSERT_EQ(block.size(), kPictureBlockSize);
  // The header stores width and height less one, low byte first: columns 10 to 304 are 295 pixels,
  // stored as 294, or 0x26 then 0x01.
  EXPECT_EQ(block[0], 294 & 0xFF);
  EXPECT_EQ(block[1], 294 >> 8);
  EXPECT_EQ(block[2], 294 & 0xFF);
  EXPECT_EQ(block[3], 294 >> 8);
  EXPECT_EQ(block[kPictureBlockSize - 2], 0);
  EXPECT_EQ(block[kPictureBlockSize - 1], 0);
  for (int row = 0; row < kPictureSide; ++row)
    for (int column = 0; column < kPictureSide; ++column)
      ASSERT_EQ(BlockPixel(block, column, row), frame.At(14 + column, 171 + row)) << column << "," << row;
}

TEST_F(GraphicsImageTest, PutImageDrawsBackExactlyWhatGetImageTook) {
  Scribble(frame, 2);
  const PictureBlock block = graphics.GetImage(10, 10, 304, 304);
  Framebuffer copy;
  Graphics other(copy);
  other.SetViewPort(4, 161, 317, 475, false);
  other.PutImage(10, 10, block);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool in_square = x >= 14 && x <= 308 && y >= 171 && y <= 465;
      ASSERT_EQ(copy.At(x, y), in_square ? frame.At(x, y) : 0) << x << "," << y;
    }
  }
  // Comparing whole blocks also covers the header and the bytes that hold no pixels.
  EXPECT_EQ(other.GetImage(10, 10, 304, 304), block);
}

TEST_F(GraphicsImageTest, SmallRectanglesRoundTripToo) {
  Scribble(frame, 3);
  graphics.SetViewPort(0, 0, 639, 479, true);
  // Columns 5 to 16 and rows 7 to 9 make 12 by 3 pixels. A row then ends in the middle of its
  // second plane byte.
  const PictureBlock block = graphics.GetImage(5, 7, 16, 9);
  EXPECT_EQ(block[0], 11);
  EXPECT_EQ(block[2], 2);
  Framebuffer copy;
  Graphics(copy).PutImage(100, 200, block);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(copy.At(100 + x, 200 + y), frame.At(5 + x, 7 + y));
  // The first column and row past the block must stay untouched, although the last plane byte has
  // four spare bits.
  EXPECT_EQ(copy.At(112, 200), 0);
  EXPECT_EQ(copy.At(100, 203), 0);
}

TEST_F(GraphicsImageTest, PixelsOffTheScreenReadAsZero) {
  graphics.SetBkColor(9);
  graphics.SetViewPort(0, 0, 639, 479, false);
  graphics.ClearViewPort();
  graphics.SetViewPort(600, 400, 639, 479, false);
  // The origin is (600,400), so column 39 and row 79 are the last ones on screen.
  const PictureBlock block = graphics.GetImage(0, 0, 294, 294);
  EXPECT_EQ(BlockPixel(block, 39, 79), 9);
  EXPECT_EQ(BlockPixel(block, 40, 0), 0);
  EXPECT_EQ(BlockPixel(block, 0, 80), 0);
  EXPECT_EQ(BlockPixel(block, 294, 294), 0);
}

TEST_F(GraphicsImageTest, PutImageObeysTheViewportClip) {
  Scribble(frame, 4);
  // The block starts at (14,171) on screen, which the comparison below uses to find each source
  // pixel.
  const PictureBlock block = graphics.GetImage(10, 10, 304, 304);
  for (bool clip : {true, false}) {
    Framebuffer target;
    Graphics g(target);
    g.SetViewPort(100, 100, 199, 199, clip);
    // Lands at (80,150) on screen, so the block sticks out of the viewport to the left, right and
    // bottom.
    g.PutImage(-20, 50, block);
    int outside = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const bool in_block = x >= 80 && x <= 374 && y >= 150 && y <= 444;
        const bool in_view = x >= 100 && x <= 199 && y >= 100 && y <= 199;
        const bool drawn = in_block && (!clip || in_view);
        ASSERT_EQ(target.At(x, y), drawn ? frame.At(x - 80 + 14, y - 150 + 171) : 0)
            << "clip " << clip << " at " << x << "," << y;
        outside += drawn && !in_view;
      }
    }
    // Shows that the unclipped case really drew beyond the viewport, so that the two cases differ.
    EXPECT_EQ(outside > 0, !clip);
  }
}

// Against the block layout pixel by pixel, anywhere on and off the screen:
// rectangles of every width round the 8-pixel plane bytes, cut by each edge.
TEST_F(GraphicsImageTest, CapturesAndDrawsEveryPixelWhereverTheRectangleLies) {
  Scribble(frame, 7);
  std::mt19937 random(11);
  for (int trial = 0; trial < 300; ++trial) {
    const int view_x = static_cast<int>(random() % 640), view_y = static_cast<int>(random() % 480);
    graphics.SetViewPort(view_x, view_y, 639, 479, false);
    const int x1 = static_cast<int>(random() % 1000) - 500, y1 = static_cast<int>(random() % 1000) - 500;
    const int width = 1 + static_cast<int>(random() % 300), height = 1 + static_cast<int>(random() % 300);
    // The lower-right corner is passed first, so this also requires that the order of the corners
    // makes no difference.
    const PictureBlock block = graphics.GetImage(x1 + width - 1, y1 + height - 1, x1, y1);
    // Sizes go up to 300, beyond the side a block can hold. The excess is cut at the right and
    // bottom: a width of 300 keeps 295 columns and stores 294.
    const int kept_width = std::min(width, kPictureSide), kept_height = std::min(height, kPictureSide);
    // Starting from zeros requires unused bits, rows and trailing bytes to be zero too, since
    // whole blocks are compared.
    PictureBlock expected(kPictureBlockSize, 0);
    expected[0] = static_cast<std::uint8_t>((kept_width - 1) & 0xFF);
    expected[1] = static_cast<std::uint8_t>((kept_width - 1) >> 8);
    expected[2] = static_cast<std::uint8_t>((kept_height - 1) & 0xFF);
    expected[3] = static_cast<std::uint8_t>((kept_height - 1) >> 8);
    for (int row = 0; row < kept_height; ++row)
      for (int column = 0; column < kept_width; ++column) {
        const int colour = frame.At(view_x + x1 + column, view_y + y1 + row);  // 0 off the screen
        for (int plane = 0; plane < 4; ++plane)
          if (colour & (1 << plane)) expected[4 + row * 148 + plane * 37 + column / 8] |= 0x80 >> (column % 8);
      }
    ASSERT_EQ(block, expected) << "trial " << trial;

    Framebuffer target;
    Graphics g(target);
    const int clip_x = static_cast<int>(random() % 640), clip_y = static_cast<int>(random() % 480);
    const bool clip = random() % 2 == 0;
    // The far corner may lie beyond the screen, which is why the check below limits it to 639 and
    // 479.
    g.SetViewPort(clip_x, clip_y, clip_x + static_cast<int>(random() % 200), clip_y + static_cast<int>(random() % 200),
                  clip);
    const int put_x = static_cast<int>(random() % 800) - 400, put_y = static_cast<int>(random() % 800) - 400;
    g.PutImage(put_x, put_y, block);
    const ViewPort v = g.GetViewSettings();
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        // Takes off the viewport origin and the drawing position to get back to the block's own
        // column and row.
        const int column = x - clip_x - put_x, row = y - clip_y - put_y;
        const bool in_block = column >= 0 && column < kept_width && row >= 0 && row < kept_height;
        const bool in_view = x >= v.x1 && x <= std::min(v.x2, 639) && y >= v.y1 && y <= std::min(v.y2, 479);
        ASSERT_EQ(target.At(x, y), in_block && (!clip || in_view) ? BlockPixel(block, column, row) : 0)
            << "trial " << trial << " at " << x << "," << y;
      }
  }
}

TEST_F(GraphicsImageTest, BlocksOfTheWrongSizeAreIgnored) {
  Scribble(frame, 5);
  PictureBlock block = graphics.GetImage(10, 10, 304, 304);
  // The header still claims a full picture, but the length no longer fits, and that alone must
  // stop the drawing.
  block.resize(100);
  Framebuffer target;
  Graphics g(target);
  g.PutImage(0, 0, block);
  g.PutImage(0, 0, PictureBlock{});
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(target.At(x, y), 0);
}

TEST_F(GraphicsImageTest, HeaderClaimingMoreThanTheBlockHoldsIsLimitedToIt) {
  PictureBlock block(kPictureBlockSize, 0xFF);
  Framebuffer target;
  Graphics g(target);
  g.PutImage(0, 0, block);  // header says 65536 x 65536
  // With every bit set, all four planes give colour 15.
  EXPECT_EQ(target.At(294, 294), 15);
  // The 37 bytes of a plane row hold 296 bits, so column 295 has set bits in the block and must
  // still not be drawn.
  EXPECT_EQ(target.At(295, 0), 0);
  EXPECT_EQ(target.At(0, 295), 0);
}

}  // namespace
}  // namespace kaze
