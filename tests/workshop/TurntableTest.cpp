// The turntable: random steps of 0 to 4 degrees per turning axis and frame,
// steered by single keys, stopped by SPACE at the last frame drawn.
#include <gtest/gtest.h>

#include <string>

#include "support/Pictures.h"
#include "support/WorkstationBench.h"
#include "workshop/ObjectEditor.h"
#include "workshop/Turntable.h"

namespace kaze {
namespace {

using testing::WorkstationBench;

constexpr std::uint64_t kSeed = 7;

TEST(TurnedAngle, RemainderKeepsTheSign) {
  EXPECT_EQ(TurnedAngle(358, 4), 2);
  EXPECT_EQ(TurnedAngle(-361, -4), -5);
  EXPECT_EQ(TurnedAngle(-3, 4), 1);
  EXPECT_EQ(TurnedAngle(400, 0), 40);
}

// The angles after the frames, replaying the same draws: for each frame the
// direction and which axes turn ("x", "y", "z" or all three).
Angles Replay(Angles angles, const std::string& frames_axes, const std::vector<int>& directions) {
  RandomSource random(kSeed);
  for (std::size_t f = 0; f < frames_axes.size(); ++f) {
    const char axis = frames_axes[f];
    const bool all = axis == 'a';
    if (all || axis == 'x') angles.X = TurnedAngle(angles.X, directions[f] * random.Random(5));
    if (all || axis == 'y') angles.Y = TurnedAngle(angles.Y, directions[f] * random.Random(5));
    if (all || axis == 'z') angles.Z = TurnedAngle(angles.Z, directions[f] * random.Random(5));
  }
  return angles;
}

TEST(Turntable, StepsExactlyAsTheRandomSourceDraws) {
  const struct {
    const char* name;
    const char* script;
    std::string axes;  // per frame drawn
    std::vector<int> directions;
  } cases[] = {
      // "<frames 5>" lets five polls find no key; the sixth reads SPACE, and that frame is drawn too.
      {"y turns only Y", "y<frames 5><Space>", "yyyyyy", {1, 1, 1, 1, 1, 1}},
      {"- reverses once", "y<frames 2>-<frames 2><Space>", "yyyyyy", {1, 1, 1, -1, -1, -1}},
      {"n turns all three", "n<frames 2><Space>", "aaa", {1, 1, 1}},
      {"Esc does not stop, it turns all three", "z<frames 1><Esc><frames 1><Space>", "zzaa", {1, 1, 1, 1}},
      {"x during the run", "q<frames 1>x<frames 1><Space>", "aaxx", {1, 1, 1, 1}},
      {"6 changes nothing", "z<frames 1>6<frames 1><Space>", "zzzz", {1, 1, 1, 1}},
      {"upper-case Y turns all three", "Y<frames 1><Space>", "aa", {1, 1}},
  };
  for (const auto& c : cases) {
    WorkstationBench bench(c.script);
    bench.ws.random.Seed(kSeed);
    Angles angles{45, -45, 0};
    Turntable(bench.ws, 'w', 0.0, 1.0, angles, *bench.ws.objects.At(1));
    EXPECT_EQ(angles, Replay({45, -45, 0}, c.axes, c.directions)) << c.name;
    EXPECT_EQ(bench.ws.screen.LastKey, ' ') << c.name;
  }
}

// The axis prompt's F1 shows the turntable's own help; the screen that called
// it keeps its help afterwards.
TEST(Turntable, TheAxisPromptShowsItsOwnHelp) {
  WorkstationBench bench("<F1><snap axis.png><Space>");
  bench.ws.screen.HelpText = "The image maker's help.   ";
  Angles angles{45, -45, 0};
  Turntable(bench.ws, 'h', 9.0, 1.0, angles, *bench.ws.objects.At(1));
  EXPECT_EQ(bench.HelpIn("axis.png"),
            "Answer x, y or z to turn the object around that axis only; any other key turns it around all "
            "three. While it turns, SPACE stops it.");
  EXPECT_EQ(bench.ws.screen.HelpText, "The image maker's help.   ");
  EXPECT_EQ(angles, (Angles{45, -45, 0})) << "SPACE after the help answers the prompt";
}

TEST(Turntable, SpaceAtThePromptDrawsNothing) {
  WorkstationBench bench("<Space>");
  Angles angles{400, 0, 0};
  Turntable(bench.ws, 'h', 9.0, 1.0, angles, *bench.ws.objects.At(1));
  EXPECT_EQ(angles, (Angles{400, 0, 0}));
}

TEST(Turntable, AFilledObjectAtAnyZoomDrawsOnlyInsideWindowOne) {
  // The same frames at a zoom that fits and at zooms that do not: only window 1 may differ.
  const auto frame_at = [](double zoom, Framebuffer& turning) {
    WorkstationBench bench("n<frames 2><snap turning.png><Space>");
    bench.ws.random.Seed(kSeed);
    Angles angles{45, -45, 0};
    Turntable(bench.ws, 'h', zoom, 1.0, angles, *bench.ws.objects.At(1));
    bench.Snapshot("turning.png", turning);
  };
  Framebuffer fitting;
  frame_at(40.0, fitting);
  for (const double zoom : {-24.0, 3000.0, -99999.0}) {
    Framebuffer wide;
    frame_at(zoom, wide);
    EXPECT_EQ(testing::DifferencesOutside(fitting, wide, {testing::WindowOf('1')}), 0) << zoom;
    EXPECT_GT(testing::DifferencesInside(fitting, wide, testing::WindowOf('1')), 0) << zoom << ": window 1 was drawn";
  }
}

TEST(Turntable, TheEditorShowsTheAnglesOfTheLastFrameDrawn) {
  // The editor's "5" prompts show the current angles; the picture before them is the last frame.
  WorkstationBench bench(
      "cube<Enter>8y<frames 3><snap help.png><Space><snap last.png>"
      "5<Enter><snap y.png><Enter><Enter>7");
  bench.ws.random.Seed(kSeed);
  ObjectEditor(bench.ws);
  const Angles expected = Replay({45, -45, 0}, "yyyy", {1, 1, 1, 1});
  Framebuffer help, last, y_prompt;
  bench.Snapshot("help.png", help);
  bench.Snapshot("last.png", last);
  bench.Snapshot("y.png", y_prompt);
  EXPECT_EQ(bench.Lines(help, 'm', 1).at(0), "Press SPACE when you want to stop the animation;");
  EXPECT_EQ(bench.Lines(help, 'm', 0).at(1), "... x, y, or z for rotation only around that axis;");
  EXPECT_EQ(bench.Lines(help, 'm', 0).at(2), "       '-' to change the direction of rotation.");
  EXPECT_EQ(bench.Lines(y_prompt, 'm').front(), "Give rotation on Y axis (now " + std::to_string(expected.Y) + "):");
  Framebuffer drawn;
  testing::RenderInWindow(drawn, bench.ws.objects, *bench.ws.objects.At(1), testing::WindowOf('1'), expected, 1.0);
  EXPECT_EQ(testing::DifferencesInside(last, drawn, testing::WindowOf('1')), 0);
  EXPECT_NE(expected.Y, -45) << "the seed must turn Y for this check to mean something";
}

}  // namespace
}  // namespace kaze
