// Making images from an image description file on the headless console: the
// image files hold exactly the renderer's drawing of each line's view, and the
// messages of a file that cannot be read or a line past image 999.
#include "objects/ObjectFile.h"
#include "objects/Render.h"
#include "workshop/ImageDescriptionLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/HeadlessConsole.h"
#include "platform/Settings.h"
#include "protocol/ImageManifest.h"
#include "shell/Workstation.h"
#include "support/ScreenText.h"
#include "support/TempWorkspace.h"
#include "support/WorkstationBench.h"

namespace kaze {
namespace {

namespace fs = std::filesystem;

// The fields stand in the order of a description line after its number: "1  cube 0 10 45 -45 0" is
// {"cube", 0, 10, {45, -45, 0}}.
struct View {
  std::string object;
  double zoom, perspective;
  Angles angles;
};

class ImageDescriptionLoaderTest : public ::testing::Test {
 protected:
  // The default base loaded, but unnamed and at the program's first view.
  explicit ImageDescriptionLoaderTest(std::string_view keys = "") : bench(keys) {
    ws.objects.Name = ShortName();
    ws.ViewAngles = {};
    EXPECT_TRUE(ws.slides.Load(""));
  }

  // A file that cannot be opened gives an empty vector, which fails the comparison with a picture.
  std::vector<std::uint8_t> ImageFile(int number) const {
    std::ifstream in(workspace.Path() / "images" / ("IMA." + std::to_string(number)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The renderer's own drawing of the view in window `1`, and the zoom it leaves.
  PictureBlock Drawn(const View& view, double& zoom) {
    // This draws over window 1 of the bench's own screen, so call it after the loader has
    // finished.
    ws.screen.SelectWindow('1');
    ShortName name(view.object);
    std::int16_t index = 0;
    // The view of "nobody" comes through here too, so Lookup must supply a definition to draw even
    // for a name the base lacks.
    const auto found = ws.objects.Lookup(name, index);
    // Render replaces a zoom of 0 with the fitted value, so the caller gets back the zoom really
    // used.
    zoom = view.zoom;
    Render(ws.screen.Graphics(), ws.objects, *found.def, kPictureRect, view.angles, view.perspective, zoom);
    return ws.screen.CaptureImage('1');
  }
  std::vector<std::string> MessageLines() const {
    const WindowFrame f = ws.screen.FrameOf('m');
    return testing::WindowLines(frame, f.x1 + 1, f.y1 + 1, f.x2 - f.x1 - 1, f.y2 - f.y1 - 1);
  }

  // The run's hold on images/, as slide management takes it.
  static ImagesLock Locked() {
    auto lock = ImagesLock::Acquire(files::FileLock::Wait::kNo);
    if (!lock) throw std::runtime_error(lock.error().Message());
    return std::move(*lock);
  }

  // Declared before the references below, which are bound to its members in declaration order.
  testing::WorkstationBench bench;
  testing::TempWorkspace& workspace = bench.workspace;
  const Framebuffer& frame = bench.frame;
  Workstation& ws = bench.ws;
};

class WithAKeyForTheMessage : public ImageDescriptionLoaderTest {
 protected:
  WithAKeyForTheMessage() : ImageDescriptionLoaderTest("x") {}
};

TEST_F(ImageDescriptionLoaderTest, EveryDescriptionLineMakesTheNextImageOfItsView) {
  fs::create_directory("images");
  for (const char* name : {"IMA.1", "IMA.2"}) std::ofstream(workspace.Path() / "images" / name) << "old";
  ASSERT_TRUE(ws.slides.Load(""));
  ASSERT_EQ(ws.slides.ImageCount, 2);
  workspace.WriteFile("CUBES.IDF",
                      "The cube, fitted, then filled, then an object the base does not hold\r\n"
                      "1  cube 0 10 45 -45 0\r\n"
                      "\r\n"
                      "2  cube 30 1 30 60 -90\n"
                      "   a comment line\r\n"
                      "3  nobody 20 1 0 0 0\r\n");

  EXPECT_EQ(LoadImageDescriptions(ws, Locked(), "CUBES"), 3u);
  EXPECT_EQ(ws.slides.ImageCount, 5);
  EXPECT_FALSE(fs::exists("images/IMA.6"));
  // The view of the last line stays.
  EXPECT_EQ(ws.MakerZoom, 20.0);
  EXPECT_EQ(ws.MakerPerspective, 1.0);
  EXPECT_EQ(ws.ViewAngles, (Angles{0, 0, 0}));

  const View views[] = {{"cube", 0, 10, {45, -45, 0}}, {"cube", 30, 1, {30, 60, -90}}, {"nobody", 20, 1, {0, 0, 0}}};
  PictureBlock previous;
  for (int i = 0; i < 3; ++i) {
    double zoom = 0.0;
    const PictureBlock drawn = Drawn(views[i], zoom);
    EXPECT_EQ(ImageFile(3 + i), drawn) << "image " << 3 + i;
    EXPECT_NE(drawn, previous) << "image " << 3 + i;  // three different pictures
    previous = drawn;
    if (i == 0) {
      EXPECT_GT(zoom, 0.0);
    }
  }
  EXPECT_EQ(ImageFile(1), (std::vector<std::uint8_t>{'o', 'l', 'd'}));

  // Each image's manifest row: the object drawn (none for a name the base
  // does not hold), its view, the zoom it was drawn at, and its line.
  const auto manifest = ReadImageManifest();
  ASSERT_TRUE(manifest) << manifest.error().Message();
  ASSERT_EQ(manifest->rows.size(), 3u) << "the two old images have no row";
  EXPECT_EQ(manifest->Find(1), nullptr);
  double fitted = 0.0;
  Drawn(views[0], fitted);
  const struct {
    int image;
    const char* object;
    Angles angles;
    double zoom, perspective;
    const char* source;
  } rows[] = {{3, "cube", {45, -45, 0}, fitted, 10, "CUBES.IDF line 2"},
              {4, "cube", {30, 60, -90}, 30, 1, "CUBES.IDF line 4"},
              {5, "", {0, 0, 0}, 20, 1, "CUBES.IDF line 6"}};
  for (const auto& row : rows) {
    const ImageManifestRow* read = manifest->Find(row.image);
    ASSERT_NE(read, nullptr) << row.image;
    EXPECT_EQ(read->object, row.object) << row.image;
    EXPECT_EQ(read->angles, row.angles) << row.image;
    EXPECT_NEAR(read->zoom, row.zoom, 5e-5) << row.image;
    EXPECT_EQ(read->perspective, row.perspective) << row.image;
    EXPECT_EQ(read->source, row.source) << row.image;
  }
}

TEST_F(ImageDescriptionLoaderTest, AZeroZoomLeavesTheFittedValueForTheNextLine) {
  workspace.WriteFile("FIT.IDF", "1  cube 0 1 10 20 30\r\n");
  ASSERT_EQ(LoadImageDescriptions(ws, Locked(), "FIT"), 1u);
  double fitted = 0.0;
  Drawn({"cube", 0, 1, {10, 20, 30}}, fitted);
  EXPECT_GT(ws.MakerZoom, 0.0);
  EXPECT_DOUBLE_EQ(ws.MakerZoom, fitted);
}

TEST_F(WithAKeyForTheMessage, AFileThatCannotBeReadGivesAMessageAndNoImage) {
  EXPECT_EQ(LoadImageDescriptions(ws, Locked(), "NOPE"), 0u);
  EXPECT_EQ(ws.slides.ImageCount, 0);
  const auto lines = MessageLines();
  EXPECT_EQ(lines[0], "Cannot read NOPE.IDF: No such file or directory");
  EXPECT_EQ(lines[2], "Press any key...");
}

TEST_F(WithAKeyForTheMessage, ImagesPast999StopTheFileAtTheirLineAndKeepTheOthers) {
  ws.slides.ImageCount = 998;
  workspace.WriteFile("MANY.IDF", "1  cube 20 1 0 0 0\r\nheading\r\n2  cube 20 1 10 0 0\r\n3  cube 20 1 20 0 0\r\n");
  EXPECT_EQ(LoadImageDescriptions(ws, Locked(), "MANY"), 1u);
  EXPECT_EQ(ws.slides.ImageCount, 999);
  EXPECT_EQ(ImageFile(999).size(), kPictureBlockSize);
  EXPECT_EQ(ws.ViewAngles, (Angles{10, 0, 0}));  // the third line was not read
  const auto lines = MessageLines();
  EXPECT_EQ(lines[0], "MANY.IDF:3: No room for image 1000: images are numbered 1 to 999");
  EXPECT_EQ(lines[2], "Press any key...");
}

}  // namespace
}  // namespace kaze
