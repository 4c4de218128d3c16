#include "jet/text_codec.h"

#include <gtest/gtest.h>

#include <memory>

namespace herbal::jet {
namespace {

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

TEST(DecodeJet4Text, DropsALoneLastByteWhenAsked) {
  using namespace std::string_literals;
  const std::pair<std::string, std::u16string> cases[] = {
      {"A\0B"s, u"A"},
      {"\xFF\xFE"
       "a\0\x41"s,
       u"a"},
      {"A\0B\0"s, u"AB"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(text, DecodeJet4Text(bytes, CutUnit::kDrop));
  }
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

TEST(EncodeJet4Text, PlainUtf16AndTheCompressedFormForALeadingBom) {
  using namespace std::string_literals;
  const std::pair<std::u16string, std::string> cases[] = {
      {u"", ""s},
      {u"AB", "A\0B\0"s},
      {u"\u4E2D\U00020000", "\x2D\x4E\x40\xD8\x00\xDC"s},
      // A leading U+FEFF would read as the compressed form: written in that
      // form, switched to two-byte units at once.
      {u"\uFEFFx", "\xFF\xFE\x00\xFF\xFEx\0"s},
  };
  for (const auto& [text, bytes] : cases) {
    std::string out;
    ASSERT_TRUE(EncodeJet4Text(text, &out).ok());
    EXPECT_EQ(bytes, out);
    EXPECT_EQ(text, DecodeJet4Text(out));
  }
}

TEST(EncodeJet4Text, RefusesWhatTheCompressedFormCannotHold) {
  std::string out = "unchanged";
  Status s = EncodeJet4Text(u"\uFEFFa\u0100", &out);
  EXPECT_EQ(Status::Code::kInvalidArgument, s.code());
  EXPECT_EQ(
      "value starts with U+FEFF and contains U+0100, which the file format cannot store "
      "together",
      s.message());
  EXPECT_EQ("unchanged", out);
}

}  // namespace
}  // namespace herbal::jet
