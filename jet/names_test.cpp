#include "jet/names.h"

#include <gtest/gtest.h>

#include <string>

#include "common/unicode.h"

namespace herbal::jet {
namespace {

TEST(SameName, ComparesAfterUnicodeCaseFolding) {
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"Type", "TYPE", true},        {"ΣΟΦΙΑ", "σοφια", true},
      {"ＡＢ", "ａｂ", true},  // full-width letters
      {"药物名称", "药物名", false}, {"A", "A ", false},
      {"a\xFF", "a\xFF", true},  // not UTF-8: only the same bytes
      {"a\xFF", "A\xFF", false},     {"Kelvin", "\u212Aelvin", true},  // the Kelvin sign folds to k
      {"ss", "\u017F\u017F", true},                                    // long s folds to s
      {"[a]", "[A]", true},          {"a_1", "A_2", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.same, SameName(c.a, c.b)) << c.a << " / " << c.b;
    std::optional<std::u16string> a = Utf8ToUtf16(c.a), b = Utf8ToUtf16(c.b);
    if (a && b) {
      EXPECT_EQ(c.same, SameName(*a, *b)) << c.a << " / " << c.b;
    }
  }
}

// Names longer than the stack buffer take the slower path, with the same
// answers.
TEST(SameName, LongNames) {
  const std::string han = "名称";
  std::string a, b;
  for (int i = 0; i < 200; ++i) {
    a += "Ab" + han;
    b += "aB" + han;
  }
  EXPECT_TRUE(SameName(a, b));
  EXPECT_FALSE(SameName(a, b + "c"));
  EXPECT_FALSE(SameName(a, "TYPE"));
  EXPECT_FALSE(SameName("类别", a));
}

}  // namespace
}  // namespace herbal::jet
