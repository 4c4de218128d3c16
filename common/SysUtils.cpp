#include "common/SysUtils.h"

#include "common/gb18030.h"

namespace herbal {

WideString Gb18030ToUtf16(std::string_view bytes) {
  WideString text;
  if (Status s = DecodeGb18030(bytes, &text); !s.ok()) throw Exception(s.message());
  return text;
}

AnsiString Utf16ToGb18030(std::u16string_view text) {
  AnsiString bytes;
  if (Status s = EncodeGb18030(text, &bytes); !s.ok()) throw Exception(s.message());
  return bytes;
}

}  // namespace herbal
