// kaze-data as the lab runs it: PNG export, check and the command line itself,
// in a temporary working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "labdata/ImageExport.h"
#include "labdata/LabDataCommand.h"
#include "labdata/LabDataRun.h"
#include "platform/AtomicWrite.h"
#include "platform/FileNames.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "platform/PictureBlock.h"
#include "platform/Png.h"
#include "platform/ReadFile.h"
#include "protocol/SessionLog.h"
#include "support/ProgramRun.h"
#include "support/RunLogs.h"
#include "support/TempWorkspace.h"

namespace kaze::labdata {
namespace {

using testing::CommandRun;
using testing::KazeData;

// A block of a picture with every colour in it, different for each seed.
PictureBlock PatternBlock(int seed) {
  // The colour depends on x, y and their product times the seed, taken modulo 16. At x = 14, y = 6
  // and seed 1 it is (2 + 2 + 84) % 16 = 8. A swapped axis, a shifted row or a picture of another
  // seed therefore shows up as differing pixels.
  Framebuffer frame;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      frame.Set(x, y, static_cast<std::uint8_t>((x / 7 + y / 3 + seed * x * y) % 16));
  Graphics graphics(frame);
  graphics.SetViewPort(0, 0, kScreenWidth - 1, kScreenHeight - 1, false);
  return graphics.GetImage(10, 10, 304, 304);
}

// The colour of pixel (x, y) read straight from the block's bit planes.
int BlockPixel(const PictureBlock& block, int x, int y) {
  // Past the 4 header bytes, each row holds four planes of 37 bytes, 148 in all. Pixel (10, 2) is
  // in the row at 4 + 2 * 148 = 300; its bit of plane 1 is in byte 300 + 37 + 1 = 338 under the
  // mask 0x80 >> 2.
  const std::size_t row = 4 + static_cast<std::size_t>(y) * 4 * 37;
  // Plane 0 gives the lowest bit of the colour, so a pixel set in planes 1 and 3 has colour 2 + 8
  // = 10. This decoding is kept apart from the program's own, so that the two can be compared.
  int colour = 0;
  for (int plane = 0; plane < 4; ++plane)
    if (block[row + plane * 37 + x / 8] & (0x80 >> (x % 8))) colour |= 1 << plane;
  return colour;
}

// ASSERT_TRUE needs a function returning void and leaves only this helper. After a failed write
// the test is marked as failed but its next line still runs.
void WriteBlock(const std::string& name, const PictureBlock& block) {
  ASSERT_TRUE(files::WriteAtomically(name, block.data(), block.size()));
}

// A broken file among good ones: the good ones are still written, the broken one is named with its
// size, and the status is 1 although there is output.
TEST(ExportPng, EveryPixelOfEveryBlockScaledAndTheBrokenFileNamed) {
  testing::TempWorkspace workspace;
  ASSERT_TRUE(files::MakeDirectory("images"));
  const PictureBlock first = PatternBlock(1), second = PatternBlock(2);
  WriteBlock("images/IMA.1", first);
  WriteBlock("images/IMA.12", second);
  // The first 1000 bytes still carry a correct header, so the length is what gives this file away.
  WriteBlock("images/IMA.3", PictureBlock(first.begin(), first.begin() + 1000));  // cut short

  const CommandRun run = KazeData({"export-png", "--scale", "3", "out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("images/IMA.3: not a picture block: 1000 bytes"), std::string::npos) << run.err;
  // The range names the first and the last picture written, not a series without gaps: with images
  // 1 and 12 it reads IMA001 to IMA012 for two files.
  EXPECT_NE(run.out.find("2 images written to out/ (IMA001.png to IMA012.png)"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists("out/IMA003.png"));
  for (const auto& [name, block] : {std::pair{"out/IMA001.png", &first}, std::pair{"out/IMA012.png", &second}}) {
    const auto picture = ReadPngPicture(name);
    ASSERT_TRUE(picture.has_value()) << picture.error().Message();
    // The size must be right before the loops run: they go up to the picture's own width and
    // height, and a larger picture would lead BlockPixel past the end of the block.
    ASSERT_EQ(picture->width, 3 * kPictureSide);
    ASSERT_EQ(picture->height, 3 * kPictureSide);
    // Differences are counted rather than expected pixel by pixel, so a wrong scale gives one
    // failure per picture and not hundreds of thousands.
    int differing = 0;
    // At scale 3 the output columns 0, 1 and 2 all show column 0 of the block, which is what x / 3
    // and y / 3 undo.
    for (int y = 0; y < picture->height; ++y)
      for (int x = 0; x < picture->width; ++x)
        differing +=
            picture->indices[static_cast<std::size_t>(y) * picture->width + x] != BlockPixel(*block, x / 3, y / 3);
    EXPECT_EQ(differing, 0) << name;
  }
}

// The failures build on each other: first no folder, then an empty one, then a folder whose only
// file has no number. What cannot be exported gives status 1, a scale out of range gives 2.
TEST(ExportPng, RefusesWhatItCannotDo) {
  testing::TempWorkspace workspace;
  EXPECT_EQ(KazeData({"export-png"}).status, 1);  // no images directory
  ASSERT_TRUE(files::MakeDirectory("images"));
  const CommandRun empty = KazeData({"export-png"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("no image files"), std::string::npos);
  // The content is a whole, valid block, so only the name can be the reason for the refusal.
  WriteBlock("images/IMA.BAK", PatternBlock(0));
  EXPECT_NE(KazeData({"export-png"}).err.find("images/IMA.BAK: not a numbered image file"), std::string::npos);
  // 0 and 17 lie just outside what is accepted, so these two lines fix the bounds of the scale.
  EXPECT_EQ(KazeData({"export-png", "--scale", "0"}).status, 2);
  EXPECT_EQ(KazeData({"export-png", "--scale", "17"}).status, 2);
  PictureBlock wrong_header = PatternBlock(0);
  // Changes one header byte and leaves the length alone, to show that the decoder checks the
  // header as well as the size.
  wrong_header[0] = 9;
  EXPECT_FALSE(DecodePictureBlock(wrong_header).has_value());
}

// IMA.1, IMA.01 and ima.1 are all image 1: writing each over IMA001.png would
// leave one of them and say "3 images written".
TEST(ExportPng, TwoFilesOfOneNumberAreNamedAndNeitherIsWritten) {
  testing::TempWorkspace workspace;
  ASSERT_TRUE(files::MakeDirectory("images"));
  WriteBlock("images/IMA.1", PatternBlock(1));
  WriteBlock("images/IMA.01", PatternBlock(2));
  const PictureBlock third = PatternBlock(3);  // written past the files layer, which would replace IMA.1
  workspace.WriteFile("images/ima.1", std::string(third.begin(), third.end()));
  // An image with a number of its own, to show that the clash over number 1 does not hold up the
  // others.
  WriteBlock("images/IMA.2", PatternBlock(4));
  const CommandRun run = KazeData({"export-png", "out"});
  EXPECT_EQ(run.status, 1);
  // The three names stand in byte order: "0" before "1", and capitals before small letters.
  EXPECT_NE(run.err.find("images/IMA.01, images/IMA.1, images/ima.1: one image number in 3 files; none of them is "
                         "written to IMA001.png"),
            std::string::npos)
      << run.err;
  // With a single picture the first and the last name of the range are the same.
  EXPECT_NE(run.out.find("1 images written to out/ (IMA002.png to IMA002.png)"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists("out/IMA001.png"));
}

// An output named by the user that exists and is no ordinary file (a FIFO,
// a link to one like /dev/stdout) is refused before anything is written.
TEST(CommandLine, AnalyseRefusesAnOutputThatIsNoOrdinaryFile) {
  testing::TempWorkspace workspace;
  workspace.WriteFile("answers.csv",
                      "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,"
                      "answer_key,is_correct,rt_ms,stored_time,onset_ns,key_ns\r\n"
                      "t,EXP,ANNA,1,1,1,true,0,y,y,true,1000.000,1.00,1,2\r\n"
                      "t,EXP,ANNA,2,1,5,true,80,y,y,true,1800.000,1.80,1,2\r\n");
  // A pipe with nobody reading blocks whoever opens it for writing. The command has to look at the
  // path before opening it, or this test would hang instead of failing.
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  // The target is relative and is resolved from the folder of the link, so it leads to the pipe
  // just made. The link is refused for being a link, whatever it leads to.
  std::filesystem::create_symlink("pipe", "stdout-like");
  for (const char* option : {"--out", "--plot"}) {
    for (const auto& [target, why] :
         {std::pair{"pipe", "it is a pipe"}, std::pair{"stdout-like", "it is a symbolic link"}}) {
      const CommandRun run = KazeData({"analyse", option, target});
      EXPECT_EQ(run.status, 1) << option << " " << target;
      EXPECT_NE(run.err.find(std::string("Cannot write ") + target + ": " + why + ", not a regular file"),
                std::string::npos)
          << run.err;
      // Looked at after each of the four runs. An output written beside the pipe and renamed over
      // it would leave a regular file here, even if the message had been right.
      EXPECT_EQ(std::filesystem::symlink_status("pipe").type(), std::filesystem::file_type::fifo);
    }
  }
}

// An output that is a symbolic link, to a file, a folder (empty or not) or
// nothing, is refused and left as it was, with what it leads to.
TEST(CommandLine, NoOutputReplacesOrFollowsALink) {
  testing::TempWorkspace workspace;
  const std::string log =
      "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,"
      "answer_key,is_correct,rt_ms,stored_time,onset_ns,key_ns\r\n"
      "t,EXP,ANNA,1,1,1,true,0,y,y,true,1000.000,1.00,1,2\r\n";
  // The input lies in a folder of its own, so that "pc1" can be the source for merge and for
  // export-bids alike.
  workspace.WriteFile("pc1/answers.csv", log);
  workspace.WriteFile("t.csv", "kept\n");
  std::filesystem::create_directory("empty");
  std::filesystem::create_directory("full");
  workspace.WriteFile("full/x", "x");
  struct Case {
    const char* command;
    const char* leads_to;
    const char* refusal;
  };
  // The link leads in turn to a file, to nothing, to an empty folder, to a full one and to nothing
  // again. The empty folder matters most: export-bids would take it if it were named directly.
  const Case cases[] = {
      {"merge", "t.csv", "it is a symbolic link, not a regular file"},
      {"merge", "missing.csv", "it is a symbolic link, not a regular file"},
      {"export-bids", "empty", "is a symbolic link; the export goes into a new folder"},
      {"export-bids", "full", "is a symbolic link"},
      {"export-bids", "missing", "is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " into a link to " + c.leads_to);
    // Removes the link of the previous case and not its target; on the first pass there is nothing
    // to remove, which is no error. Without this line create_symlink would throw on the second
    // case.
    std::filesystem::remove("out");
    std::filesystem::create_symlink(c.leads_to, "out");
    const CommandRun run = KazeData({c.command, "out", "pc1"});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
    // is_symlink does not follow the link, so a file or folder put in its place would be seen, and
    // the next line shows that it was not pointed elsewhere.
    EXPECT_TRUE(std::filesystem::is_symlink("out"));
    EXPECT_EQ(std::filesystem::read_symlink("out"), c.leads_to);
  }
  // Checked once after all cases: nothing was written through a link, neither into an existing
  // target nor by creating a missing one.
  EXPECT_EQ(testing::FileText("t.csv"), "kept\n");
  EXPECT_TRUE(std::filesystem::is_empty("empty"));
  EXPECT_FALSE(std::filesystem::exists("missing"));
  EXPECT_FALSE(std::filesystem::exists("missing.csv"));
}

// A definition whose surface runs past its vertices and never closes, a part
// naming nothing, and the same name twice.
constexpr const char* kFlawedBase =
    "KAZE \r\n\r\n\r\n\r\n"
    "cube \r\n    1.00    0.00    0.00    0.00    1.00    0.00    0.00    0.00    1.00\r\n 1 2 3 1\r\n\r\n"
    "bad  \r\n    1.00    0.00    0.00\r\n 1 2 1 5\r\n nope  0 0 0    0.00    0.00    0.00\r\n"
    "cube \r\n\r\n\r\n\r\n";

// The output is compared as a whole and in the order of the arguments, so one extra remark about a
// good file fails this test as much as a wrong count does.
TEST(Check, GoodFilesAreOkWithTheirCounts) {
  testing::TempWorkspace workspace;
  for (const char* name : {"MROT.STR", "MROT.IDF", "DEFLT.STR"})
    std::filesystem::copy_file(std::filesystem::path(KAZE_SOURCE_DIR) / "workspace" / name, name);
  // The first slide carries the answers of two subjects and the second none, so answers and
  // subjects are counted from what is stored, not from the number of slides.
  workspace.WriteFile("EXP.SLD", "1 SAME\r\nTurn?\" 1 2 y ANNA  1.52 y BEN   2.00 n\r\n2 DIFF\r\n\" 3 4 n\r\n");
  const CommandRun run = KazeData({"check", "MROT.STR", "MROT.IDF", "EXP.SLD", "DEFLT.STR"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out,
            "MROT.STR: ok, 10 definitions (80 parts)\n"
            "MROT.IDF: ok, 80 description lines (80 images)\n"
            "EXP.SLD: ok, 2 slides, 2 answers (2 subjects on the first slide)\n"
            "DEFLT.STR: ok, 2 definitions (0 parts)\n");
}

// A slide whose key contradicts what its images show by the manifest is
// flagged: a pyramid against a cube figure keyed as the same object, a figure
// against its mirror keyed y, one view twice keyed n. Images without a row
// are described by their numbers, never flagged, and counted in a note.
TEST(Check, AKeyThatContradictsTheImagesObjectsIsFlagged) {
  testing::TempWorkspace workspace;
  std::filesystem::create_directory("images");
  // The contents do not matter to this check, only the numbers do, so blocks of zero bytes will
  // serve. Image 9 gets a file but no row in images.csv below.
  for (const int n : {1, 5, 9, 50}) workspace.WriteFile("images/IMA." + std::to_string(n), std::string(43666, '\0'));
  // Declares ob101 and ob105 a mirror pair. It is what makes images 5 and 50 "mirror images" in
  // the report rather than merely different objects.
  workspace.WriteFile("MROT.MIR", "ob101 ob105\n");
  workspace.WriteFile("images/images.csv",
                      "image,object,x_deg,y_deg,z_deg,zoom,perspective,source\r\n"
                      "1,pyr,0,0,0,20,0,image maker\r\n5,ob101,-30,75,0,20,0,MROT.IDF line 9\r\n"
                      "50,ob105,-30,175,0,20,0,MROT.IDF line 54\r\n");
  workspace.WriteFile("EXP.SLD",
                      "pyramid and cube figure\r\n\" 1 5 y\r\nmirror keyed same\r\n\" 5 50 y\r\n"
                      "one view twice keyed different\r\n\" 5 5 n\r\nagreeing\r\n\" 5 50 n\r\n"
                      "an image without a row\r\n\" 9 50 y\r\n");
  const CommandRun run = KazeData({"check", "EXP.SLD"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "EXP.SLD: 1 image has no row in images/images.csv (made by an older version or copied in): its slides are "
            "described by the image-number rule\n"
            "EXP.SLD:2: slide 1: images 1 (pyr) and 5 (ob101) are different objects; the correct key is y\n"
            "EXP.SLD:4: slide 2: images 5 (ob101) and 50 (ob105) are mirror images; the correct key is y\n"
            "EXP.SLD:6: slide 3: images 5 (ob101) and 5 (ob101) are the same object; the correct key is n\n");
}

// Gives each file to the command alone and expects one line of output per problem. The order
// counts too, and a single line may bring several problems.
TEST(Check, EachProblemNamesItsLine) {
  testing::TempWorkspace workspace;
  // The expected texts are only the beginnings of the lines. CUT.SLD gives just its place, so that
  // the wording after it can change.
  struct Case {
    const char* file;
    std::string content;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"NUM.STR", "cube \r\n 1.00 x 2.00\r\n\r\n\r\n", {"NUM.STR:2: \"x\" is not a number"}},
      {"RANGE.STR", "cube \r\n\r\n 1 99999\r\n\r\n", {"RANGE.STR:3: \"99999\" is out of range"}},
      {"FLAW.STR",
       kFlawedBase,
       {"FLAW.STR:11: vertex number 2 of \"bad  \" is not one of its 1 vertex",
        "FLAW.STR:11: vertex number 5 of \"bad  \" is not one of its 1 vertex",
        "FLAW.STR:11: the last surface of \"bad  \" is not closed (its first vertex number 5 is not repeated at its "
        "end)",
        "FLAW.STR:12: part \"nope \" of \"bad  \" names no definition of this file: it draws nothing",
        "FLAW.STR:13: a second definition named \"cube \" is never found: the first one is used"}},
      {"CUT.SLD", "note\r\nTurn?\" 1 2 y\r\nnote 2\r\nNo end", {"CUT.SLD:4: "}},
      {"BAD.SLD",
       "note\r\nTurn?\" 0 2 x\r\n",
       {"BAD.SLD:2: slide 1: image number 0 is not one of 1 to 999",
        "BAD.SLD:2: slide 1: the correct answer \"x\" is neither y nor n"}},
      {"WORDS.IDF",
       "Heading line\r\n1  cube 10 1 30 40 0\r\n2  cube ten 1 30 40\r\n3  cube 10.125 1 30 40 0 7\r\n4  cube 1 1 x "
       "99999 0\r\n",
       {"WORDS.IDF:3: zoom \"ten\" is not a number: it reads as 0",
        "WORDS.IDF:3: only 5 words of six (object, zoom, perspective, X, Y, Z): the missing ones read as 0",
        "WORDS.IDF:4: zoom \"10.125\" is cut to \"10.12\"", "WORDS.IDF:4: the words after the sixth are not read",
        "WORDS.IDF:5: X rotation \"x\" is not a whole number: it reads as 0",
        "WORDS.IDF:5: Y rotation \"99999\" is out of range"}},
      {"NOTES.TXT", "x", {"NOTES.TXT: not a .STR, .SLD, .IDF or .EXP file"}},
  };
  for (const Case& c : cases) {
    workspace.WriteFile(c.file, c.content);
    const CommandRun run = KazeData({"check", c.file});
    EXPECT_EQ(run.status, 1) << c.file;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The count comes first and stops the test: a problem too many or too few would put the loop
    // out of step or beyond the end of a list.
    ASSERT_EQ(lines.size(), c.expected.size()) << run.out;
    // rfind with position 0 can match only at the start, which makes this a test for a prefix.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.expected[i], 0), 0u) << lines[i];
  }
  // A file that cannot be read is reported on the standard output with the other findings, not as
  // an error of the command.
  EXPECT_NE(KazeData({"check", "MISSING.SLD"}).out.find("MISSING.SLD: "), std::string::npos);
}

TEST(Check, DescriptionsNameObjectsMissingFromTheBasesCheckedWithThem) {
  testing::TempWorkspace workspace;
  workspace.CopyDefaultBase();
  // Only the first line names an object of the default base. "cub" is the beginning of "cube" and
  // must still be refused: names are compared whole.
  workspace.WriteFile("ONE.IDF", "1  cube 10 1 30 40 0\r\n2  KAZE 10 1 30 40 0\r\n3  cub 10 1 0 0 0\r\n");
  const CommandRun run = KazeData({"check", "DEFLT.STR", "ONE.IDF"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("ONE.IDF:2: object \"KAZE\" is not in the object bases"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ONE.IDF:3: object \"cub\""), std::string::npos);
  // The good line must stay out of the report, or the test would also pass with every name
  // flagged.
  EXPECT_EQ(run.out.find("ONE.IDF:1:"), std::string::npos);
  EXPECT_EQ(KazeData({"check", "ONE.IDF"}).status, 0);  // no base given: names are not checked
}

TEST(CommandLine, HelpDirectoryAndRefusals) {
  // Help that was asked for is a success and goes to the standard output. Each text must name its
  // own subcommand, so a general text would not do.
  for (const char* sub : {"export-png", "analyse", "check"}) {
    const CommandRun help = KazeData({sub, "--help"});
    EXPECT_EQ(help.status, 0) << sub;
    EXPECT_NE(help.out.find(std::string("kaze-data ") + sub), std::string::npos) << help.out;
  }
  // Status 2 stands for a command line that cannot be carried out: no subcommand, an unknown one,
  // check without a file, or a folder that does not exist.
  EXPECT_EQ(KazeData({}).status, 2);
  EXPECT_EQ(KazeData({"plot"}).status, 2);
  EXPECT_EQ(KazeData({"check"}).status, 2);
  EXPECT_EQ(KazeData({"-C", "/nonexistent/folder", "check", "A.STR"}).status, 2);

  testing::TempWorkspace workspace;
  std::filesystem::create_directory("lab");
  std::filesystem::copy_file(std::filesystem::path(KAZE_SOURCE_DIR) / "workspace" / "DEFLT.STR", "lab/DEFLT.STR");
  // The file is found only inside lab/, so status 0 proves that -C took effect. It may stand
  // before or after the subcommand, and the relative path works in the second run as in the first.
  EXPECT_EQ(KazeData({"-C", "lab", "check", "DEFLT.STR"}).status, 0);
  EXPECT_EQ(KazeData({"check", "-C", "lab", "DEFLT.STR"}).status, 0);
}

// sessions.csv beside the log: analyse prints each subject's sessions and how
// they ended (a start row without an end row: interrupted); check reads it.
TEST(CommandLine, AnalyseAndCheckReadTheSessionLog) {
  testing::TempWorkspace workspace;
  workspace.WriteFile("answers.csv",
                      "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,"
                      "answer_key,is_correct,rt_ms,stored_time,onset_ns,key_ns\r\n"
                      "t1,EXP,ann,1,1,1,true,0,y,y,true,1000.000,1.00,1,2\r\n"
                      "t1,EXP,ann,2,1,5,true,80,y,y,true,1800.000,1.80,1,2\r\n"
                      "t2,EXP,bob,1,1,1,true,0,y,q,false,900.000,0.90,1,2\r\n");
  std::string sessions = SessionLogHeader();
  // Adds one row to the text and sets only the fields the report needs. The order of the calls is
  // the order of the log.
  const auto add = [&sessions](const char* started, const char* subject, bool end, SessionOutcome outcome, int trials) {
    SessionRow row;
    row.session_started = started;
    row.slide_base = "EXP";
    row.subject = subject;
    row.end = end;
    row.outcome = outcome;
    row.trials = trials;
    sessions += SessionLogRow(row);
  };
  // The rows of ann and bob are interleaved, as when two stations write to one log. Start and end
  // must be paired by session, not by being neighbours; t3 never gets an end and so counts as
  // interrupted.
  add("t1", "ann", false, {}, 0);
  add("t2", "bob", false, {}, 0);
  add("t1", "ann", true, SessionOutcome::kCompleted, 2);
  add("t3", "ann", false, {}, 0);
  add("t2", "bob", true, SessionOutcome::kQuit, 1);
  workspace.WriteFile("sessions.csv", sessions);
  const CommandRun run = KazeData({"analyse"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Sessions are grouped by subject. t3 is listed although the answer log has no row of it: the
  // list comes from the session log, not from the answers.
  const std::string expected =
      "Sessions (3 sessions: 1 completed, 1 quit, 0 escape, 1 interrupted)\n"
      "ann\n  t1  EXP  completed, 2 trials\n  t3  EXP  interrupted\n"
      "bob\n  t2  EXP  quit, 1 trials\n";
  EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
  const CommandRun check = KazeData({"check", "sessions.csv"});
  EXPECT_EQ(check.status, 0) << check.err << check.out;
  EXPECT_NE(check.out.find("sessions.csv: ok, 3 sessions: 1 completed, 1 quit, 0 escape, 1 interrupted"),
            std::string::npos)
      << check.out;
  workspace.WriteFile("sessions.csv", sessions + "t4,start,EXP\r\n");
  const CommandRun bad = KazeData({"check", "sessions.csv"});
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.out.find("sessions.csv:7: 3 fields instead of 32"), std::string::npos) << bad.out;
}

TEST(CommandLine, AnalyseWritesTableCsvAndPlotButNeverOverTheLog) {
  testing::TempWorkspace workspace;
  // Two angles per subject fix a line exactly: ANNA goes from 1000 to 1800 ms over 80 degrees, 800
  // / 80 = 10 ms per degree from a base of 1000.
  const std::string log =
      "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,answer_key,"
      "is_correct,rt_ms,stored_time,onset_ns,key_ns\r\n"
      "t,EXP,ANNA,1,1,1,true,0,y,y,true,1000.000,1.00,1,2\r\n"
      "t,EXP,ANNA,2,1,5,true,80,y,y,true,1800.000,1.80,1,2\r\n"
      "t,EXP,BEN,1,1,1,true,0,y,y,true,900.000,0.90,1,2\r\n"
      "t,EXP,BEN,2,1,5,true,80,y,y,true,1300.000,1.30,1,2\r\n";
  workspace.WriteFile("answers.csv", log);
  const CommandRun run = KazeData({"analyse", "--out", "figures.csv", "--plot", "rt.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Subject ANNA"), std::string::npos);
  EXPECT_NE(run.out.find("rt = 1000.0 ms + 10.000 ms/deg"), std::string::npos) << run.out;
  const auto csv = files::ReadWhole("figures.csv");
  ASSERT_TRUE(csv.has_value());
  EXPECT_EQ(std::string(csv->begin(), csv->begin() + 7), "series,");
  const auto png = files::ReadWhole("rt.png");
  ASSERT_TRUE(png.has_value());
  // Must hold before the bytes are read below. A PNG file starts with the byte 0x89, so the
  // letters stand at positions 1 to 3.
  ASSERT_GT(png->size(), 1000u);
  EXPECT_EQ(std::string(png->begin() + 1, png->begin() + 4), "PNG");

  // The name differs from the log's in case alone and is refused all the same: where file names
  // ignore case, it would be the log itself.
  const CommandRun refused = KazeData({"analyse", "--out", "ANSWERS.CSV"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("never written over"), std::string::npos);
  const auto after = files::ReadWhole("answers.csv");
  // The whole text is compared, since the log is the only record of the measurements and a refused
  // command must not change a byte of it.
  EXPECT_EQ(std::string(after->begin(), after->end()), log);
  EXPECT_EQ(KazeData({"analyse", "missing.csv"}).status, 1);
  workspace.WriteFile("bad.csv", "subject\r\nANNA\r\n");
  const CommandRun bad = KazeData({"analyse", "bad.csv"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad.csv:1: not the answer log's header row"), std::string::npos) << bad.err;
}

// A session through the program in which the subject pressed F1 during the
// first slide: the log marks that trial, and the analysis leaves it out.
TEST(CommandLine, AnalyseLeavesOutTheTrialDuringWhichTheHelpWasShown) {
  testing::TempWorkspace workspace;
  workspace.CopyDefaultBase();
  std::filesystem::create_directory("images");
  for (int n = 1; n <= 5; ++n) workspace.WriteFile("images/IMA." + std::to_string(n), std::string(43666, '\0'));
  // Images 1 and 5 are four steps of 20 degrees apart. With both slides at 80 degrees, a trial
  // wrongly kept would raise the count in the same line of the table.
  workspace.WriteFile("EXP.SLD", "first\r\n \" 1 5 y\r\nsecond\r\n \" 1 5 y\r\n");  // both at 80 degrees
  // The waits set the times: one second before F1 and one after make 2000 ms for the first slide,
  // 1.5 seconds make 1500 ms for the second.
  const auto session = testing::RunHeadless(workspace.Path(),
                                            "x2"
                                            "6exp<Enter>"
                                            "0"
                                            "3ann<Enter><wait 1><F1><wait 1>y<wait 1.5>y"
                                            "XKELP<Enter>nnn"
                                            "0y<Space>");  // leave unsaved
  ASSERT_EQ(session.exit_code, 0) << session.err;
  const std::string log = testing::RunLogText(workspace.Path());
  // The time the help was on show is not taken out of the reaction time. The row keeps the full
  // 2000 ms, and the mark in its help field is what the analysis goes by.
  EXPECT_NE(log.find(",y,y,true,2000.000,2.00,"), std::string::npos) << log;
  EXPECT_NE(log.find(",standard,true,,,same,y\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(",y,y,true,1500.000,1.50,"), std::string::npos) << log;
  EXPECT_NE(log.find(",standard,false,,,same,y\r\n"), std::string::npos) << log;

  const CommandRun run = KazeData({"analyse"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Rows with help shown left out: 1\n"), std::string::npos) << run.out;
  // angle, trials, correct, accuracy, mean and median: the second slide alone.
  EXPECT_NE(run.out.find("     80       1        1     1.000    1500.0     1500.0\n"), std::string::npos) << run.out;
}

// A log begun before the phase, trial, order_seed and key_map columns and
// appended to since: the old header, old 15-field rows, then whole new rows
// (one of them practice), and the piece of a row a kill cut short.
TEST(CommandLine, AnalyseReadsALogUpgradedHalfway) {
  testing::TempWorkspace workspace;
  // The header names 15 fields, yet BEN's rows have 19, so the length of each row and not the
  // header decides how it is read. The last row has neither all its fields nor a line end.
  workspace.WriteFile("answers.csv",
                      "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,"
                      "answer_key,is_correct,rt_ms,stored_time,onset_ns,key_ns\r\n"
                      "t,EXP,ANNA,1,1,1,true,0,y,y,true,1000.000,1.00,1,2\r\n"
                      "t,EXP,ANNA,2,1,5,true,80,y,y,true,1800.000,1.80,1,2\r\n"
                      "t,EXP,BEN,1,1,1,true,0,y,y,true,5000.000,5.00,1,2,practice,1,42,swapped\r\n"
                      "t,EXP,BEN,2,1,1,true,0,y,y,true,900.000,0.90,1,2,measured,2,42,swapped\r\n"
                      "t,EXP,BEN,3,1,5,true,80,y,y,true,1300.000,1.30,1,2,measured,3,42,swapped\r\n"
                      "t,EXP,BEN,4,1,5,true,80,y");
  const CommandRun run = KazeData({"analyse"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Practice rows are counted and reported rather than dropped in silence. With the 5000 ms kept,
  // BEN's mean at 0 degrees would be 2950 and his line would fall instead of rise.
  EXPECT_NE(run.out.find("Practice rows left out: 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Subject ANNA\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("rt = 1000.0 ms + 10.000 ms/deg"), std::string::npos) << run.out;
  // BEN's 5000 ms practice answer at 0 degrees is not in his line.
  EXPECT_NE(run.out.find("rt = 900.0 ms + 5.000 ms/deg"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("answers.csv:7: an unfinished last row (a write cut short) is left out"), std::string::npos)
      << run.err;
  // Rows without a kind: the older form's, described by the image numbers 1 and 5, and said so.
  EXPECT_NE(run.err.find("kaze-data analyse: 4 rows without a kind (older logs), of 2 images: described by the "
                         "image-number rule\n"),
            std::string::npos)
      << run.err;

  // This row has 16 fields, a length no form of the log has, but it does end in a line break. It
  // is therefore not taken for a write cut short, and the whole log is refused.
  workspace.WriteFile("answers.csv",
                      "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,"
                      "answer_key,is_correct,rt_ms,stored_time,onset_ns,key_ns\r\n"
                      "t,EXP,ANNA,1,1,1,true,0,y,y,true,1000.000,1.00,1,2,measured\r\n");
  const CommandRun short_row = KazeData({"analyse"});
  EXPECT_EQ(short_row.status, 1);
  EXPECT_NE(short_row.err.find("answers.csv:2: 16 fields instead of 15, 19, 20, 23 or 24"), std::string::npos)
      << short_row.err;
}

// A log after an editor (LF) or a spreadsheet (CR) analyses as it was written;
// one without a row is a failure, never "0 trials".
TEST(CommandLine, AnalyseReadsEveryLineEndAndRefusesALogWithoutRows) {
  testing::TempWorkspace workspace;
  // Kept without a line end, so that the loop can join the header and the rows with each of the
  // three endings.
  const std::string header =
      "session_started,slide_base,subject,slide,image1,image2,same_object,angle_deg,correct_key,"
      "answer_key,is_correct,rt_ms,stored_time,onset_ns,key_ns";
  const std::string rows[] = {"t,EXP,ANNA,1,1,1,true,0,y,y,true,1000.000,1.00,1,2",
                              "t,EXP,ANNA,2,1,5,true,80,y,y,true,1800.000,1.80,1,2"};
  // The same figures must come out each time. A reader that knew only LF would take the file with
  // CR for one long header and find no rows.
  for (const char* end : {"\n", "\r", "\r\n"}) {
    workspace.WriteFile("answers.csv", header + end + rows[0] + end + rows[1] + end);
    const CommandRun run = KazeData({"analyse"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("rt = 1000.0 ms + 10.000 ms/deg"), std::string::npos) << run.out;
  }
  // A header alone, a header followed by an empty line, and a file with no bytes: an empty line is
  // no row, and all three get the same message and status 1.
  for (const std::string& text : {header + "\r\n", header + "\n\n", std::string()}) {
    workspace.WriteFile("answers.csv", text);
    const CommandRun run = KazeData({"analyse"});
    EXPECT_EQ(run.status, 1) << text;
    EXPECT_NE(run.err.find("answers.csv: no answer rows"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace kaze::labdata
