#include "common/gb18030.h"

#include <gtest/gtest.h>

namespace herbal {
namespace {

TEST(Gb18030, GbkCharactersKeepTheirGbkBytes) {
  // 【 and 】 and the full-width colon, as the detail labels need them.
  EXPECT_EQ(Utf16ToGb18030(u"【药物名称】："),
            "\xA1\xBE\xD2\xA9\xCE\xEF\xC3\xFB\xB3\xC6\xA1\xBF\xA3\xBA");
  EXPECT_EQ(Gb18030ToUtf16("\xBD\xE2\xB1\xED\xD2\xA9"), u"解表药");
}

TEST(Gb18030, CharactersOutsideGbkRoundTrip) {
  const std::u16string text = u"\U00020000 € 𠀀 é";
  const std::string bytes = Utf16ToGb18030(text);
  EXPECT_EQ(Gb18030ToUtf16(bytes), text);
}

TEST(Gb18030, EmptyAndAsciiPassThrough) {
  EXPECT_EQ(Utf16ToGb18030(u""), "");
  EXPECT_EQ(Gb18030ToUtf16("Edit1\r\n"), u"Edit1\r\n");
}

}  // namespace
}  // namespace herbal
