// Whole-process benchmark of making a full experiment's images: in the scratch
// directory given, writes an object base of 8 objects of 60 faces each and an
// image description file of 80 lines (each object in ten views 20 degrees
// apart, fixed zoom; IMAGES lines, the views going on round, when given), then
// makes the images headless as the slide management does, and prints how long
// the making took and one more step (Render + CaptureImage + SaveImage) of
// it, split into its parts (not with 999 images: there is no number left).
// Run by bench/make-images.sh, which times the whole process.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "objects/ObjectFile.h"
#include "objects/Render.h"
#include "platform/AtomicWrite.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/HeadlessConsole.h"
#include "platform/NumberFormat.h"
#include "platform/Settings.h"
#include "protocol/ImageManifest.h"
#include "shell/Workstation.h"
#include "slides/SlideBase.h"
#include "workshop/ImageDescriptionLoader.h"

namespace {

using Clock = std::chrono::steady_clock;
using kaze::ObjectDef;

constexpr int kObjects = 8;
constexpr int kViews = 10;
constexpr int kSegments = 29;  // 29 x 2 side faces and 2 caps: 60 faces

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A two-storey prism with a waist, its radius and height varied per object.
std::unique_ptr<ObjectDef> Object(int k) {
  auto def = std::make_unique<ObjectDef>();
  def->Name = "ob" + kaze::FormatInteger(101 + k);
  const double radius[3] = {8.0 + k * 0.5, 5.0 + k * 0.3, 9.0 - k * 0.4};
  const double height[3] = {-10.0, 0.0, 10.0 + k};
  for (int ring = 0; ring < 3; ++ring) {
    for (int s = 0; s < kSegments; ++s) {
      const double a = 2 * M_PI * s / kSegments;
      def->Vertices.push_back({radius[ring] * std::cos(a), height[ring], radius[ring] * std::sin(a)});
    }
  }
  const auto vertex = [](int ring, int s) { return static_cast<std::int16_t>(ring * kSegments + s % kSegments + 1); };
  const auto surface = [&def](std::initializer_list<std::int16_t> numbers) {
    for (const std::int16_t n : numbers) def->Surfaces.push_back({n});
    def->Surfaces.push_back({*numbers.begin()});
  };
  for (int ring = 0; ring < 2; ++ring) {
    for (int s = 0; s < kSegments; ++s) {
      surface({vertex(ring, s), vertex(ring, s + 1), vertex(ring + 1, s + 1), vertex(ring + 1, s)});
    }
  }
  for (int ring : {0, 2}) {
    const std::int16_t first = vertex(ring, 0);
    for (int s = 0; s < kSegments; ++s) def->Surfaces.push_back({vertex(ring, s)});
    def->Surfaces.push_back({first});
  }
  return def;
}

void WriteInputs(int images) {
  kaze::ObjectList objects;
  objects.push_back(std::make_unique<ObjectDef>());
  objects.back()->Name = "KAZE ";  // the title object, never found by name
  for (int k = 0; k < kObjects; ++k) objects.push_back(Object(k));
  if (!kaze::files::WriteAtomically("BENCH.STR", kaze::FormatObjectFile(objects))) std::exit(2);
  std::string descriptions = "Eight objects, ten views each\r\n";
  for (int line = 1; line <= images; ++line) {
    const int k = (line - 1) / kViews % kObjects, view = (line - 1) % kViews + (line - 1) / (kObjects * kViews);
    std::string number = kaze::FormatInteger(line);
    number.resize(3, ' ');
    descriptions +=
        number + "ob" + kaze::FormatInteger(101 + k) + " 9 1 30 " + kaze::FormatInteger(view * 20) + " 0\r\n";
  }
  if (!kaze::files::WriteAtomically("BENCH.IDF", descriptions)) std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s SCRATCH_DIRECTORY [IMAGES]\n", argv[0]);
    return 2;
  }
  const int images = argc == 3 ? std::atoi(argv[2]) : kObjects * kViews;
  if (images < 1 || images > kaze::kMaxImageNumber) {
    std::fprintf(stderr, "IMAGES: 1 to %d\n", kaze::kMaxImageNumber);
    return 2;
  }
  std::filesystem::current_path(argv[1]);
  WriteInputs(images);

  kaze::Framebuffer frame;
  kaze::Graphics graphics(frame);
  kaze::HeadlessConsole console(frame, {});
  const kaze::Settings settings;
  kaze::Workstation ws(settings, graphics, console);
  if (!kaze::LoadObjectBase(ws.objects, "BENCH")) return 2;
  (void)ws.slides.Load("");
  const int before = ws.slides.ImageCount;

  const auto lock = kaze::ImagesLock::Acquire(kaze::files::FileLock::Wait::kNo);
  if (!lock) return 2;
  const Clock::time_point start = Clock::now();
  const std::size_t made = kaze::LoadImageDescriptions(ws, *lock, "BENCH");
  const double making = Seconds(Clock::now() - start);
  if (made != static_cast<std::size_t>(images) || ws.slides.ImageCount != before + images) return 1;
  std::printf("images made: %zu in %.4f s (%.3f ms each)\n", made, making, 1000 * making / static_cast<double>(made));
  if (images == kaze::kMaxImageNumber) return 0;

  // One more step, timed part by part (the image is made for real, as image 81 on).
  kaze::ShortName name("ob104");
  std::int16_t index = 0;
  const auto found = ws.objects.Lookup(name, index);
  ws.screen.SelectWindow('1');
  double zoom = 9.0;
  const Clock::time_point t0 = Clock::now();
  kaze::Render(ws.screen.Graphics(), ws.objects, *found.def, kaze::kPictureRect, {30, 40, 0}, 1.0, zoom);
  const Clock::time_point t1 = Clock::now();
  const kaze::PictureBlock block = ws.screen.CaptureImage('1');
  const Clock::time_point t2 = Clock::now();
  if (!ws.slides.SaveImage(block)) return 1;
  const Clock::time_point t3 = Clock::now();

  std::printf("one step: Render %.3f ms, CaptureImage %.3f ms, SaveImage %.3f ms\n", 1000 * Seconds(t1 - t0),
              1000 * Seconds(t2 - t1), 1000 * Seconds(t3 - t2));
  return 0;
}
