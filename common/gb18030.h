// The program's text is 8-bit, in code page 936. These two functions are the
// only conversions between it and UTF-16, used at the edges: Qt, ODBC and file
// names. They use GB18030, which gives the same bytes as GBK for every GBK
// character and a four-byte form for every other one, so no character is lost
// on the way in or out.
//
// They return a Status, as the driver and the writer want; the layers that
// raise exceptions use the wrappers in common/SysUtils.h.
#ifndef HERBAL_COMMON_GB18030_H_
#define HERBAL_COMMON_GB18030_H_

#include <string>
#include <string_view>

#include "common/status.h"

namespace herbal {

// Decodes GB18030 bytes into *out. A byte sequence that is not GB18030 becomes
// U+FFFD; every valid sequence decodes to exactly one character. Returns
// NotSupported when ICU cannot convert (it has no GB18030 converter, or the
// conversion fails inside ICU); *out is then left as it was.
Status DecodeGb18030(std::string_view bytes, std::u16string* out);

// Encodes UTF-16 as GB18030 into *out. An unpaired surrogate becomes the
// encoding of U+FFFD. Errors as DecodeGb18030.
Status EncodeGb18030(std::u16string_view text, std::string* out);

}  // namespace herbal

#endif  // HERBAL_COMMON_GB18030_H_
