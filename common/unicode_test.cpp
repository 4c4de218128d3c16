#include "common/unicode.h"

#include <gtest/gtest.h>

namespace herbal {
namespace {

TEST(Utf8ToUtf16, RoundTripsEveryPlane) {
  const std::string text = "TYPE 解表药 \xF0\xA0\x80\x80 \xC3\xA9";  // U+20000, é
  auto utf16 = Utf8ToUtf16(text);
  ASSERT_TRUE(utf16.has_value());
  EXPECT_EQ(*utf16, u"TYPE 解表药 \U00020000 é");
  EXPECT_EQ(Utf16ToUtf8(*utf16), text);
}

TEST(Utf8ToUtf16, RejectsMalformedInputAtItsOffset) {
  struct Case {
    std::string input;
    size_t offset;
  } cases[] = {
      {"ab\x80", 2},            // stray continuation byte
      {"a\xE8\xA7", 1},         // truncated sequence
      {"\xC0\xAF", 0},          // overlong '/'
      {"x\xED\xA0\x80", 1},     // encoded surrogate
      {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
      {"ok\xE8(x", 3},          // bad continuation
  };
  for (const auto& c : cases) {
    size_t offset = 99;
    EXPECT_FALSE(Utf8ToUtf16(c.input, &offset).has_value()) << c.input;
    EXPECT_EQ(offset, c.offset) << c.input;
  }
}

TEST(Utf16ToUtf8, ReplacesUnpairedSurrogates) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(Utf16Position, CountsUtf16UnitsFromOne) {
  struct Case {
    std::string text;
    size_t offset;
    size_t position;
  } cases[] = {
      {"abc", 0, 1},
      {"abc", 2, 3},
      {"药物 x", 7, 4},             // two CJK characters of 3 bytes each, a blank
      {"\xF0\x9F\x8C\xBFx", 4, 3},  // a character outside the BMP is two units
      {"ab", 10, 3},                // past the end: the whole text
  };
  for (const auto& c : cases) EXPECT_EQ(c.position, Utf16Position(c.text, c.offset)) << c.text;
}

TEST(ShortenedForMessage, CutsBetweenCharactersAndMarksTheCut) {
  EXPECT_EQ("abc", ShortenedForMessage("abc", 3));
  EXPECT_EQ("ab...", ShortenedForMessage("abc", 2));
  EXPECT_EQ("药物...", ShortenedForMessage("药物名称", 2));
  // A pair of units is never cut in two.
  EXPECT_EQ("a...", ShortenedForMessage("a\xF0\x9F\x8C\xBF", 2));
}

}  // namespace
}  // namespace herbal
