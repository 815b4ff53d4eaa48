// The image maker: the photographed picture is the renderer's own drawing of
// the view, numbers follow one another, values step as the keys say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "objects/Render.h"
#include "platform/NumberFormat.h"
#include "protocol/ImageManifest.h"
#include "support/Pictures.h"
#include "support/WorkstationBench.h"
#include "workshop/ImageMaker.h"
#include "workshop/Turntable.h"

namespace kaze {
namespace {

using testing::WorkstationBench;

PictureBlock ImageFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return PictureBlock(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 295 x 295 square of window 1 as the renderer draws the cube there.
PictureBlock DrawnSquare(const ObjectBase& base, const Angles& angles, double perspective, double zoom) {
  Framebuffer frame;
  testing::RenderInWindow(frame, base, *base.At(1), testing::WindowOf('1'), angles, perspective, zoom);
  Graphics graphics(frame);
  graphics.SetViewPort(4, 161, 317, 475, false);
  return graphics.GetImage(10, 10, 304, 304);
}

// The run's hold on images/, as slide management takes it.
ImagesLock Locked() {
  auto lock = ImagesLock::Acquire(files::FileLock::Wait::kNo);
  if (!lock) throw std::runtime_error(lock.error().Message());
  return std::move(*lock);
}

TEST(ImageMakerSteps, SumsThenTakesTheRemainderKeepingTheSign) {
  std::int16_t up = 300, down = -300;
  std::vector<std::int16_t> ups, downs;
  for (int i = 0; i < 3; ++i) {
    ups.push_back(up = TurnedAngle(up, 100));
    downs.push_back(down = TurnedAngle(down, -100));
  }
  EXPECT_EQ(ups, (std::vector<std::int16_t>{40, 140, 240}));
  EXPECT_EQ(downs, (std::vector<std::int16_t>{-40, -140, -240}));
  EXPECT_EQ(TurnedAngle(32767, 1), -32768 % 360) << "the sum wraps in 16 bits";
}

TEST(ImageMaker, PhotosAreTheFittedWireFrameThenTheFilledDrawing) {
  // "r" at once photographs the fitted wire frame; after "x" and "u" the drawing is filled.
  WorkstationBench bench("<Enter>r0xur<Esc>");
  ImageMaker(bench.ws, Locked(), "1");
  EXPECT_EQ(bench.ws.screen.LastKey, '1');
  EXPECT_EQ(bench.ws.slides.ImageCount, 2);
  // The zoom fitted by the first drawing is what the maker kept: the second picture is filled at it.
  Framebuffer scratch;
  Graphics probe(scratch);
  double fitted_zoom = 0.0;
  Render(probe, bench.ws.objects, *bench.ws.objects.At(1), kPictureRect, {45, -45, 0}, 1.0, fitted_zoom);
  EXPECT_EQ(ImageFile(bench.workspace.Path() / "images" / "IMA.1"),
            DrawnSquare(bench.ws.objects, {45, -45, 0}, 1.0, 0.0));
  EXPECT_EQ(ImageFile(bench.workspace.Path() / "images" / "IMA.2"),
            DrawnSquare(bench.ws.objects, {46, -45, 0}, 1.0, fitted_zoom));
  EXPECT_DOUBLE_EQ(bench.ws.MakerZoom, fitted_zoom);
  EXPECT_EQ(bench.ws.ViewAngles, (Angles{46, -45, 0}));

  // Each photograph's manifest row: the object, its view and zoom as drawn.
  const auto manifest = ReadImageManifest();
  ASSERT_TRUE(manifest) << manifest.error().Message();
  ASSERT_EQ(manifest->rows.size(), 2u);
  const std::string object = ManifestObjectName(bench.ws.objects.At(1)->Name.str());
  for (const auto& [image, angles] : {std::pair{1, Angles{45, -45, 0}}, std::pair{2, Angles{46, -45, 0}}}) {
    const ImageManifestRow* row = manifest->Find(image);
    ASSERT_NE(row, nullptr) << image;
    EXPECT_EQ(row->object, object);
    EXPECT_FALSE(row->object.empty());
    EXPECT_EQ(row->angles, angles) << image;
    EXPECT_NEAR(row->zoom, fitted_zoom, 5e-5) << image;
    EXPECT_EQ(row->perspective, 1.0);
    EXPECT_EQ(row->source, "image maker");
  }
}

// The pixels of window 1's viewport in a frame: (x, y) from its top-left corner.
int PaneAt(const Framebuffer& shown, int x, int y) {
  const WindowFrame f = testing::WindowOf('1');
  return shown.At(f.x1 + 1 + x, f.y1 + 1 + y);
}

// The photographed square is framed one pixel outside it, on every drawing:
// the frame is whole and in no picture. A drawing within the square is
// photographed without a word; one that goes past it draws a message at "r".
// Either way the saved picture is the square as the renderer draws it,
// a whole picture block.
TEST(ImageMaker, TheSquareIsFramedAndADrawingCutByItIsSaidAtR) {
  Framebuffer scratch;
  Graphics probe(scratch);
  WorkstationBench fit("");
  double fitted_zoom = 0.0;
  Render(probe, fit.ws.objects, *fit.ws.objects.At(1), kPictureRect, {45, -45, 0}, 1.0, fitted_zoom);
  const std::string twice = FormatInteger(static_cast<std::int64_t>(fitted_zoom * 2));
  const struct {
    const char* name;
    std::string keys;  // from the first menu to the drawing photographed
    double zoom;       // of that drawing
    bool cut;
  } cases[] = {
      {"the fitted wire frame", "", 0.0, false},
      {"filled at the fitted zoom", "xd", fitted_zoom, false},
      {"twice as large", "sv" + twice + "<Enter>", std::stod(twice), true},
  };
  for (const auto& c : cases) {
    WorkstationBench bench("<Enter>" + c.keys + "<snap framed.png>r<snap after.png>x<Esc>");
    ImageMaker(bench.ws, Locked(), "1");
    Framebuffer framed, after;
    bench.Snapshot("framed.png", framed);
    bench.Snapshot("after.png", after);
    for (int along = 9; along <= 305; ++along) {
      for (const auto& [x, y] :
           {std::pair{along, 9}, std::pair{along, 305}, std::pair{9, along}, std::pair{305, along}}) {
        ASSERT_EQ(PaneAt(framed, x, y), 7) << c.name << ": the frame at (" << x << "," << y << ")";
      }
    }
    const auto file = bench.workspace.Path() / "images" / "IMA.1";
    EXPECT_EQ(std::filesystem::file_size(file), kPictureBlockSize) << c.name;
    EXPECT_EQ(ImageFile(file), DrawnSquare(bench.ws.objects, bench.ws.ViewAngles, 1.0, c.zoom))
        << c.name << ": no frame in the picture";
    const std::string said = bench.Text(after, 'm');
    EXPECT_EQ(said.starts_with("The drawing goes past the frame: image 1 is saved as the frame shows it, cut at the "
                               "frame."),
              c.cut)
        << c.name << ": " << said;
  }
}

TEST(ImageMaker, TheStatusLineAndMenuShowTheView) {
  WorkstationBench bench("<Enter>p<snap p.png>v0.5<Enter><snap half.png>i10<Enter>u<snap ten.png><Esc>");
  bench.ws.ViewAngles = {400, -7, 0};
  ImageMaker(bench.ws, Locked(), "13");
  Framebuffer p, half, ten;
  bench.Snapshot("p.png", p);
  bench.Snapshot("half.png", half);
  bench.Snapshot("ten.png", ten);
  const std::vector<std::string> expected{
      "Preparing Image 13:Obj:cube <400,-7,0>Zoom:" + FormatShortReal(bench.ws.MakerZoom) + " Depth: 1.00", "",
      "c.hoose object", "a.nimate cube", "r.eady, this is it! Photo, please.", "",
      "Modify perspective(depth)(in steps of 1)", "s.cale (zoom)", "x,y,z.rotation", "p.erspective", "",
      "i.ncrement(step) size",
      // A text holds 255 characters: with the longest label the menu is cut there.
      "v.Pick a"};
  auto lines = bench.Lines(p, 'm');
  lines.resize(expected.size());
  EXPECT_EQ(lines, expected);
  EXPECT_NE(bench.Lines(half, 'm').front().find(" Depth: 0.50"), std::string::npos);
  EXPECT_NE(bench.Lines(ten, 'm').front().find(" Depth:10.50"), std::string::npos);
  EXPECT_EQ(bench.Lines(ten, 'm').at(6), "Modify perspective(depth)(in steps of 10)");
}

TEST(ImageMaker, StepKeysDoNothingUntilAValueIsSelectedAndZeroIsNoAnswer) {
  WorkstationBench bench("<Enter>uduv0<Tab>a<Space>u5<Esc>");
  bench.ws.random.Seed(1);
  ImageMaker(bench.ws, Locked(), "1");
  // "a" turned the cube (space at its prompt: no frame drawn), and after it no value is selected.
  EXPECT_EQ(bench.ws.ViewAngles, (Angles{45, -45, 0}));
  EXPECT_EQ(bench.ws.slides.ImageCount, 0);
}

TEST(ImageMaker, AZoomBroughtToZeroFitsAgain) {
  WorkstationBench bench("<Enter>sv0<Enter><snap fitted.png><Esc>");
  ImageMaker(bench.ws, Locked(), "1");
  EXPECT_EQ(bench.SnapshotLines("fitted.png", '1').front(), "cube") << "a wire frame with the name";
  EXPECT_GT(bench.ws.MakerZoom, 0.0);
}

TEST(ImageMaker, TheHeaderAndThePanelNameTheNextImageAndTheFittedZoom) {
  WorkstationBench bench("<Enter><snap entry.png>r<snap first.png>r<snap second.png><Esc>");
  bench.WriteImages(82);
  ImageMaker(bench.ws, Locked(), "83");
  ASSERT_EQ(bench.ws.slides.ImageCount, 84);
  // The first drawing fits the cube: the zoom shown is the one it fitted, not the zoom on entry.
  ASSERT_NE(FormatShortReal(bench.ws.MakerZoom), FormatShortReal(kMakerZoom));
  const std::string view = ":Obj:cube <45,-45,0>Zoom:" + FormatShortReal(bench.ws.MakerZoom) + " Depth: 1.00";
  const struct {
    const char* snapshot;
    const char* header;
    const char* images;
  } cases[] = {
      {"entry.png", "Preparing Image 83", "Images:82"},
      {"first.png", "Preparing Image 84", "Images:83"},
      {"second.png", "Preparing Image 85", "Images:84"},
  };
  for (const auto& c : cases) {
    Framebuffer shown;
    bench.Snapshot(c.snapshot, shown);
    EXPECT_EQ(bench.Lines(shown, 'm').front(), c.header + view) << c.snapshot;
    const std::vector<std::string> panel = bench.Lines(shown, 'l');
    EXPECT_EQ(panel.at(3), c.images) << c.snapshot;
    EXPECT_EQ(panel.at(12), "1. cube") << c.snapshot << ": the object in use stays under the counts";
  }
}

TEST(ImageMaker, ANegativeOrHugeZoomDrawsOnlyInsideWindowOne) {
  // Filled surfaces are black with white edges: drawn outside window 1 they
  // would wipe the menus, the status panel, the title line and the other pane.
  const struct {
    const char* name;
    const char* keys;  // from the first menu to the drawing looked at
    bool negative;
  } cases[] = {
      {"zoom stepped below 0", "si200<Enter>d", true},
      {"huge zoom", "sv30000<Enter>", false},
      {"huge negative zoom", "sv-9999<Enter>", true},
      {"past the 16-bit screen points", "sv99999<Enter>", false},
  };
  for (const auto& c : cases) {
    WorkstationBench bench(std::string("<Enter><snap fitted.png>") + c.keys + "<snap wide.png><Esc>");
    ImageMaker(bench.ws, Locked(), "1");
    Framebuffer fitted, wide;
    bench.Snapshot("fitted.png", fitted);
    bench.Snapshot("wide.png", wide);
    EXPECT_EQ(c.negative ? bench.ws.MakerZoom < 0.0 : bench.ws.MakerZoom > 1000.0, true) << c.name;
    EXPECT_EQ(testing::DifferencesOutside(fitted, wide, {testing::WindowOf('1'), testing::WindowOf('m')}), 0) << c.name;
    // Window m shows the menu exactly as Ask draws it on a clean screen.
    WorkstationBench clean("x");
    clean.ws.screen.Ask(bench.ws.screen.PromptText.str());
    EXPECT_EQ(testing::DifferencesInside(wide, clean.frame, testing::WindowOf('m')), 0) << c.name;
    EXPECT_GT(testing::DifferencesInside(fitted, wide, testing::WindowOf('1')), 0)
        << c.name << ": window 1 was drawn again";
  }
}

}  // namespace
}  // namespace kaze
