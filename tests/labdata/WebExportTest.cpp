// kaze-data export-web without a browser: the orders are the slide show's own
// draws for their seeds, the study's JSON is safe inside the page, and the
// folder holds what the page loads (the browser test in tests/web runs it).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "labdata/LabDataRun.h"
#include "labdata/WebExport.h"
#include "platform/AtomicWrite.h"
#include "platform/Framebuffer.h"
#include "platform/Graphics.h"
#include "protocol/SessionPlan.h"
#include "support/SlideFixtures.h"
#include "support/TempWorkspace.h"

namespace kaze::labdata {
namespace {

namespace fs = std::filesystem;
using testing::AddSlide;
using testing::FileText;
using testing::KazeData;
using testing::TempWorkspace;

void AddSlides(SlideBase& base, int count) {
  for (int i = 0; i < count; ++i) AddSlide(base, 1 + i % 10, 11 + i % 10, i % 3 ? 'n' : 'y', {});
}

TEST(WebExport, TheOrdersAreTheSlideShowsDrawsForTheirSeeds) {
  SlideBase base;
  AddSlides(base, 12);
  base.Options.order = SlideOrder::kShuffled;
  base.Options.practice = 3;
  RandomSource random(2024);
  const auto seeds = DrawOrderSeeds(200, random);
  ASSERT_EQ(seeds.size(), 200u);
  EXPECT_EQ(std::set<std::int64_t>(seeds.begin(), seeds.end()).size(), seeds.size());
  for (const std::int64_t seed : seeds) {
    EXPECT_GE(seed, 0);
    EXPECT_LT(seed, std::int64_t{1} << 53);  // a browser's number holds it exactly
  }
  const auto orders = StudyOrders(base, seeds);
  ASSERT_EQ(orders.size(), seeds.size());
  std::set<std::vector<std::size_t>> different;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    ASSERT_EQ(orders[i].seed, seeds[i]);
    // The session the workstation starts at the monotonic time `seed` draws the same order.
    RandomSource session_random(7);
    const SessionPlan plan = PlanSession(base, session_random, MonoTime(seeds[i]), "ann");
    ASSERT_EQ(plan.seed, seeds[i]);
    EXPECT_EQ(orders[i].order, plan.order) << "seed " << seeds[i];
    EXPECT_EQ(orders[i].order[0], 0u);  // the practice slides first, in file order
    EXPECT_EQ(orders[i].order[2], 2u);
    different.insert(orders[i].order);
  }
  EXPECT_GT(different.size(), 190u);  // 9! orders of the measured slides: nearly every seed its own

  // A run limit on the answers: still the session's orders, and every one meets it.
  base.Options.max_run = 2;
  for (const StudyOrder& order : StudyOrders(base, seeds)) {
    RandomSource session_random(7);
    EXPECT_EQ(order.order, PlanSession(base, session_random, MonoTime(*order.seed), "bob").order);
    int run = 0;
    char last = 0;
    for (std::size_t i = 3; i < order.order.size(); ++i) {
      const char answer = base.Slides[order.order[i]]->Correct;
      run = answer == last ? run + 1 : 1;
      last = answer;
      ASSERT_LE(run, 2) << "seed " << *order.seed;
    }
  }
  base.Options.max_run.reset();

  base.Options.order = SlideOrder::kFile;
  const auto file_order = StudyOrders(base, seeds);
  ASSERT_EQ(file_order.size(), 1u);
  EXPECT_FALSE(file_order[0].seed);
  EXPECT_EQ(file_order[0].order, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(WebExport, TheStudyJsonIsSafeInsideThePageAndWritesTheLogsValues) {
  SlideBase base;
  base.Name = "ROT";
  AddSlide(base, 3, 5, 'y', {}, "Same?</script><b>\"1\\2\"\rnext line");
  AddSlide(base, 3, 15, 'n', {});
  base.Options.answer_keys = AnswerKeys::kAlternate;
  base.Options.practice = 1;
  base.Options.feedback = true;
  base.Options.iti_ms = 250;
  base.Options.fixation = true;
  base.Options.break_every = 20;
  base.Options.instructions = "INSTR.TXT";
  base.Options.instructions_text = "Look closely.\nThen answer.\n";
  TrialDescriber by_numbers;
  const std::string json = StudyJson(base, by_numbers, StudyOrders(base, {}), 2, std::string("https://lab.example/collect"));
  EXPECT_EQ(json.find('<'), std::string::npos) << json;
  EXPECT_NE(json.find(R"("text":"Same?\u003c/script\u003e\u003cb\u003e\"1\\2\"\nnext line")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("options":{"order":"file","practice":1,"feedback":true,"answer_keys":"alternate",)"
                      R"("max_run":null,"iti_ms":250,"fixation":true,"break_every":20,)"
                      R"("instructions_text":"Look closely.\nThen answer.\n"})"),
            std::string::npos) << json;
  EXPECT_NE(json.find(R"("session_columns":["session_started","event",)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("image1_file":"images/IMA003.png","image2_file":"images/IMA005.png")"), std::string::npos);
  EXPECT_NE(json.find(R"("correct_key":"y","same_object":"true","angle_deg":"40")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("correct_key":"n","same_object":"false","angle_deg":"")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("angle_deg":"40","object1":"","object2":"","kind":"same")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("angle_deg":"","object1":"","object2":"","kind":"different")"), std::string::npos) << json;
  // Described from the manifest: image 15 shows the mirror of image 3's object, 60 degrees on.
  ImageManifest manifest;
  manifest.rows[3] = ImageManifestRow{3, "ob101", {-30, 35, 0}, 20, 0, "image maker", 0};
  manifest.rows[5] = ImageManifestRow{5, "ob101", {-30, 75, 0}, 20, 0, "image maker", 0};
  manifest.rows[15] = ImageManifestRow{15, "ob105", {-30, 95, 0}, 20, 0, "image maker", 0};
  TrialDescriber described(std::move(manifest), *ParseMirrorPairs("ob101 ob105\n"));
  const std::string mirrored = StudyJson(base, described, StudyOrders(base, {}), 2, std::nullopt);
  EXPECT_NE(mirrored.find(R"("same_object":"false","angle_deg":"60","object1":"ob101","object2":"ob105","kind":"mirror")"),
            std::string::npos)
      << mirrored;
  EXPECT_NE(json.find(R"("orders":[{"seed":null,"order":[0,1]}])"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("post_url":"https://lab.example/collect")"), std::string::npos);
  EXPECT_NE(json.find(R"("order_seed","key_map","help_shown","object1","object2","kind"])"), std::string::npos);  // every log column, in order
  EXPECT_NE(json.find(R"("scale":2)"), std::string::npos);
}

// Each byte of a slide base's text as the character of that code (a CR as a line break), in UTF-8.
std::string AsShown(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '\r') text += '\n';
    else if (code < 0x80) text += c;
    else text += {static_cast<char>(0xc0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3f))};
  }
  return text;
}

// What the page's JSON.parse gets back: every text as the slide base has it,
// whatever bytes it holds, and never a "</" or "<!--" that would end or bend
// the script element; the practice count as a session keeps it.
TEST(WebExport, ThePageReadsBackEveryTextAndThePracticeASessionHas) {
  SlideBase base;
  base.Name = "R<!--";
  std::vector<std::string> texts;
  std::string every_byte;
  for (int code = 1; code < 256; ++code) every_byte += static_cast<char>(code);
  texts.push_back(every_byte.substr(0, 255));
  texts.push_back(every_byte.substr(128));
  texts.push_back("</script><!-- --> & \"quoted\" \\ \ttab\r\nline");
  texts.push_back("");
  for (std::size_t i = 0; i < texts.size(); ++i) AddSlide(base, 3, 5 + static_cast<int>(i), 'y', {}, texts[i]);
  base.Options.practice = 7;  // slides deleted after the options were read
  base.Options.instructions_text = "Look <b>closely</b>.\n";
  TrialDescriber by_numbers;
  const std::string json = StudyJson(base, by_numbers, StudyOrders(base, {}), 1, std::string("https://lab.example/?a=1&b=<2>"));
  EXPECT_EQ(json.find("</"), std::string::npos);
  EXPECT_EQ(json.find("<!--"), std::string::npos);
  for (const char c : json) ASSERT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << static_cast<int>(c) << " in " << json;

  const auto study = nlohmann::json::parse(json);
  ASSERT_EQ(study["slides"].size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(study["slides"][i]["text"], AsShown(texts[i])) << i;
  EXPECT_EQ(study["slide_base"], "R<!--");
  EXPECT_EQ(study["post_url"], "https://lab.example/?a=1&b=<2>");
  EXPECT_EQ(study["options"]["instructions_text"], "Look <b>closely</b>.\n");
  EXPECT_EQ(study["options"]["practice"], 7) << "the options as the file gives them";
  EXPECT_EQ(study["practice"], base.PracticeCount());
  EXPECT_EQ(study["practice"], texts.size() - 1) << "one slide stays measured";
}

PictureBlock Block(int seed) {
  Framebuffer frame;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) frame.Set(x, y, static_cast<std::uint8_t>((x + y * seed) % 16));
  Graphics graphics(frame);
  graphics.SetViewPort(0, 0, kScreenWidth - 1, kScreenHeight - 1, false);
  return graphics.GetImage(10, 10, 304, 304);
}

// KAZE_WEB_DIR for the length of a test.
class WebDirSetting {
 public:
  explicit WebDirSetting(const fs::path& dir) { setenv("KAZE_WEB_DIR", dir.c_str(), 1); }
  ~WebDirSetting() { unsetenv("KAZE_WEB_DIR"); }
};

// web/ with stand-ins for the packages npm ci installs, and the page's own files.
fs::path FakeWebDir(const fs::path& at) {
  for (const char* file : {"node_modules/jspsych/dist/index.browser.min.js", "node_modules/jspsych/css/jspsych.css",
                           "node_modules/@jspsych/plugin-html-keyboard-response/dist/index.browser.min.js",
                           "node_modules/@jspsych/plugin-survey-text/dist/index.browser.min.js"}) {
    fs::create_directories((at / file).parent_path());
    EXPECT_TRUE(files::WriteAtomically((at / file).string(), std::string("// ") + file + "\n"));
  }
  fs::create_directories(at / "study");
  for (const auto& entry : fs::directory_iterator(fs::path(KAZE_SOURCE_DIR) / "web" / "study"))
    fs::copy_file(entry.path(), at / "study" / entry.path().filename());
  return at;
}

TEST(WebExport, TheFolderHoldsThePageTheEngineAndThePicturesOrTheReasonWhyNot) {
  TempWorkspace workspace;
  const fs::path web = FakeWebDir(workspace.Path() / "webpkg");
  ASSERT_TRUE(fs::create_directory("images"));
  for (int n = 1; n <= 2; ++n) {
    const PictureBlock block = Block(n);
    ASSERT_TRUE(files::WriteAtomically("images/IMA." + std::to_string(n), block.data(), block.size()));
  }
  {
    SlideBase base;
    AddSlide(base, 1, 2, 'y', {});
    AddSlide(base, 2, 1, 'n', {});
    AddSlide(base, 2, 2, 'y', {});
    ASSERT_TRUE(base.Save("EXP"));
  }
  workspace.WriteFile("EXP.EXP", "order = shuffled\npractice = 1\n");
  {
    const WebDirSetting setting(web);
    const auto run = KazeData({"export-web", "--order-seeds", "7", "study"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("3 slides, 2 images, 7 orders"), std::string::npos) << run.out;
    EXPECT_EQ(FileText("study/jspsych/jspsych.js"), "// node_modules/jspsych/dist/index.browser.min.js\n");
    EXPECT_EQ(FileText("study/kaze/study.js"), FileText(web / "study" / "study.js"));
    EXPECT_EQ(FileText("study/images/IMA002.png").substr(1, 3), "PNG");
    const std::string page = FileText("study/index.html");
    EXPECT_EQ(page.find("<!-- study -->"), std::string::npos);
    EXPECT_NE(page.find(R"(<script id="kaze-study" type="application/json">{"slide_base":"EXP")"), std::string::npos);
    EXPECT_NE(page.find(R"("options":{"order":"shuffled","practice":1)"), std::string::npos);
    // Every script and style sheet the page loads is in the folder.
    std::size_t loads = 0;
    for (const std::string attribute : {"src=\"", "href=\""}) {
      for (auto at = page.find(attribute); at != std::string::npos; at = page.find(attribute, at + 1)) {
        const std::size_t from = at + attribute.size();
        const std::string file = page.substr(from, page.find('"', from) - from);
        EXPECT_TRUE(fs::is_regular_file(fs::path("study") / file)) << file << " is not in the study's folder";
        ++loads;
      }
    }
    EXPECT_EQ(loads, 8u);  // four engine files, the page's three scripts and its style sheet

    // A slide whose picture cannot be exported, an options file that is refused.
    fs::remove("images/IMA.2");
    const auto missing = KazeData({"export-web", "--base", "EXP", "study"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("slide 1 shows image 2, which could not be exported"), std::string::npos) << missing.err;
    workspace.WriteFile("EXP.EXP", "order = sometimes\n");
    const auto refused = KazeData({"export-web", "study"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("EXP.EXP"), std::string::npos) << refused.err;
  }
  const WebDirSetting nothing_installed(workspace.Path() / "nowhere");
  const auto run = KazeData({"export-web", "elsewhere"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("the browser packages are not installed"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("npm ci"), std::string::npos);
  EXPECT_FALSE(fs::exists("elsewhere"));
}

}  // namespace
}  // namespace kaze::labdata
