// Trials described from the images' manifest rows: the kind by the objects'
// names and the declared pairs, the angle of the turn between the views in
// the renderer's order, and the image-number rule for images without a row.
#include "protocol/TrialKinds.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempWorkspace.h"

namespace kaze {
namespace {

using testing::TempWorkspace;

ImageManifestRow Image(std::int16_t image, std::string object, Angles angles) {
  ImageManifestRow row;
  row.image = image;
  row.object = std::move(object);
  row.angles = angles;
  return row;
}

MirrorPairs Pairs(std::string_view text) {
  auto pairs = ParseMirrorPairs(text);
  EXPECT_TRUE(pairs) << pairs.error().Message();
  return pairs ? std::move(*pairs) : MirrorPairs{};
}

// Expected angles computed by hand (or from the matrices of the renderer's
// turns, X then Y then Z, written out independently of the program).
TEST(TrialKindsTest, TheAngleIsThatOfTheTurnBetweenTheTwoViews) {
  struct Case {
    Angles first, second;
    int degrees;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 0},
      {{0, 40, 0}, {0, 100, 0}, 60},
      {{0, 100, 0}, {0, 40, 0}, 60},
      {{0, 350, 0}, {0, 10, 0}, 20},  // across 0: folded
      {{0, -5, 0}, {0, 175, 0}, 180},
      {{0, 0, 0}, {0, 200, 0}, 160},  // past 180: folded
      {{0, 0, 0}, {0, 0, 270}, 90},   // in the picture plane
      {{10, 0, 0}, {-40, 0, 0}, 50},
      {{-30, -5, 0}, {-30, 95, 0}, 100},  // a tilt shared by both views changes nothing
      {{90, 90, 0}, {0, 0, 0}, 120},      // two quarter turns about crossed axes
      {{0, 0, 0}, {180, 180, 0}, 180},    // a half turn about X then Y: a half turn about Z
      // cos angle = (cos a + cos a cos b + cos b - 1) / 2 for X by a against Z by b: 42.18
      {{30, 0, 0}, {0, 0, 30}, 42},
      // X 90 then Y 90 is the view of Y 90 then Z 90: the order matters (Z, Y, X would give 180)
      {{90, 90, 0}, {0, 90, 90}, 0},
      {{30, 60, 0}, {0, 60, 30}, 15},  // 15.36 (57.91 in the other order)
      {{45, 45, 45}, {0, 0, 0}, 86},   // 85.80
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ViewAngleBetween(c.first, c.second), c.degrees)
        << c.first.X << "," << c.first.Y << "," << c.first.Z << " against " << c.second.X << "," << c.second.Y << ","
        << c.second.Z;
    EXPECT_EQ(ViewAngleBetween(c.second, c.first), c.degrees) << "the angle does not depend on which view is first";
  }
}

TEST(TrialKindsTest, TheKindComesFromTheObjectsNamesAndTheDeclaredPairs) {
  const MirrorPairs pairs = Pairs("ob101 ob105\n");
  struct Case {
    std::string object1, object2;
    TrialKind kind;
    std::optional<int> angle;
  };
  const Case cases[] = {
      {"ob101", "ob101", TrialKind::kSame, 60},
      {"ob101", "ob105", TrialKind::kMirror, 60},
      {"ob105", "ob101", TrialKind::kMirror, 60},
      {"ob101", "ob106", TrialKind::kDifferent, std::nullopt},  // not declared: different, never mirror
      {"pyr", "cube", TrialKind::kDifferent, std::nullopt},
      {"", "", TrialKind::kDifferent, std::nullopt},  // images of no object show nothing the same
  };
  for (const Case& c : cases) {
    const TrialDescription trial =
        DescribeTrial(Image(1, c.object1, {-30, 35, 0}), Image(2, c.object2, {-30, 95, 0}), pairs);
    EXPECT_EQ(trial.kind, c.kind) << c.object1 << " " << c.object2;
    EXPECT_EQ(trial.angle_deg, c.angle) << c.object1 << " " << c.object2;
    EXPECT_EQ(trial.object1, c.object1);
    EXPECT_EQ(trial.object2, c.object2);
    EXPECT_FALSE(trial.by_image_numbers);
  }
  EXPECT_EQ(DescribeTrial(Image(1, "ob101", {0, 0, 0}), Image(2, "ob105", {0, 0, 0}), MirrorPairs{}).kind,
            TrialKind::kDifferent)
      << "without a declaration";
}

TEST(TrialKindsTest, TheImageNumberRuleDescribesTheExperimentSet) {
  struct Case {
    int image1, image2;
    TrialKind kind;
    std::optional<int> angle;
  };
  const Case cases[] = {
      {1, 5, TrialKind::kSame, 80},
      {12, 12, TrialKind::kSame, 0},
      {1, 50, TrialKind::kMirror, 180},
      {55, 17, TrialKind::kMirror, 40},
      {40, 71, TrialKind::kMirror, 180},
      {1, 11, TrialKind::kDifferent, std::nullopt},
      {41, 81, TrialKind::kDifferent, std::nullopt},  // 81 is outside the eight objects
      {0, 41, TrialKind::kDifferent, std::nullopt},
  };
  for (const Case& c : cases) {
    const TrialDescription trial = DescribeTrialByImageNumbers(c.image1, c.image2);
    EXPECT_EQ(trial.kind, c.kind) << c.image1 << " " << c.image2;
    EXPECT_EQ(trial.angle_deg, c.angle) << c.image1 << " " << c.image2;
    EXPECT_TRUE(trial.by_image_numbers);
    EXPECT_TRUE(trial.object1.empty());
  }
}

// A pyramid (image 1) against a cube figure's view (image 5): the image-number
// rule calls it same at 80 degrees, the manifest a different pair.
TEST(TrialKindsTest, ImagesWithARowAreDescribedByTheManifestTheOthersByNumberAndCounted) {
  ImageManifest manifest;
  manifest.rows.emplace(1, Image(1, "pyr", {0, 0, 0}));
  manifest.rows.emplace(5, Image(5, "ob101", {-30, 75, 0}));
  manifest.rows.emplace(50, Image(50, "ob105", {-30, 175, 0}));
  TrialDescriber describer(std::move(manifest), Pairs("ob101 ob105\n"));
  EXPECT_EQ(describer.Describe(1, 5).kind, TrialKind::kDifferent);
  const TrialDescription mirror = describer.Describe(5, 50);
  EXPECT_EQ(mirror.kind, TrialKind::kMirror);
  EXPECT_EQ(mirror.angle_deg, 100);
  EXPECT_EQ(describer.FallbackNote(), std::nullopt);

  const TrialDescription old = describer.Describe(5, 9);  // 9 has no row: the pair goes by number
  EXPECT_TRUE(old.by_image_numbers);
  EXPECT_EQ(old.kind, TrialKind::kSame);
  EXPECT_EQ(old.angle_deg, 80);
  (void)describer.Describe(9, 73);
  (void)describer.Describe(9, 73);
  EXPECT_EQ(describer.ImagesWithoutRow(), (std::set<int>{9, 73}));
  EXPECT_EQ(describer.FallbackNote(),
            "2 images have no row in images/images.csv (made by an older version or copied in): their slides are "
            "described by the image-number rule");
  EXPECT_EQ(ImagesWithoutRowNote(1),
            "1 image has no row in images/images.csv (made by an older version or copied in): its slides are "
            "described by the image-number rule");
}

TEST(TrialKindsTest, KindWordsReadBack) {
  for (const TrialKind kind : {TrialKind::kSame, TrialKind::kMirror, TrialKind::kDifferent})
    EXPECT_EQ(TrialKindNamed(TrialKindName(kind)), kind);
  EXPECT_EQ(TrialKindName(TrialKind::kMirror), "mirror");
  EXPECT_EQ(TrialKindNamed("Same"), std::nullopt);
}

TEST(TrialKindsTest, TheFolderDescriberReadsTheManifestAndEveryMirrorFile) {
  const TempWorkspace workspace;
  workspace.WriteFile("MROT.MIR", "ob101 ob105\n");
  std::filesystem::create_directory("images");
  workspace.WriteFile("images/images.csv",
                      "image,object,x_deg,y_deg,z_deg,zoom,perspective,source\r\n"
                      "1,ob101,-30,-5,0,20,0,MROT.IDF line 5\r\n41,ob105,-30,55,0,20,0,MROT.IDF line 45\r\n");
  auto describer = LoadTrialDescriber();
  ASSERT_TRUE(describer) << describer.error().Message();
  const TrialDescription trial = describer->Describe(1, 41);
  EXPECT_EQ(trial, (TrialDescription{"ob101", "ob105", TrialKind::kMirror, 60, false}));

  workspace.WriteFile("BAD.MIR", "ob101\n");
  const auto refused = LoadTrialDescriber();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().line, 1u);
}

}  // namespace
}  // namespace kaze
