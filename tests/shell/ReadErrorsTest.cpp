// The readers of the lab's hand-made files (.SLD, .STR, .EXP) name a fault
// in one shape, "FILE:LINE: reason", whether the text came from a file
// the workstation loaded or from one a caller read itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "objects/ObjectBase.h"
#include "objects/ObjectFile.h"
#include "slides/ExperimentOptions.h"
#include "slides/SlideBase.h"
#include "slides/SlideFile.h"
#include "support/TempWorkspace.h"

namespace kaze {
namespace {

struct ReaderCase {
  const char* file;
  const char* text;
  std::size_t line;
  std::function<Expected<void, Error>(std::string_view text, std::string_view file)> parse;
  std::function<Expected<void, Error>()> load;  // the same file loaded by the workstation
};

template <class T>
Expected<void, Error> Dropped(const Expected<T, Error>& result) {
  if (!result) return Unexpected(result.error());
  return {};
}

TEST(ReadErrors, EveryReaderNamesTheFileAndTheLineInOneShape) {
  const ReaderCase cases[] = {
      {"BAD.SLD", "note\r\nWhich one?\" 1 two y\r\n", 2,
       [](std::string_view text, std::string_view file) { return Dropped(ParseSlideFile(text, file)); },
       [] {
         SlideBase slides;
         return Dropped(slides.Load("bad"));
       }},
      {"BAD.STR", "CUBE\r\n 1.00 x 3.00\r\n 1\r\n\r\n", 2,
       [](std::string_view text, std::string_view file) { return Dropped(ParseObjectFile(text, file)); },
       [] {
         ObjectBase base;
         return LoadObjectBase(base, "bad");
       }},
      {"BAD.EXP", "order = file\r\norder = sideways\r\n", 2,
       [](std::string_view text, std::string_view file) { return Dropped(ParseExperimentOptions(text, 3, file)); },
       [] { return Dropped(ReadExperimentOptions("bad", "yny")); }},
  };
  for (const ReaderCase& c : cases) {
    const testing::TempWorkspace workspace;
    workspace.WriteFile(c.file, c.text);
    const auto parsed = c.parse(c.text, c.file);
    ASSERT_FALSE(parsed) << c.file;
    EXPECT_EQ(parsed.error().file, c.file);
    EXPECT_EQ(parsed.error().line, c.line) << c.file << ": " << parsed.error().Message();
    const std::string where = std::string(c.file) + ":" + std::to_string(c.line) + ": ";
    EXPECT_TRUE(parsed.error().Message().starts_with(where)) << parsed.error().Message();
    const auto loaded = c.load();
    ASSERT_FALSE(loaded) << c.file;
    EXPECT_EQ(loaded.error().Message(), parsed.error().Message()) << "loaded and parsed alike";
  }
}

}  // namespace
}  // namespace kaze
