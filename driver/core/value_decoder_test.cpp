#include "driver/core/value_decoder.h"

#include <gtest/gtest.h>

#include "common/unicode.h"
#include "driver/core/text_codec.h"

namespace herbal::driver {
namespace {

TEST(FormatOleDate, Dates) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "1899-12-30 00:00:00"},
      {2.5, "1900-01-01 12:00:00"},
      {-1.25, "1899-12-29 06:00:00"},  // before the epoch the fraction still counts forward
      {36526.0, "2000-01-01 00:00:00"},
      {36526.999999, "2000-01-02 00:00:00"},  // rounded to the second
      {44568.6769, "2022-01-07 16:14:44"},
      {2958465.0, "9999-12-31 00:00:00"},
  };
  for (const auto& [date, text] : cases) EXPECT_EQ(text, Utf16ToUtf8(FormatOleDate(date))) << date;
}

TEST(DecodeJet4Text, PlainAndCompressedForms) {
  using namespace std::string_literals;
  const std::pair<std::string, std::u16string> cases[] = {
      {"A\0B\0"s, u"AB"},
      {"\x40\xD8\x00\xDC"s, u"\U00020000"},  // a surrogate pair passes through
      {"\xFF\xFE"
       "abc"s,
       u"abc"},  // compressed: one byte each
      {"\xFF\xFE"
       "ab\0\x2D\x4E\0cd"s,
       u"ab\u4E2Dcd"},  // 00 toggles to UTF-16 and back
      {"\xFF\xFE"
       "x\0\x40\xD8\x01\xDC"s,
       u"x\U00020001"},  // non-BMP inside the compressed form
      {"\xFF\xFE"s, u""},
      {"A\0B"s, u"A\uFFFD"},  // a lone last byte
      {"\xFF\xFE"
       "a\0\x41"s,
       u"a\uFFFD"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(text, DecodeJet4Text(bytes));
}

TEST(CodePageDecoder, ChineseAndWestern) {
  std::unique_ptr<CodePageDecoder> gbk, western;
  ASSERT_TRUE(CodePageDecoder::Create(936, &gbk).ok());
  ASSERT_TRUE(CodePageDecoder::Create(1252, &western).ok());
  EXPECT_EQ(u"解表药", gbk->Decode("\xBD\xE2\xB1\xED\xD2\xA9"));
  EXPECT_EQ(u"caf\u00E9 \u20AC", western->Decode("caf\xE9 \x80"));
  std::unique_ptr<CodePageDecoder> none;
  EXPECT_EQ("unknown code page 12345", CodePageDecoder::Create(12345, &none).message());
}

}  // namespace
}  // namespace herbal::driver
