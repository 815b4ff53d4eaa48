// Every input kept for the object file fuzz target (seeds and any input that
// once failed) keeps the target's promise: it reads or fails with 106/201, what
// reads is written and read back to the very same text, and every definition
// is drawn, or named as too complex by both kinds of picture alike.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "objects/ObjectBase.h"
#include "objects/ObjectFile.h"
#include "objects/ObjectFixtures.h"
#include "objects/Render.h"
#include "platform/RuntimeError.h"
#include "support/FuzzInputs.h"
#include "support/RecordingCanvas.h"

namespace kaze {
namespace {

// The fuzz target's budget: it keeps the drawing of each input short.
constexpr std::size_t kFuzzFlatteningBudget = 2'000;

TEST(ObjectFileCorpus, EveryKeptInputReadsBackToTheSameTextAndDraws) {
  const auto inputs = testing::KeptFuzzInputs("object_file");
  std::size_t too_complex = 0;
  for (const auto& [path, bytes] : inputs) {
    const auto parsed = ParseObjectFile(bytes);
    if (!parsed) {
      EXPECT_TRUE(parsed.error().code == runtime_error_code::kInvalidNumber ||
                  parsed.error().code == runtime_error_code::kRange)
          << path;
      continue;
    }
    const std::string written = FormatObjectFile(*parsed);
    const auto again = ParseObjectFile(written);
    ASSERT_TRUE(again.has_value()) << path;
    EXPECT_EQ(FormatObjectFile(*again), written) << path;

    ObjectBase base;
    for (const auto& def : *parsed) base.Add(std::make_unique<ObjectDef>(*def));
    for (const auto& def : *parsed) {
      testing::RecordingCanvas canvas;
      double zoom = 0.0;
      const auto draw = [&] {
        return Render(canvas, base, *def, kPictureRect, {45, -45, 0}, 10.0, zoom, kFuzzFlatteningBudget).too_complex;
      };
      const bool wire = draw();
      if (zoom == 0.0) zoom = 1.0;
      EXPECT_EQ(draw(), wire) << path;
      too_complex += wire;
    }
  }
  EXPECT_GE(inputs.size(), 6u);
  EXPECT_GE(too_complex, 1u);  // the doubling base of the corpus
}

}  // namespace
}  // namespace kaze
