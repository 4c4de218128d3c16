#include "common/gb18030.h"

#include <gtest/gtest.h>

#include "common/SysUtils.h"

namespace herbal {
namespace {

std::string Encode(std::u16string_view text) {
  std::string bytes = "untouched";
  Status s = EncodeGb18030(text, &bytes);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return bytes;
}

std::u16string Decode(std::string_view bytes) {
  std::u16string text = u"untouched";
  Status s = DecodeGb18030(bytes, &text);
  EXPECT_TRUE(s.ok()) << s.ToString();
  return text;
}

TEST(Gb18030, GbkCharactersKeepTheirGbkBytes) {
  // 【 and 】 and the full-width colon, as the detail labels need them.
  EXPECT_EQ(Encode(u"【药物名称】："), "\xA1\xBE\xD2\xA9\xCE\xEF\xC3\xFB\xB3\xC6\xA1\xBF\xA3\xBA");
  EXPECT_EQ(Decode("\xBD\xE2\xB1\xED\xD2\xA9"), u"解表药");
}

TEST(Gb18030, CharactersOutsideGbkRoundTrip) {
  const std::u16string text = u"\U00020000 € 𠀀 é";
  const std::string bytes = Encode(text);
  EXPECT_EQ(Decode(bytes), text);
}

TEST(Gb18030, EmptyAndAsciiPassThrough) {
  EXPECT_EQ(Encode(u""), "");
  EXPECT_EQ(Decode(""), u"");
  EXPECT_EQ(Decode("Edit1\r\n"), u"Edit1\r\n");
}

// The wrappers of the layers that raise exceptions give the same text.
TEST(Gb18030, ExceptionLayerWrappersAgree) {
  EXPECT_EQ(Utf16ToGb18030(u"解表药 𠀀"), Encode(u"解表药 𠀀"));
  EXPECT_EQ(Gb18030ToUtf16("\xBD\xE2\x81"), Decode("\xBD\xE2\x81"));
}

}  // namespace
}  // namespace herbal
