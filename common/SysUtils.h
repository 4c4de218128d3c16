// The text types and the base exception of the layers that raise exceptions:
// the program, the component layer and the data-access layer.
//
// AnsiString holds 8-bit text in code page 936 (GB18030 bytes: GBK for every
// GBK character). WideString holds UTF-16. Convert between them only at the
// edges (Qt, ODBC, file names), with the two functions below.
#ifndef HERBAL_COMMON_SYSUTILS_H_
#define HERBAL_COMMON_SYSUTILS_H_

#include <stdexcept>
#include <string>
#include <string_view>

using AnsiString = std::string;
using WideString = std::u16string;

// The base of every error the program and its layers raise. `Message` is the
// text the application's default error handler shows; ClassName() is the
// kind of error named in the start-up failure box.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const AnsiString& message) : std::runtime_error(message), Message(message) {}
  virtual const char* ClassName() const { return "Exception"; }

  AnsiString Message;
};

namespace herbal {

// GB18030 bytes to UTF-16 and back, as DecodeGb18030 and EncodeGb18030 in
// common/gb18030.h (invalid input becomes U+FFFD), for the layers that raise
// exceptions: they throw Exception when ICU cannot convert.
WideString Gb18030ToUtf16(std::string_view bytes);
AnsiString Utf16ToGb18030(std::u16string_view text);

}  // namespace herbal

#endif  // HERBAL_COMMON_SYSUTILS_H_
