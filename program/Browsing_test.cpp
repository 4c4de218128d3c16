#include "program/Browsing.h"

#include <gtest/gtest.h>

#include "common/SysUtils.h"

namespace herbal::program {
namespace {

AnsiString Gbk(std::u16string_view text) { return Utf16ToGb18030(text); }

TEST(TrimmedTest, RemovesBytesUpToBlankAtBothEndsOnly) {
  struct Case {
    AnsiString in, out;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"\x01\x1f herb \x7f\r\n", "herb \x7f"},  // 0x7F is above 0x20: it stays
      {"a \t b", "a \t b"},
      {Gbk(u"\t黄芪 \r\n"), Gbk(u"黄芪")},
      {Gbk(u"　黄芪　"), Gbk(u"　黄芪　")},  // full-width blanks (A1 A1) stay
      {Gbk(u" 𠀀 "), Gbk(u"𠀀")},            // a four-byte character is kept whole
      {std::string("\0x\0", 3), "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trimmed(c.in), c.out) << c.in;
}

TEST(OutlineTextTest, CategoryLinesAndTabbedHerbLinesEndWithCrLf) {
  EXPECT_EQ(OutlineText({}), "");
  EXPECT_EQ(OutlineText({{"A", {}}}), "A\r\n");
  EXPECT_EQ(OutlineText({{"A", {"x", "y"}}, {"", {""}}, {"A", {"x"}}}),
            "A\r\n\tx\r\n\ty\r\n\r\n\t\r\nA\r\n\tx\r\n");
}

TEST(OutlineTextTest, ANulInsideANameShowsAsABlankAndEndsNothing) {
  const AnsiString nul_category("a\0b", 3), nul_herb("x\0\0y", 4);
  EXPECT_EQ(OutlineText({{nul_category, {nul_herb, "z"}}, {"c", {"w"}}}),
            "a b\r\n\tx  y\r\n\tz\r\nc\r\n\tw\r\n");
}

TEST(DetailTextTest, LabelsAreFourteenBytesAsSpecifiedInCodePage936) {
  const auto& labels = DetailLabels();
  for (const AnsiString& label : labels) {
    ASSERT_EQ(label.size(), 14u);
    EXPECT_EQ(label.substr(0, 2), "\xA1\xBE");
    EXPECT_EQ(label.substr(10), "\xA1\xBF\xA3\xBA");
  }
  EXPECT_EQ(labels[1].substr(2, 8), "\xC0\xE0    \xB1\xF0");        // 类    别
  EXPECT_EQ(labels[6].substr(2, 8), "\xC9\xFA \xB3\xA4 \xB5\xD8");  // 生 长 地
  EXPECT_EQ(DetailColumns()[5], Gbk(u"植物形态1"));
}

TEST(DetailTextTest, TwelveSectionsSeparatedByEmptyLines) {
  std::array<AnsiString, kDetailColumnCount> empty;
  AnsiString text = DetailText(empty);
  EXPECT_EQ(text.size(), 212u);
  EXPECT_EQ(text.substr(0, 16), DetailLabels()[0] + "\r\n");
  EXPECT_EQ(text.substr(198), DetailLabels()[11]);

  std::array<AnsiString, kDetailColumnCount> values = {"name",  "class", "en",   "alias", "src",
                                                       "m1",    "m2",    "hab",  "proc",  "chem",
                                                       "taste", "use",   "notes"};
  const auto& l = DetailLabels();
  AnsiString expected = l[0] + "name";
  const char* rest[] = {"class", "en",   "alias", "src", "m1m2", "hab",
                        "proc",  "chem", "taste", "use", "notes"};
  for (size_t i = 1; i < 12; ++i) expected += "\r\n\r\n" + l[i] + rest[i - 1];
  EXPECT_EQ(DetailText(values), expected);

  // Only the second part of the plant morphology; inner line breaks stay.
  values = {};
  values[6] = "line1\r\nline2";
  text = DetailText(values);
  EXPECT_NE(text.find(l[5] + "line1\r\nline2\r\n\r\n" + l[6]), AnsiString::npos);
  EXPECT_EQ(text.size(), 212u + 12u);
}

}  // namespace
}  // namespace herbal::program
