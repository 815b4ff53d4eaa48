// The image manifest: rows written and read back, the last row of a number
// winning, bad rows refused with their line, and appends under the images/ lock.
#include "protocol/ImageManifest.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::FileText;
using testing::TempWorkspace;

// Holds the writing and the reading of the image manifest to one format: rows built by Row go
// through ImageManifestLine, are put after kHeader and come back through ParseImageManifest.
// Hand-written texts then show what a reading accepts and the exact message of what it refuses.
// The last two tests work with the file images/images.csv in a TempWorkspace, where an ImagesLock
// has to be acquired before AppendImageManifestRow can be called, while ReadImageManifest needs
// none.
constexpr std::string_view kHeader = "image,object,x_deg,y_deg,z_deg,zoom,perspective,source\r\n";

// Zoom 20 and perspective 0 are fixed here, which is why the expected lines below carry "20,0"
// before the source.
ImageManifestRow Row(std::int16_t image, std::string object, Angles angles, std::string source = "image maker") {
  ImageManifestRow row;
  row.image = image;
  row.object = std::move(object);
  row.angles = angles;
  row.zoom = 20;
  row.perspective = 0;
  row.source = std::move(source);
  return row;
}

TEST(ImageManifestTest, RowsAreWrittenAsTheFileHasThemAndReadBack) {
  ImageManifestRow fitted = Row(7, "ob101", {-30, 175, 0}, DescriptionSource("MROT.IDF", 14));
  // One digit more than the file keeps: 23.84719 is written with six significant digits as
  // 23.8472, so the reading below is compared with 23.8472 and not with the value set here.
  fitted.zoom = 23.84719;
  fitted.perspective = -2.5;
  EXPECT_EQ(ImageManifestLine(fitted), "7,ob101,-30,175,0,23.8472,-2.5,MROT.IDF line 14\r\n");
  EXPECT_EQ(ImageManifestLine(Row(1, "pyr", {0, 0, 0})), "1,pyr,0,0,0,20,0,image maker\r\n");
  EXPECT_EQ(kImageManifestSchema.Header(), kHeader);

  const auto read = ParseImageManifest(std::string(kHeader) + ImageManifestLine(fitted) +
                                       ImageManifestLine(Row(8, "a,b", {1, 2, 3}, DesignSource("SMF"))));
  ASSERT_TRUE(read) << read.error().Message();
  ASSERT_EQ(read->rows.size(), 2u);
  const ImageManifestRow* seven = read->Find(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->object, "ob101");
  EXPECT_EQ(seven->angles, (Angles{-30, 175, 0}));
  EXPECT_DOUBLE_EQ(seven->zoom, 23.8472);
  EXPECT_DOUBLE_EQ(seven->perspective, -2.5);
  EXPECT_EQ(seven->line, 2u);
  EXPECT_EQ(read->Find(8)->object, "a,b") << "a name with a comma is quoted and read back whole";
  EXPECT_EQ(read->Find(8)->source, "kaze-data design SMF");
  EXPECT_EQ(read->Find(9), nullptr);
  // 70000 does not fit the 16 bits of an image number; looking it up still has to give null.
  EXPECT_EQ(read->Find(70000), nullptr);
}

// A number is given again only after its file was removed: the later row
// describes the image there now.
TEST(ImageManifestTest, TheLastRowOfAnImageNumberWins) {
  const auto read = ParseImageManifest(std::string(kHeader) + "3,pyr,0,10,0,20,0,image maker\r\n" +
                                       "4,cube,0,0,0,20,0,image maker\r\n" + "3,ob105,0,50,0,20,0,A.IDF line 2\r\n");
  ASSERT_TRUE(read) << read.error().Message();
  // Three rows went in and two come out: the second row of image 3 replaces the first instead of
  // standing beside it, and keeps its own line, 4.
  EXPECT_EQ(read->rows.size(), 2u);
  EXPECT_EQ(read->Find(3)->object, "ob105");
  EXPECT_EQ(read->Find(3)->angles.Y, 50);
  EXPECT_EQ(read->Find(3)->line, 4u);
}

TEST(ImageManifestTest, ABadRowIsRefusedWithItsFileAndLine) {
  struct Case {
    std::string row;
    std::string message;
  };
  // The numbers lie just outside the range (0 and 1000 for 1 to 999) or past 16 bits (40000).
  const Case cases[] = {
      {"0,pyr,0,0,0,20,0,x", "images/images.csv:3: image is \"0\", not a whole number from 1 to 999"},
      {"1000,pyr,0,0,0,20,0,x", "images/images.csv:3: image is \"1000\", not a whole number from 1 to 999"},
      {"5,pyr,ten,0,0,20,0,x", "images/images.csv:3: x_deg is \"ten\", not a whole number from -32768 to 32767"},
      {"5,pyr,0,0,40000,20,0,x", "images/images.csv:3: z_deg is \"40000\", not a whole number from -32768 to 32767"},
      {"5,pyr,0,0,0,big,0,x", "images/images.csv:3: zoom is \"big\", not a number"},
      {"5,pyr,0,0,0,20,0", "images/images.csv:3: 7 fields instead of 8"},
  };
  for (const Case& c : cases) {
    const auto read =
        ParseImageManifest(std::string(kHeader) + "1,pyr,0,0,0,20,0,x\r\n" + c.row + "\r\n", "images/images.csv");
    ASSERT_FALSE(read) << c.row;
    EXPECT_EQ(read.error().Message(), c.message);
  }
  const auto headless = ParseImageManifest("image,object\r\n1,pyr\r\n", "m.csv");
  ASSERT_FALSE(headless);
  EXPECT_EQ(headless.error().Message(),
            "m.csv:1: not the image manifest's header row (no x_deg, y_deg and z_deg columns)");
}

TEST(ImageManifestTest, AHandWrittenManifestMayLeaveOutZoomPerspectiveAndSource) {
  // Columns are found by name, not by place: y_deg stands before x_deg here, so 35,-30 must come
  // back as X -30 and Y 35.
  const auto read = ParseImageManifest("object,image,y_deg,x_deg,z_deg\r\nob101,12,35,-30,0\r\n");
  ASSERT_TRUE(read) << read.error().Message();
  EXPECT_EQ(read->Find(12)->angles, (Angles{-30, 35, 0}));
  // A column left out reads as 0, not as the 20 that Row uses.
  EXPECT_EQ(read->Find(12)->zoom, 0.0);
  EXPECT_EQ(read->Find(12)->source, "");
}

TEST(ImageManifestTest, AppendsStartTheFileWithItsHeaderAndAMissingFileIsAnEmptyManifest) {
  const TempWorkspace workspace;
  const auto none = ReadImageManifest();
  ASSERT_TRUE(none) << none.error().Message();
  EXPECT_TRUE(none->rows.empty());

  auto lock = ImagesLock::Acquire(files::FileLock::Wait::kNo);
  ASSERT_TRUE(lock) << lock.error().Message();
  ASSERT_TRUE(AppendImageManifestRow(*lock, Row(1, "pyr", {0, 0, 0})));
  // The file exists by now, so this append must add its row alone; the text below has the header
  // once.
  ASSERT_TRUE(AppendImageManifestRow(*lock, Row(2, "cube", {0, 20, 0})));
  EXPECT_EQ(FileText("images/images.csv"),
            std::string(kHeader) + "1,pyr,0,0,0,20,0,image maker\r\n2,cube,0,20,0,20,0,image maker\r\n");
  const auto read = ReadImageManifest();
  ASSERT_TRUE(read) << read.error().Message();
  EXPECT_EQ(read->Find(2)->object, "cube");
}

TEST(ImageManifestTest, OneRunAtATimeHoldsTheImagesLock) {
  const TempWorkspace workspace;
  {
    // The lock has to stay in a named variable until the brace: a temporary would be released at
    // once and the second Acquire would succeed. With Wait::kNo that second call fails instead of
    // waiting for the first.
    const auto first = ImagesLock::Acquire(files::FileLock::Wait::kNo);
    ASSERT_TRUE(first) << first.error().Message();
    const auto second = ImagesLock::Acquire(files::FileLock::Wait::kNo);
    ASSERT_FALSE(second);
    EXPECT_TRUE(IsImagesBusy(second.error()));
  }  // the first run ends
  EXPECT_TRUE(ImagesLock::Acquire(files::FileLock::Wait::kNo));
}

}  // namespace
}  // namespace kaze
