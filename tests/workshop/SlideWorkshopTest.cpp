// The image and slide browsers and making a slide in the slide management menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "support/SlideFixtures.h"
#include "support/WorkstationBench.h"
#include "workshop/Browsers.h"
#include "workshop/ObjectManagement.h"
#include "workshop/SlideManagement.h"

namespace kaze {
namespace {

using testing::WorkstationBench;

// Browsing starts at image 1 of three and stops at both ends: dddd goes 1, 2, 3 and stays there.
// After a number, the first Enter ends the typing and the second chooses. A refused number leaves
// the current image as it was, so d:4 still chooses 2; the x there answers the message.
TEST(BrowseImages, PagesWithinTheImagesAndRefusesNumbersOutOfRange) {
  const struct {
    const char* name;
    const char* script;
    std::int16_t chosen;
  } cases[] = {
      {"u at image 1 stays", "u<Enter>", 1},
      {"d at the last image stays", "dddd<Enter>", 3},
      {"the arrows page", "<Down><Down><Up><Enter>", 2},
      {"a number", ":3<Enter><Enter>", 3},
      {"0 is out of range", ":0<Enter>x<Enter>", 1},
      {"4 is out of range", "d:4<Enter>x<Enter>", 2},
      {"Esc chooses like Enter", "d<Esc>", 2},
  };
  for (const auto& c : cases) {
    WorkstationBench bench(c.script);
    bench.WriteImages(3);
    EXPECT_EQ(BrowseImages(bench.ws, "Browse "), c.chosen) << c.name;
  }
}

// The first snapshot is taken after d has moved to image 2; the second is taken before x answers
// the message, while the refusal of 9 is still in window m.
TEST(BrowseImages, SaysOutOfRangeAndShowsTheCurrentImage) {
  WorkstationBench bench("d<snap two.png>:9<Enter><snap range.png>x<Enter>");
  bench.WriteImages(3);
  (void)BrowseImages(bench.ws, "Browse ");
  Framebuffer two, range;
  bench.Snapshot("two.png", two);
  bench.Snapshot("range.png", range);
  EXPECT_EQ(bench.Lines(two, 'l').at(11), "Current");
  EXPECT_EQ(bench.Lines(two, 'l').at(12), "image: 2");
  EXPECT_EQ(bench.Lines(range, 'm').front(), "Out of range!");
}

TEST(BrowseImages, NoImageIsSaid) {
  WorkstationBench bench("<snap none.png>x");
  // 0 stands for no choice, since image numbers start at 1.
  EXPECT_EQ(BrowseImages(bench.ws, "Browse "), 0);
  EXPECT_EQ(bench.SnapshotLines("none.png", 'm').front(), "No image made yet.");
}

TEST(BrowseSlides, ShowsTheSlideItsImagesAndAMissingOneAsMissing) {
  WorkstationBench bench("<snap one.png>d<snap two.png>d<Esc>");
  bench.WriteImages(2);
  // Only images 1 and 2 are written, so the second slide has one image that is there and one, 7,
  // that is not. The missing one must not keep the other from being shown.
  for (auto [first, second] : {std::pair{1, 2}, std::pair{2, 7}}) {
    auto slide = std::make_unique<Slide>();
    slide->Image1 = static_cast<std::int16_t>(first);
    slide->Image2 = static_cast<std::int16_t>(second);
    slide->Text = "Same object? ";
    bench.ws.slides.AddSlide(std::move(slide));
  }
  // The second d finds no third slide and stays, so Esc returns 2, the number of the slide then
  // shown.
  EXPECT_EQ(BrowseSlides(bench.ws, "Slides here"), 2);
  Framebuffer one, two;
  bench.Snapshot("one.png", one);
  bench.Snapshot("two.png", two);
  EXPECT_EQ(testing::ReadCells(one, 2, 2, 40), "LumiveraKAZE 1.1: Slides here");
  EXPECT_EQ(bench.Lines(one, 'm').front(), "Same object?");
  EXPECT_EQ(bench.Lines(one, 'l').at(12), "slide:1");
  EXPECT_EQ(bench.Lines(two, 'l').at(12), "slide:2");
  EXPECT_EQ(bench.Lines(two, '2').front(), "Image 7 missing");
  EXPECT_EQ(bench.Lines(two, '1').front(), "") << "image 2 is shown, not a message";
}

TEST(BrowseSlides, ShowsTheSlidesTextWholeWithOrWithoutAClosingBlank) {
  // As typed at "Make slide", a text has no closing blank; the longest has 255 characters.
  std::string longest;
  while (longest.size() < 250) longest += "word ";
  // Fifty times "word " makes 250 characters, and the five of "same?" bring the text to exactly
  // 255.
  longest += "same?";
  ASSERT_EQ(longest.size(), 255u);
  const struct {
    const char* text;
    const char* last_line;  // the last line with text on it
  } cases[] = {
      {"Is this the same object?", "Is this the same object?"},
      {"Is this the same object? ", "Is this the same object?"},
      {longest.c_str(), "word word word word word word word word word word word same?"},
  };
  for (const auto& c : cases) {
    WorkstationBench bench("<snap shown.png><Esc>");
    bench.WriteImages(2);
    auto slide = std::make_unique<Slide>();
    slide->Image1 = 1;
    slide->Image2 = 2;
    slide->Text = c.text;
    bench.ws.slides.AddSlide(std::move(slide));
    EXPECT_EQ(BrowseSlides(bench.ws, "Slides"), 1);
    Framebuffer shown;
    bench.Snapshot("shown.png", shown);
    const auto lines = bench.Lines(shown, 'm');
    // The search runs from the bottom because the lines below the text are empty and the number of
    // lines it fills depends on its length. A text cut at its end would show another last line.
    const auto last = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return !l.empty(); });
    ASSERT_NE(last, lines.rend());
    EXPECT_EQ(*last, c.last_line) << c.text;
  }
}

TEST(BrowseSlides, NoSlideIsSaidWithoutItsLastWord) {
  WorkstationBench bench("<snap none.png>x");
  EXPECT_EQ(BrowseSlides(bench.ws, "Slides"), 0);
  Framebuffer none;
  bench.Snapshot("none.png", none);
  const auto lines = bench.Lines(none, 'm');
  EXPECT_EQ(lines.at(0), "No slide built yet.");
  // This prompt stops at "Press any", unlike the "Press any key..." of the load messages below, so
  // a search for the full prompt would miss it.
  EXPECT_EQ(lines.at(2), "Press any");
}

// After the text, d and Enter choose image 2 for the first place. The next Enter alone chooses
// image 1 for the second, because each choice starts again from image 1. A blank typed at the end
// of the text is kept, while the comma that ends a text is not.
TEST(MakeSlide, TextTwoImagesAndTheCorrectKeyAsPressed) {
  const struct {
    const char* name;
    const char* typed;
    const char* correct;
    const char* text;
    char key;
  } cases[] = {
      {"Enter ends the text", "Same? <Enter>", "y", "Same? ", 'y'},
      {"a comma ends the text", "Yes,", "n", "Yes", 'n'},
      {"the key is kept as pressed", "Q <Enter>", "Y", "Q ", 'Y'},
  };
  for (const auto& c : cases) {
    // x: the slide has a text and shows one object, which is said (see below).
    WorkstationBench bench(std::string("4<Space>") + c.typed + "d<Enter><Enter>" + c.correct + "x0");
    bench.WriteImages(2);
    SlideManagementMenu(bench.ws);
    ASSERT_EQ(bench.ws.slides.Slides.size(), 1u) << c.name;
    const Slide& slide = *bench.ws.slides.Slides.front();
    EXPECT_EQ(slide.Text.str(), c.text) << c.name;
    EXPECT_EQ(slide.Image1, 2) << c.name;
    EXPECT_EQ(slide.Image2, 1) << c.name;
    EXPECT_EQ(slide.Correct, c.key) << c.name;
    EXPECT_TRUE(slide.Answers.empty());
    // The script closes the menu with 0 and has no 2 in it, yet LastKey is '2' afterwards: code
    // that reads it after the menu must not expect the closing key.
    EXPECT_EQ(bench.ws.screen.LastKey, '2');
  }
}

// A same-object slide with a text is left out of the subject reports: the
// first such slide of a base says so, later ones do not, and neither does a
// slide without a text or one of two objects.
TEST(MakeSlide, TheFirstSlideWithATextThatTheSubjectReportsLeaveOutSaysSo) {
  const std::string said =
      "has a text: the subject reports (1guy and All guys) leave out the slides with a text, so they will not count "
      "its answers; the slide report lists them. This is said once for the slide base.";
  const struct {
    const char* name;
    const char* slide;  // text, the two images and the correct answer
    // An earlier slide also moves the new one to second place, so the message would have to say
    // "Slide 2".
    bool earlier;       // the base holds a same-object slide with a text already
    bool told;
  } cases[] = {
      {"the first slide with a text", "Same? <Enter>d<Enter><Enter>y", false, true},
      {"a later one", "Same? <Enter>d<Enter><Enter>y", true, false},
      {"no text", "<Enter>d<Enter><Enter>y", false, false},
      {"two objects", "Same? <Enter>:11<Enter><Enter><Enter>n", false, false},
  };
  for (const auto& c : cases) {
    WorkstationBench bench(std::string("4<Space>") + c.slide + "<snap after.png>x0");
    // Eleven images are needed for the last case: 11 and 1 count as two objects, while 2 and 1
    // count as one.
    bench.WriteImages(11);
    if (c.earlier) testing::AddSlide(bench.ws.slides, 3, 4, 'y', {}, "Turned?");
    SlideManagementMenu(bench.ws);
    ASSERT_EQ(bench.ws.slides.Slides.size(), c.earlier ? 2u : 1u) << c.name;
    Framebuffer after;
    bench.Snapshot("after.png", after);
    const std::string shown = bench.Text(after, 'm');
    const std::string number = c.earlier ? "2" : "1";
    // Comparing the two truth values checks both ways: the message must be there when told is set
    // and absent when it is not.
    EXPECT_EQ(shown.find("Slide " + number + " " + said) != std::string::npos, c.told) << c.name << ": " << shown;
    // With no message, the snapshot already shows the menu again. The x then goes to the menu,
    // which must pass over it so that 0 can still leave.
    EXPECT_EQ(shown.find("Slide Management") != std::string::npos, !c.told) << c.name << ": the menu, not a message";
  }
}

TEST(MakeSlide, RefusedWithoutImages) {
  WorkstationBench bench("4<snap no.png><Esc>");
  SlideManagementMenu(bench.ws);
  Framebuffer no;
  bench.Snapshot("no.png", no);
  EXPECT_EQ(bench.Lines(no, 'm').front(), "To make a slide you need at least one image.");
  EXPECT_TRUE(bench.ws.slides.Slides.empty());
}

// The typed name is put in upper case and matched as the beginning of a file name, so mrto looks
// for MRTO*.STR and finds nothing although MROT.STR is there.
TEST(LoadByName, AMistypedNameIsSaidToMatchNoFile) {
  // MROT files are there and MRTO was typed: a slip of two letters.
  const struct {
    const char* keys;  // the menu entry and the typed name
    void (*menu)(Workstation&);
    // A null pointer here means that no message may appear.
    const char* said;
  } cases[] = {
      {"3mrto", ObjectManagementMenu, "No file matches MRTO*.STR."},
      {"6mrto", SlideManagementMenu, "No file matches MRTO*.SLD."},
      {"2mrto", SlideManagementMenu, "No file matches MRTO*.IDF."},
      {"2mroT", SlideManagementMenu, nullptr},  // a name that begins a file loads it, without a word
  };
  for (const auto& c : cases) {
    WorkstationBench bench(std::string(c.keys) + "<Enter><snap said.png>x0");
    // A file of each kind is there for every case, so only the typed name can be the reason that
    // nothing matches. They are empty, and loading an empty one must not raise a message either.
    for (const char* file : {"MROT.STR", "MROT.SLD", "MROT.IDF"}) bench.workspace.WriteFile(file, "");
    c.menu(bench.ws);
    Framebuffer said;
    bench.Snapshot("said.png", said);
    const auto lines = bench.Lines(said, 'm');
    if (c.said) {
      EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
                (std::vector<std::string>{c.said, "", "Press any key..."}))
          << c.keys;
    } else {
      EXPECT_EQ(std::find(lines.begin(), lines.end(), "Press any key..."), lines.end()) << c.keys;
    }
  }
}

// The options are read when the slide base of the same name is loaded. An error in them is
// reported but does not undo the loading of the slides, and the options are taken as a whole or
// not at all.
TEST(LoadSlideBase, ABadOptionsFileIsNamedWithItsLineAndNoneOfItIsUsed) {
  WorkstationBench bench("6exp<Enter><snap bad.png><Enter>0");
  for (int n = 0; n < 3; ++n) bench.ws.slides.AddSlide(std::make_unique<Slide>());
  ASSERT_TRUE(bench.ws.slides.Save("EXP"));
  // The slides must be gone from memory before the menu runs; otherwise the count of 3 below would
  // not show that they were loaded from the file.
  bench.ws.slides.Clear();
  bench.workspace.WriteFile("EXP.EXP", "order = shuffled\npractice = 5\n");
  SlideManagementMenu(bench.ws);
  Framebuffer bad;
  bench.Snapshot("bad.png", bad);
  const std::string message = bench.Text(bad, 'm');
  // The message names the file and then the line, here 2, because the first line is good.
  EXPECT_NE(message.find("EXP.EXP:2:"), std::string::npos) << message;
  EXPECT_NE(message.find("Press any key..."), std::string::npos) << message;
  EXPECT_EQ(bench.ws.slides.Slides.size(), 3u) << "the slides are loaded all the same";
  // The first line would have changed the order had it been applied before the second was refused,
  // so equality with the defaults shows that nothing was taken over.
  EXPECT_EQ(bench.ws.slides.Options, ExperimentOptions{}) << "not even the good first line";
}

}  // namespace
}  // namespace kaze
