// The program's text is 8-bit, in code page 936. These two functions are the
// only conversions between it and UTF-16, used at the edges: Qt, ODBC and file
// names. They use GB18030, which gives the same bytes as GBK for every GBK
// character and a four-byte form for every other one, so no character is lost
// on the way in or out.
#ifndef HERBAL_COMMON_GB18030_H_
#define HERBAL_COMMON_GB18030_H_

#include <string>
#include <string_view>

namespace herbal {

// Decodes GB18030 bytes. A byte sequence that is not GB18030 becomes U+FFFD;
// every valid sequence decodes to exactly one character.
std::u16string Gb18030ToUtf16(std::string_view bytes);

// Encodes UTF-16 as GB18030. An unpaired surrogate becomes the encoding of
// U+FFFD.
std::string Utf16ToGb18030(std::u16string_view text);

}  // namespace herbal

#endif  // HERBAL_COMMON_GB18030_H_
