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
      {"a\xFF", "A\xFF", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.same, SameName(c.a, c.b)) << c.a << " / " << c.b;
    std::optional<std::u16string> a = Utf8ToUtf16(c.a), b = Utf8ToUtf16(c.b);
    if (a && b) {
      EXPECT_EQ(c.same, SameName(*a, *b)) << c.a << " / " << c.b;
    }
  }
}

}  // namespace
}  // namespace herbal::jet
