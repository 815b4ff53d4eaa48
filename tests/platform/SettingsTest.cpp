/*
 * Checks how settings are read from environment variables: the defaults, the values taken, and the
 * messages for values refused. ReadFrom hands ReadSettings a lookup over a map, so no test depends
 * on the real environment of the process. Two tables then set one variable at a time, which ties
 * each failure to a single value. Refusals must also explain themselves without giving away a
 * password or printing control characters raw.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "platform/Settings.h"

namespace kaze {
namespace {

// An environment holding exactly the given variables.
Expected<Settings, Error> ReadFrom(const std::map<std::string, std::string>& variables) {
  // A null pointer means the variable is not set, which differs from set but empty: without
  // KAZE_SCALE the default holds, while an empty KAZE_SCALE is refused. The pointers lead into the
  // caller's map, which is gone by the time the tests look at the result.
  return ReadSettings([&variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  });
}

TEST(Settings, DefaultsWhenNothingIsSet) {
  const auto settings = ReadFrom({});
  ASSERT_TRUE(settings.has_value()) << settings.error().Message();
  EXPECT_EQ(settings->examiner_password, "KELP");
  EXPECT_EQ(settings->examiner_key, 'X');
  EXPECT_EQ(settings->support_contact, "");
  EXPECT_FALSE(settings->fullscreen);
  // No one can set 0, as the accepted scales run from 1 to 8; it only arises when the variable is
  // absent.
  EXPECT_EQ(settings->scale, 0);
  EXPECT_FALSE(settings->headless);
  EXPECT_EQ(settings->key_script_path, "");
}

// All the variables at once, so that none disturbs another. The scale is the largest allowed, and
// the script path keeps its blank.
TEST(Settings, ValidValuesAreTaken) {
  const auto settings = ReadFrom({{"KAZE_EXAMINER_PASSWORD", "ab:9"},
                                  {"KAZE_EXAMINER_KEY", "Q"},
                                  {"KAZE_SUPPORT_CONTACT", "lab-help@example.org"},
                                  {"KAZE_FULLSCREEN", "1"},
                                  {"KAZE_SCALE", "8"},
                                  {"KAZE_VIDEO", "headless"},
                                  {"KAZE_KEYS", "scripts/run one.keys"}});
  ASSERT_TRUE(settings.has_value()) << settings.error().Message();
  EXPECT_EQ(settings->examiner_password, "ab:9");
  EXPECT_EQ(settings->examiner_key, 'Q');
  EXPECT_EQ(settings->support_contact, "lab-help@example.org");
  EXPECT_TRUE(settings->fullscreen);
  EXPECT_EQ(settings->scale, 8);
  EXPECT_TRUE(settings->headless);
  EXPECT_EQ(settings->key_script_path, "scripts/run one.keys");
}

// The views point at string literals, which outlive the table; gtest keeps the parameters until
// the tests run.
struct AcceptedCase {
  std::string_view variable, value;
};

class SettingsAccept : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(SettingsAccept, Value) {
  const auto settings = ReadFrom({{std::string(GetParam().variable), std::string(GetParam().value)}});
  // The text after << is evaluated only on failure, so error() is not asked of a good result.
  EXPECT_TRUE(settings.has_value()) << settings.error().Message();
}

// Values at the edges of what is allowed: passwords of one and of four characters, with blank and
// punctuation, and the first and last key letter. The long contact counts 26 + 1 + 25 + 8 = 60. An
// empty value is accepted for KAZE_KEYS alone; the other variables refuse it in the table below.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsAccept,
    ::testing::Values(AcceptedCase{"KAZE_EXAMINER_PASSWORD", "K"}, AcceptedCase{"KAZE_EXAMINER_PASSWORD", "a b?"},
                      AcceptedCase{"KAZE_EXAMINER_PASSWORD", "[_]`"}, AcceptedCase{"KAZE_EXAMINER_KEY", "A"},
                      AcceptedCase{"KAZE_EXAMINER_KEY", "Z"}, AcceptedCase{"KAZE_SUPPORT_CONTACT", "a@b"},
                      // 60 characters, the most allowed
                      AcceptedCase{"KAZE_SUPPORT_CONTACT",
                                   "abcdefghijklmnopqrstuvwxyz@abcdefghijklmnopqrstuvwxy.example"},
                      AcceptedCase{"KAZE_FULLSCREEN", "0"}, AcceptedCase{"KAZE_SCALE", "1"},
                      AcceptedCase{"KAZE_VIDEO", "sdl"}, AcceptedCase{"KAZE_KEYS", ""}));

struct RejectedCase {
  std::string_view variable, value;
  // False for the password rows: their message must not repeat what was set.
  bool value_may_be_shown;
};

class SettingsReject : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(SettingsReject, WithAMessageNamingTheVariable) {
  const auto& rejected = GetParam();
  const auto settings = ReadFrom({{std::string(rejected.variable), std::string(rejected.value)}});
  ASSERT_FALSE(settings.has_value());
  // The length check further down asks for more than name and value: for KAZE_SCALE and "9" the
  // message must be longer than 10 + 1 + 10 = 21 characters, so a bare "KAZE_SCALE: 9" would fail.
  const std::string& message = settings.error().Message();
  EXPECT_NE(message.find(rejected.variable), std::string::npos) << message;
  // The message says what is allowed, not only that something is wrong.
  EXPECT_GT(message.size(), rejected.variable.size() + rejected.value.size() + 10) << message;
  // An empty value is left out because find("") succeeds at position 0 in any message and would
  // look like a leak.
  if (!rejected.value_may_be_shown && !rejected.value.empty()) {
    EXPECT_EQ(message.find(rejected.value), std::string::npos) << "the password leaks: " << message;
  }
}

// Scales 0 and 9 lie just outside the range, and "2x" and " 2" show that nothing may surround the
// digit. Words are matched by case, so "Headless" is refused. The contact needs exactly one "@"
// with text on both sides, and neither blanks, control characters nor bytes beyond ASCII.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsReject,
    ::testing::Values(
        RejectedCase{"KAZE_EXAMINER_PASSWORD", "", false}, RejectedCase{"KAZE_EXAMINER_PASSWORD", "SECRET", false},
        RejectedCase{"KAZE_EXAMINER_PASSWORD", "ab\tc", false},
        // "," ends the password entry, so it could never be typed.
        RejectedCase{"KAZE_EXAMINER_PASSWORD", "a,b", false}, RejectedCase{"KAZE_EXAMINER_PASSWORD", "pw!", false},
        RejectedCase{"KAZE_EXAMINER_KEY", "", true}, RejectedCase{"KAZE_EXAMINER_KEY", "x", true},
        RejectedCase{"KAZE_EXAMINER_KEY", "XY", true}, RejectedCase{"KAZE_EXAMINER_KEY", "1", true},
        RejectedCase{"KAZE_EXAMINER_KEY", "\xC4", true}, RejectedCase{"KAZE_SUPPORT_CONTACT", "", true},
        RejectedCase{"KAZE_SUPPORT_CONTACT", "nobody", true},
        RejectedCase{"KAZE_SUPPORT_CONTACT", "@example.org", true}, RejectedCase{"KAZE_SUPPORT_CONTACT", "help@", true},
        RejectedCase{"KAZE_SUPPORT_CONTACT", "a@b@c", true},
        RejectedCase{"KAZE_SUPPORT_CONTACT", "lab help@example.org", true},
        RejectedCase{"KAZE_SUPPORT_CONTACT", "help@exa\x01mple.org", true},
        RejectedCase{"KAZE_SUPPORT_CONTACT", "h\xC3\xA9lp@example.org", true},
        RejectedCase{"KAZE_SUPPORT_CONTACT", "abcdefghijklmnopqrstuvwxyz@abcdefghijklmnopqrstuvwxyz.example",
                     true},  // 61
        RejectedCase{"KAZE_FULLSCREEN", "", true}, RejectedCase{"KAZE_FULLSCREEN", "yes", true},
        RejectedCase{"KAZE_FULLSCREEN", "2", true}, RejectedCase{"KAZE_SCALE", "", true},
        RejectedCase{"KAZE_SCALE", "0", true}, RejectedCase{"KAZE_SCALE", "9", true},
        RejectedCase{"KAZE_SCALE", "-1", true}, RejectedCase{"KAZE_SCALE", "2x", true},
        RejectedCase{"KAZE_SCALE", " 2", true}, RejectedCase{"KAZE_VIDEO", "", true},
        RejectedCase{"KAZE_VIDEO", "Headless", true}, RejectedCase{"KAZE_VIDEO", "x11", true}));

// The value is four bytes, an escape character and "[2J", too long for a key. A terminal would act
// on the raw sequence, so the message must spell the first byte as the visible characters \x1B.
TEST(Settings, AnUnprintableValueIsShownEscaped) {
  const auto settings = ReadFrom({{"KAZE_EXAMINER_KEY", "\x1B[2J"}});
  ASSERT_FALSE(settings.has_value());
  EXPECT_EQ(settings.error().Message().find('\x1B'), std::string::npos) << settings.error().Message();
  EXPECT_NE(settings.error().Message().find("\\x1B[2J"), std::string::npos) << settings.error().Message();
}

}  // namespace
}  // namespace kaze
