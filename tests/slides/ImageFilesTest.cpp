// The numbered image files: counting, numbering, and blocks that come back
// exactly as they were saved, or a message instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "slides/SlideBase.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A block whose bytes all depend on their place and on the seed, so that any
// shift, cut or mix-up between two blocks shows.
PictureBlock PatternedBlock(int seed) {
  // The low byte of i * 31 repeats after 256 bytes, so i >> 8 is mixed in to tell the stretches
  // apart: with seed 1, byte 0 is 7 and byte 256 is 6.
  PictureBlock block(kPictureBlockSize);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>((i * 31 + seed * 7) ^ (i >> 8));
  return block;
}

// The slide base works on the images directory of the current directory, which is the workspace
// here, so the tests can prepare and inspect files beside it. The workspace is declared first: it
// must exist before the base and outlive it.
class ImageFilesTest : public ::testing::Test {
 protected:
  // An ofstream creates no directories, so a test that writes below images has to create that
  // directory first.
  void WriteBytes(const fs::path& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(workspace.Path() / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<std::uint8_t> ReadBytes(const fs::path& name) const {
    // A missing file reads as no bytes, so comparing the result with a full block also checks that
    // the file is there.
    std::ifstream in(workspace.Path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every entry of images, hidden ones included.
  Names ImageEntries() const {
    Names names;
    for (const auto& entry : fs::directory_iterator(workspace.Path() / "images")) {
      names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order. Sorted by character code, capitals come first,
    // which puts ima.2 behind IMA.7.
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempWorkspace workspace;
  SlideBase base;
};

TEST_F(ImageFilesTest, ImageFileNamesHaveNoLeadingZeros) {
  EXPECT_EQ(ImageFileName(1), "images/IMA.1");
  EXPECT_EQ(ImageFileName(27), "images/IMA.27");
  EXPECT_EQ(ImageFileName(999), "images/IMA.999");
}

TEST_F(ImageFilesTest, CountCreatesAMissingDirectory) {
  EXPECT_EQ(CountImageFiles(), 0);
  EXPECT_TRUE(fs::is_directory("images"));
}

TEST_F(ImageFilesTest, CountTakesEveryOrdinaryImaFileIgnoringCase) {
  // The directory itself is spelled in another case, and the count must find it and not create a
  // second one.
  fs::create_directory("Images");
  for (const char* name : {"IMA.1", "ima.2", "Ima.3", "IMA.BAK", ".IMA.4", "IMAGE.5", "other"}) {
    WriteBytes(fs::path("Images") / name, {1});
  }
  fs::create_directory("Images/IMA.6");
  // Counted are IMA.1, ima.2, Ima.3 and IMA.BAK; the hidden file, IMAGE.5, other and the directory
  // IMA.6 are not.
  EXPECT_EQ(CountImageFiles(), 4);  // the stray IMA.BAK counts too
}

// Images are shared by every slide base of the directory: an existing file is
// passed over, whatever the count says, and the count follows the number used.
TEST_F(ImageFilesTest, SaveNeverReplacesAnExistingImage) {
  fs::create_directory("images");
  // Full-sized blocks of one value, so that an old image that was written over shows up in the
  // comparison at the end.
  const std::vector<std::uint8_t> old(kPictureBlockSize, 0xEE);
  for (const char* name : {"IMA.1", "ima.2", "IMA.4"}) WriteBytes(fs::path("images") / name, old);
  // A directory takes up a number as well, although it is no image.
  fs::create_directory("images/IMA.5");
  ASSERT_EQ(base.ImageCount, 0);

  const struct {
    int seed;
    std::int16_t number;
  } saves[] = {{1, 3}, {2, 6}, {3, 7}};
  // From count 0, the first save passes IMA.1 and ima.2 and takes 3. The second passes IMA.4 and
  // the directory IMA.5 and takes 6, and the third takes 7.
  for (const auto& save : saves) {
    const auto number = base.SaveImage(PatternedBlock(save.seed));
    ASSERT_TRUE(number.has_value()) << number.error().Message();
    EXPECT_EQ(*number, save.number);
    EXPECT_EQ(base.ImageCount, save.number);
    EXPECT_EQ(ReadBytes("images/IMA." + std::to_string(save.number)), PatternedBlock(save.seed));
  }
  for (const char* name : {"IMA.1", "ima.2", "IMA.4"}) EXPECT_EQ(ReadBytes(fs::path("images") / name), old) << name;
  // The list includes hidden entries, so a temporary file left behind by a save would fail here.
  EXPECT_EQ(ImageEntries(), (Names{"IMA.1", "IMA.3", "IMA.4", "IMA.5", "IMA.6", "IMA.7", "ima.2"}));
}

TEST_F(ImageFilesTest, SaveGivesUpWhenEveryNumberUpTo999IsTaken) {
  fs::create_directory("images");
  for (int n = 997; n <= 999; ++n) WriteBytes("images/IMA." + std::to_string(n), {1});
  // The search starts one above the count, at 997, and only goes up: the numbers below are free in
  // this directory but are not tried.
  base.ImageCount = 996;
  const auto number = base.SaveImage(PatternedBlock(1));
  ASSERT_FALSE(number.has_value());
  EXPECT_NE(number.error().Message().find("1000"), std::string::npos) << number.error().Message();
  EXPECT_EQ(base.ImageCount, 996);
  EXPECT_EQ(ReadBytes("images/IMA.999"), (std::vector<std::uint8_t>{1}));
}

TEST_F(ImageFilesTest, SaveCreatesTheImageDirectory) {
  ASSERT_TRUE(base.SaveImage(PatternedBlock(1)).has_value());
  EXPECT_EQ(ImageEntries(), (Names{"IMA.1"}));
  EXPECT_EQ(fs::file_size("images/IMA.1"), kPictureBlockSize);
}

TEST_F(ImageFilesTest, NumberingGoesOnFromTheDirectorysCountAfterLoad) {
  fs::create_directory("images");
  for (const char* name : {"IMA.1", "IMA.2", "IMA.3", "IMA.BAK"}) WriteBytes(fs::path("images") / name, {1});
  // An empty slide file is enough for Load, which takes the image count from the directory.
  workspace.WriteFile("EXP1.SLD", "");
  ASSERT_TRUE(base.Load("EXP1"));
  // IMA.BAK is counted too, so the count is 4 and the next image gets number 5, although 4 is
  // free.
  ASSERT_EQ(base.ImageCount, 4);

  const auto number = base.SaveImage(PatternedBlock(5));
  ASSERT_TRUE(number.has_value()) << number.error().Message();
  EXPECT_EQ(*number, 5);
  EXPECT_EQ(base.ImageCount, 5);
  EXPECT_EQ(ReadBytes("images/IMA.5"), PatternedBlock(5));
}

TEST_F(ImageFilesTest, SaveRefusesABlockOfTheWrongSize) {
  // Nothing, one byte too few and one too many: the size must match exactly, and it is checked
  // before a file appears.
  for (std::size_t size : {std::size_t{0}, kPictureBlockSize - 1, kPictureBlockSize + 1}) {
    const auto number = base.SaveImage(PictureBlock(size));
    ASSERT_FALSE(number.has_value()) << "size " << size;
    EXPECT_FALSE(number.error().Message().empty());
  }
  EXPECT_EQ(base.ImageCount, 0);
  EXPECT_FALSE(fs::exists("images/IMA.1"));
}

TEST_F(ImageFilesTest, SaveRefusesAnImageBeyond999) {
  // No files exist here, so the limit on the number alone has to refuse the save.
  base.ImageCount = 999;
  const auto number = base.SaveImage(PatternedBlock(1));
  ASSERT_FALSE(number.has_value());
  EXPECT_NE(number.error().Message().find("1000"), std::string::npos) << number.error().Message();
  EXPECT_EQ(base.ImageCount, 999);
  // An extension cut to three characters would turn 1000 into IMA.100, so both names are checked.
  EXPECT_FALSE(fs::exists("images/IMA.100"));
  EXPECT_FALSE(fs::exists("images/IMA.1000"));
}

TEST_F(ImageFilesTest, AFailedSaveSaysWhyAndKeepsTheCount) {
  WriteBytes("images", {0});  // a file where the directory should be
  // A count other than 0 shows whether a failed save keeps it or resets it.
  base.ImageCount = 3;
  const auto number = base.SaveImage(PatternedBlock(1));
  ASSERT_FALSE(number.has_value());
  EXPECT_NE(number.error().Message().find("images"), std::string::npos) << number.error().Message();
  EXPECT_EQ(base.ImageCount, 3);
}

TEST_F(ImageFilesTest, LoadReturnsExactlyWhatWasSaved) {
  // The three blocks are saved before one is loaded, so a mix-up between files would show.
  // Numbering starts at 1, which makes each seed equal to its image number.
  for (int seed = 1; seed <= 3; ++seed) ASSERT_TRUE(base.SaveImage(PatternedBlock(seed)).has_value());
  for (std::int16_t n = 1; n <= 3; ++n) {
    const auto block = base.LoadImage(n);
    ASSERT_TRUE(block.has_value()) << block.error().Message();
    EXPECT_EQ(*block, PatternedBlock(n)) << "image " << n;
  }
}

TEST_F(ImageFilesTest, LoadFindsTheFileIgnoringCase) {
  fs::create_directory("IMAGES");
  // Directory and file both differ in case from the name that ImageFileName builds.
  WriteBytes("IMAGES/ima.7", PatternedBlock(7));
  const auto block = base.LoadImage(7);
  ASSERT_TRUE(block.has_value()) << block.error().Message();
  EXPECT_EQ(*block, PatternedBlock(7));
}

TEST_F(ImageFilesTest, LoadTakesTheFirstBlockOfALongerFile) {
  PictureBlock bytes = PatternedBlock(4);
  // A longer file is accepted and its tail ignored, while a file one byte short is refused in the
  // next test.
  bytes.insert(bytes.end(), 100, 0xAB);
  fs::create_directory("images");
  WriteBytes("images/IMA.4", bytes);
  const auto block = base.LoadImage(4);
  ASSERT_TRUE(block.has_value()) << block.error().Message();
  EXPECT_EQ(*block, PatternedBlock(4));
}

TEST_F(ImageFilesTest, LoadGivesAMessageForEveryImageItCannotRead) {
  fs::create_directory("images");
  WriteBytes("images/IMA.2", std::vector<std::uint8_t>(100, 1));
  WriteBytes("images/IMA.3", {});
  WriteBytes("images/IMA.4", std::vector<std::uint8_t>(kPictureBlockSize - 1, 1));
  fs::create_directory("images/IMA.6");
  struct Case {
    std::int16_t number;
    const char* said;  // a part of the message
  };
  // 0, -1 and 1000 lie outside 1 to 999 and are named by number. Image 5 does not exist and 6 is a
  // directory, so both are named by file. Images 2, 3 and 4 hold 100 bytes, none, and one byte
  // less than a block.
  const Case cases[] = {{0, "0"},         {-1, "-1"},       {1000, "1000"},   {5, "IMA.5"},
                        {2, "too short"}, {3, "too short"}, {4, "too short"}, {6, "IMA.6"}};
  for (const Case& c : cases) {
    const auto block = base.LoadImage(c.number);
    ASSERT_FALSE(block.has_value()) << "image " << c.number;
    EXPECT_NE(block.error().Message().find(c.said), std::string::npos)
        << "image " << c.number << ": " << block.error().Message();
  }
}

}  // namespace
}  // namespace kaze
