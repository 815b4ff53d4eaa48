// kaze-data export-web without a browser: the orders are the slide show's own
// draws for their seeds, the study's JSON is safe inside the page, and the
// folder holds what the page loads (the browser test in tests/web runs it).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "labdata/LabDataRun.h"
#include "labdata/StoredZip.h"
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

// Slide i shows pictures 1 + i % 10 and 11 + i % 10, and every third slide, from slide 0 on, is
// answered 'y'. Twelve slides give 4 'y' and 8 'n', and slide 10 shows the pictures of slide 0
// again.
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
    // Each pass starts a fresh source with 7, so the plans differ from seed to seed by the start
    // time alone. An order drawn from session_random would be the same 200 times and fail the
    // count of different orders below.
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
  // Behind the three practice slides remain slides 3 to 11, with 3 'y' and 6 'n'. The three 'y'
  // leave four gaps, room for 8 'n' in pairs, so a limit of 2 can be met.
  for (const StudyOrder& order : StudyOrders(base, seeds)) {
    RandomSource session_random(7);
    EXPECT_EQ(order.order, PlanSession(base, session_random, MonoTime(*order.seed), "bob").order);
    int run = 0;
    char last = 0;
    // Counting starts behind the practice slides. Since last begins as 0, which matches neither
    // answer, the first measured slide starts a run of 1; the answers n, n, y count 1, 2, 1.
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
  // In file order a seed changes nothing, so the 200 seeds shrink to one order that carries no
  // seed.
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
  StudyPage page;
  page.scale = 2;
  page.post_url = "https://lab.example/collect";
  TrialDescriber by_numbers;
  const std::string json = StudyJson(base, by_numbers, StudyOrders(base, {}), page);
  EXPECT_EQ(json.find('<'), std::string::npos) << json;
  EXPECT_NE(json.find(R"("text":"Same?\u003c/script\u003e\u003cb\u003e\"1\\2\"\nnext line")"), std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("options":{"order":"file","practice":1,"feedback":true,"answer_keys":"alternate",)"
                      R"("max_run":null,"iti_ms":250,"fixation":true,"break_every":20,)"
                      R"("instructions_text":"Look closely.\nThen answer.\n"})"),
            std::string::npos)
      << json;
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
  const std::string mirrored = StudyJson(base, described, StudyOrders(base, {}), StudyPage{});
  EXPECT_NE(
      mirrored.find(R"("same_object":"false","angle_deg":"60","object1":"ob101","object2":"ob105","kind":"mirror")"),
      std::string::npos)
      << mirrored;
  // The file order, the only one, once with each key map.
  EXPECT_NE(json.find(R"("orders":[{"seed":null,"order":[0,1],"key_map":"standard"},)"
                      R"({"seed":null,"order":[0,1],"key_map":"swapped"}])"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("post_url":"https://lab.example/collect")"), std::string::npos);
  EXPECT_NE(json.find(R"("order_seed","key_map","help_shown","object1","object2","kind","key_pressed"])"),
            std::string::npos);  // every log column, in order
  EXPECT_NE(json.find(R"("scale":2)"), std::string::npos);
}

// Each byte of a slide base's text as the character of that code (a CR as a line break), in UTF-8.
std::string AsShown(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '\r')
      text += '\n';
    else if (code < 0x80)
      text += c;
    else
      text += {static_cast<char>(0xc0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3f))};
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
  StudyPage page;
  page.post_url = "https://lab.example/?a=1&b=<2>";
  page.consent_text = "I agree </script> to take part. \xc3\xa9";
  TrialDescriber by_numbers;
  const std::string json = StudyJson(base, by_numbers, StudyOrders(base, {}), page);
  EXPECT_EQ(json.find("</"), std::string::npos);
  EXPECT_EQ(json.find("<!--"), std::string::npos);
  for (const char c : json) ASSERT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << static_cast<int>(c) << " in " << json;

  const auto study = nlohmann::json::parse(json);
  ASSERT_EQ(study["slides"].size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(study["slides"][i]["text"], AsShown(texts[i])) << i;
  EXPECT_EQ(study["slide_base"], "R<!--");
  EXPECT_EQ(study["post_url"], "https://lab.example/?a=1&b=<2>");
  EXPECT_EQ(study["consent_text"], *page.consent_text);
  EXPECT_EQ(study["options"]["instructions_text"], "Look <b>closely</b>.\n");
  EXPECT_EQ(study["options"]["practice"], 7) << "the options as the file gives them";
  EXPECT_EQ(study["practice"], base.PracticeCount());
  EXPECT_EQ(study["practice"], texts.size() - 1) << "one slide stays measured";
}

// The colours run from 0 to 15 and seed tilts their pattern, so that the pictures differ: the
// pixel at (10, 11) is 21 % 16 = 5 for seed 1 and 32 % 16 = 0 for seed 2.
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
  // The last argument 1 replaces a value already set. The destructor removes the variable instead
  // of putting an old value back, so two settings must not overlap; the test below ends the first
  // in an inner block.
  explicit WebDirSetting(const fs::path& dir) { setenv("KAZE_WEB_DIR", dir.c_str(), 1); }
  ~WebDirSetting() { unsetenv("KAZE_WEB_DIR"); }
};

// web/ with stand-ins for the packages npm ci installs, and the page's own files.
fs::path FakeWebDir(const fs::path& at) {
  for (const char* file : {"node_modules/jspsych/dist/index.browser.min.js", "node_modules/jspsych/css/jspsych.css",
                           "node_modules/@jspsych/plugin-html-keyboard-response/dist/index.browser.min.js",
                           "node_modules/@jspsych/plugin-survey-text/dist/index.browser.min.js",
                           "node_modules/@jspsych/plugin-fullscreen/dist/index.browser.min.js",
                           "node_modules/@jspsych/plugin-virtual-chinrest/dist/index.browser.min.js",
                           "node_modules/@jspsych-contrib/plugin-pipe/dist/index.browser.min.js"}) {
    fs::create_directories((at / file).parent_path());
    EXPECT_TRUE(files::WriteAtomically((at / file).string(), std::string("// ") + file + "\n"));
  }
  fs::create_directories(at / "study");
  for (const auto& entry : fs::directory_iterator(fs::path(KAZE_SOURCE_DIR) / "web" / "study"))
    fs::copy_file(entry.path(), at / "study" / entry.path().filename());
  return at;
}

// A base `name` of one slide showing image 1 twice, and that image.
bool SaveOneSlideBase(const std::string& name) {
  const PictureBlock block = Block(1);
  if (!fs::create_directory("images") || !files::WriteAtomically("images/IMA.1", block.data(), block.size()))
    return false;
  SlideBase base;
  AddSlide(base, 1, 1, 'y', {});
  return static_cast<bool>(base.Save(name));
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
    EXPECT_EQ(loads, 14u);  // seven engine files, the page's six scripts and its style sheet
    EXPECT_EQ(page.find("jatos.js"), std::string::npos) << "a static page loads no JATOS library";

    // A slide whose picture cannot be exported, an options file that is refused.
    fs::remove("images/IMA.2");
    const auto missing = KazeData({"export-web", "--force", "--base", "EXP", "study"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("slide 1 shows image 2, which could not be exported"), std::string::npos) << missing.err;
    workspace.WriteFile("EXP.EXP", "order = sometimes\n");
    const auto refused = KazeData({"export-web", "--force", "study"});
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

// The key maps of the exported orders: with alternating keys every other
// order swapped, so that each map has an equal share however many there are;
// the file order once with each; fixed keys always standard.
TEST(WebExport, TheOrdersShareTheKeyMapsEqually) {
  SlideBase base;
  AddSlides(base, 12);
  base.Options.order = SlideOrder::kShuffled;
  base.Options.answer_keys = AnswerKeys::kAlternate;
  RandomSource random(7);
  TrialDescriber by_numbers;
  for (const std::size_t count : {std::size_t{1000}, std::size_t{999}, std::size_t{2}}) {
    const auto study =
        nlohmann::json::parse(StudyJson(base, by_numbers, StudyOrders(base, DrawOrderSeeds(count, random)), {}));
    std::map<std::string, std::size_t> maps;
    for (const auto& order : study["orders"]) ++maps[order["key_map"].get<std::string>()];
    EXPECT_EQ(maps["standard"] + maps["swapped"], count);
    EXPECT_LE(maps["standard"] - maps["swapped"], 1u) << count << " orders";
    EXPECT_LE(maps["swapped"], maps["standard"]) << count << " orders";
  }
  base.Options.order = SlideOrder::kFile;
  auto study = nlohmann::json::parse(StudyJson(base, by_numbers, StudyOrders(base, {}), {}));
  ASSERT_EQ(study["orders"].size(), 2u);
  EXPECT_EQ(study["orders"][0]["order"], study["orders"][1]["order"]);
  EXPECT_NE(study["orders"][0]["key_map"], study["orders"][1]["key_map"]);
  base.Options.answer_keys = AnswerKeys::kFixed;
  base.Options.order = SlideOrder::kShuffled;
  study = nlohmann::json::parse(StudyJson(base, by_numbers, StudyOrders(base, DrawOrderSeeds(10, random)), {}));
  for (const auto& order : study["orders"]) EXPECT_EQ(order["key_map"], "standard");
}

// What the page is told of its target and screens; the consent's digest as
// SHA-256 has it for "abc".
TEST(WebExport, ThePageIsToldItsTargetAndScreens) {
  SlideBase base;
  AddSlides(base, 2);
  StudyPage page;
  page.target = WebTarget::kDataPipe;
  page.experiment_id = "AbC123dEf456";
  page.redirect_url = "https://recruit.example/done?cc=7&who={subject}";
  page.consent_text = "abc";
  page.fullscreen = true;
  page.chinrest = true;
  page.picture_deg = 6.5;
  TrialDescriber by_numbers;
  const auto study = nlohmann::json::parse(StudyJson(base, by_numbers, StudyOrders(base, {}), page));
  EXPECT_EQ(study["target"], "datapipe");
  EXPECT_EQ(study["experiment_id"], "AbC123dEf456");
  EXPECT_EQ(study["redirect_url"], "https://recruit.example/done?cc=7&who={subject}");
  EXPECT_EQ(study["consent_sha256"], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(study["fullscreen"], true);
  EXPECT_EQ(study["chinrest"], true);
  EXPECT_EQ(study["picture_deg"], 6.5);
  const auto plain = nlohmann::json::parse(StudyJson(base, by_numbers, StudyOrders(base, {}), {}));
  EXPECT_EQ(plain["target"], "static");
  for (const char* none :
       {"experiment_id", "redirect_url", "consent_text", "consent_sha256", "picture_deg", "post_url"})
    EXPECT_TRUE(plain[none].is_null()) << none;
  // The session record's columns name what the page measures of the screen.
  const auto columns = plain["session_columns"];
  for (const char* column : {"px_per_cm", "view_distance_cm", "picture_deg", "fullscreen_exits", "consent_sha256"})
    EXPECT_NE(std::find(columns.begin(), columns.end(), column), columns.end()) << column;
}

// The check value of CRC-32 (ZIP's, PNG's), and the empty input.
TEST(StoredZip, Crc32HasItsCheckValue) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32(std::string(1, '\0')), 0xD202EF8Du);
}

std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The entries of a ZIP archive, read through its central directory as an
// unzipper reads it: name -> bytes (each stored, its CRC and sizes checked).
std::map<std::string, std::string> Unzipped(const std::string& zip) {
  std::map<std::string, std::string> entries;
  const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  EXPECT_NE(end, std::string::npos);
  if (end == std::string::npos) return entries;
  const std::uint32_t count = Le(zip, end + 10, 2);
  std::size_t at = Le(zip, end + 16, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(Le(zip, at, 4), 0x02014b50u);
    const std::uint32_t method = Le(zip, at + 10, 2), crc = Le(zip, at + 16, 4), size = Le(zip, at + 24, 4);
    const std::uint32_t name_length = Le(zip, at + 28, 2), extra = Le(zip, at + 30, 2), comment = Le(zip, at + 32, 2);
    const std::uint32_t local = Le(zip, at + 42, 4);
    const std::string name = zip.substr(at + 46, name_length);
    EXPECT_EQ(method, 0u) << name;
    EXPECT_EQ(Le(zip, local, 4), 0x04034b50u) << name;
    EXPECT_EQ(zip.substr(local + 30, name_length), name);
    const std::string bytes = zip.substr(local + 30 + name_length + Le(zip, local + 28, 2), size);
    EXPECT_EQ(Crc32(bytes), crc) << name;
    entries[name] = bytes;
    at += 46 + name_length + extra + comment;
  }
  return entries;
}

TEST(WebExport, AJatosArchiveHoldsTheStudyDescriptionAndTheAssetsFolder) {
  TempWorkspace workspace;
  const fs::path web = FakeWebDir(workspace.Path() / "webpkg");
  ASSERT_TRUE(SaveOneSlideBase("EXP"));
  const WebDirSetting setting(web);
  const auto run = KazeData({"export-web", "--target", "jatos", "--order-seeds", "3", "my_study/"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("my_study.jzip"), std::string::npos) << run.out;
  const auto entries = Unzipped(FileText("my_study.jzip"));
  ASSERT_TRUE(entries.contains("my_study.jas"));
  const auto jas = nlohmann::json::parse(entries.at("my_study.jas"));
  EXPECT_EQ(jas["version"], "3");
  EXPECT_EQ(jas["data"]["dirName"], "my_study");
  EXPECT_EQ(jas["data"]["title"], "EXP");
  ASSERT_EQ(jas["data"]["componentList"].size(), 1u);
  const auto& component = jas["data"]["componentList"][0];
  EXPECT_EQ(component["htmlFilePath"], "index.html");
  EXPECT_EQ(component["reloadable"], true);
  std::set<std::string> uuids{jas["data"]["uuid"], component["uuid"], jas["data"]["batchList"][0]["uuid"]};
  EXPECT_EQ(uuids.size(), 3u);
  for (const std::string& uuid : uuids) {
    ASSERT_EQ(uuid.size(), 36u) << uuid;
    EXPECT_EQ(uuid[14], '4') << uuid;  // version 4, random
    EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
  }
  // Every file of the folder under its name, as the folder holds it, and nothing else but the .jas.
  std::size_t files_seen = 0;
  for (const auto& [name, bytes] : entries) {
    if (name == "my_study.jas") continue;
    ASSERT_TRUE(name.starts_with("my_study/")) << name;
    if (name.ends_with("/")) {
      EXPECT_TRUE(fs::is_directory(name)) << name;
      continue;
    }
    EXPECT_EQ(bytes, FileText(name)) << name;
    ++files_seen;
  }
  EXPECT_EQ(files_seen, 7u + 6u + 1u + 1u + 1u);  // engine, the page's scripts and style, index.html, the picture
  const std::string page = entries.at("my_study/index.html");
  EXPECT_NE(page.find("<script src=\"jatos.js\"></script>"), std::string::npos);
  EXPECT_LT(page.find("jatos.js"), page.find("kaze/study.js")) << "jatos.js before the page's own script";
  EXPECT_NE(page.find(R"("target":"jatos")"), std::string::npos);
}

// Options that cannot make a study are refused with the reason, before anything is written.
TEST(WebExport, BadOptionsAreRefusedWithTheReasonAndNothingWritten) {
  TempWorkspace workspace;
  const fs::path web = FakeWebDir(workspace.Path() / "webpkg");
  ASSERT_TRUE(SaveOneSlideBase("EXP"));
  workspace.WriteFile("BINARY.TXT", std::string("I agree\0\x01\x02", 10));
  workspace.WriteFile("LATIN1.TXT", "Einverst\xe4ndnis\n");
  workspace.WriteFile("BLANK.TXT", " \r\n\n");
  const WebDirSetting setting(web);
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const Case cases[] = {
      {{"--target", "osf"}, "unknown --target \"osf\": static, jatos or datapipe"},
      {{"--target", "datapipe"}, "--target datapipe needs --experiment-id"},
      {{"--target", "datapipe", "--experiment-id", "abc-def"}, "is not a DataPipe ID"},
      {{"--experiment-id", "ABCDEF123456"}, "--experiment-id is for --target datapipe only"},
      {{"--target", "jatos", "--post-url", "https://lab.example/c"}, "--post-url is for --target static only"},
      {{"--post-url", "ftp://lab.example/c"}, "--post-url \"ftp://lab.example/c\" is not an http or https URL"},
      {{"--post-url", "https://ann:secret@lab.example/c"}, "--post-url holds credentials"},
      {{"--post-url", "https://token@lab.example/c?x=1"}, "--post-url holds credentials"},
      {{"--redirect", "javascript:alert(1)"}, "--redirect \"javascript:alert(1)\" is not an http or https URL"},
      {{"--redirect", "https:///nohost"}, "is not an http or https URL"},
      {{"--redirect", "https://a.example/x y"}, "is not an http or https URL"},
      {{"--consent", "BINARY.TXT"}, "--consent BINARY.TXT is not text: byte 8"},
      {{"--consent", "LATIN1.TXT"}, "--consent LATIN1.TXT is not text: byte 9 "},
      {{"--consent", "BLANK.TXT"}, "--consent BLANK.TXT is empty"},
      {{"--consent", "MISSING.TXT"}, "--consent: "},
      {{"--picture-deg", "5"}, "--picture-deg needs --chinrest"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"export-web"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("study");
    const auto run = KazeData(args);
    EXPECT_EQ(run.status, 2) << args[2];
    EXPECT_TRUE(run.err.starts_with("kaze-data export-web: ")) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists("study")) << args[2] << ": something was written";
  }
  const auto odd_name = KazeData({"export-web", "--target", "jatos", "my study"});
  EXPECT_EQ(odd_name.status, 2);
  EXPECT_NE(odd_name.err.find("letters, digits, _ and - only"), std::string::npos) << odd_name.err;
  EXPECT_FALSE(fs::exists("my study"));
  // A consent text in UTF-8 with a byte order mark is text.
  workspace.WriteFile("UTF8.TXT",
                      "\xef\xbb\xbf"
                      "Einverst\xc3\xa4ndnis \xe2\x9c\x93\n");
  const auto good =
      KazeData({"export-web", "--consent", "UTF8.TXT", "--redirect", "https://r.example/{subject}", "study"});
  ASSERT_EQ(good.status, 0) << good.err;
  EXPECT_NE(FileText("study/index.html").find(R"("consent_text":"Einverst\u00e4ndnis \u2713\n")"), std::string::npos);
}

// The page names the base as the workstation's logs do, in upper case,
// whatever the case of its file or of --base, with the workstation's hash of
// its slides, so the two kinds of logs pool as one study.
TEST(WebExport, TheBaseIsNamedAndHashedAsTheWorkstationLogsIt) {
  TempWorkspace workspace;
  const fs::path web = FakeWebDir(workspace.Path() / "webpkg");
  ASSERT_TRUE(SaveOneSlideBase("rot"));
  SlideBase base;
  ASSERT_TRUE(base.Load("rot"));
  const WebDirSetting setting(web);
  const auto run = KazeData({"export-web", "--base", "rot", "study"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = FileText("study/index.html");
  EXPECT_NE(page.find(R"({"slide_base":"ROT","slide_base_sha256":")" + SlidesSha256(base.Slides) + "\""),
            std::string::npos)
      << page.substr(0, 400);
}

}  // namespace
}  // namespace kaze::labdata
