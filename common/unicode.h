// Conversions between UTF-8 and UTF-16 that never lose a character and never
// accept malformed input silently.
//
// UTF-16 here is std::u16string in the platform's byte order; characters
// outside the Basic Multilingual Plane are surrogate pairs.
#ifndef HERBAL_COMMON_UNICODE_H_
#define HERBAL_COMMON_UNICODE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace herbal {

// UTF-16 surrogates: a high one (U+D800..U+DBFF) followed by a low one
// (U+DC00..U+DFFF) is one character outside the BMP; either alone is damage.
constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Decodes UTF-8. On malformed input (a bad lead or continuation byte, an
// overlong form, a surrogate code point, a value above U+10FFFF, a truncated
// sequence) returns nullopt and, when `error_offset` is given, stores the byte
// offset of the first bad byte there.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8, size_t* error_offset = nullptr);

// Encodes UTF-16 as UTF-8. An unpaired surrogate becomes U+FFFD: UTF-16 that
// came from a file may be damaged, and a reader must still show the rest.
std::string Utf16ToUtf8(std::u16string_view utf16);

// The position, counted from 1 in UTF-16 code units, of byte `byte_offset` of
// UTF-8 `utf8`: how ODBC and the driver's messages count characters ("at
// character 12"). An offset past the end counts the whole text.
size_t Utf16Position(std::string_view utf8, size_t byte_offset);

// UTF-8 text cut to at most `max_units` UTF-16 code units for a message, with
// "..." after it when something was cut. Never cuts a character in two.
std::string ShortenedForMessage(std::string_view utf8, size_t max_units);

}  // namespace herbal

#endif  // HERBAL_COMMON_UNICODE_H_
