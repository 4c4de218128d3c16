#include "driver/odbc/text.h"

#include <algorithm>
#include <cstring>

#include "common/unicode.h"

namespace herbal::odbc {

size_t InputLength(const SQLCHAR* text, SQLLEN length) {
  if (text == nullptr) return 0;
  if (length == SQL_NTS) return std::strlen(reinterpret_cast<const char*>(text));
  if (length < 0) return 0;
  const void* nul = std::memchr(text, 0, static_cast<size_t>(length));
  return nul ? static_cast<size_t>(static_cast<const SQLCHAR*>(nul) - text)
             : static_cast<size_t>(length);
}

size_t InputLength(const SQLWCHAR* text, SQLLEN length) {
  if (text == nullptr) return 0;
  if (length < 0 && length != SQL_NTS) return 0;
  size_t n = 0;
  while ((length == SQL_NTS || n < static_cast<size_t>(length)) && text[n] != 0) ++n;
  return n;
}

std::optional<std::u16string> ReadUtf8Input(const SQLCHAR* text, SQLLEN length) {
  if (text != nullptr && length < 0 && length != SQL_NTS) return std::nullopt;
  size_t n = InputLength(text, length);
  if (n == 0) return std::u16string();
  return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(text), n));
}

std::u16string ReadUtf16Input(const SQLWCHAR* text, SQLLEN length) {
  size_t n = InputLength(text, length);
  std::u16string out(n, u'\0');
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(text[i]);
  return out;
}

bool WriteString(std::u16string_view text, const StringTarget& target, SQLLEN* full_length) {
  if (target.charset == Charset::kUtf8) {
    std::string utf8 = Utf16ToUtf8(text);
    if (full_length != nullptr) *full_length = static_cast<SQLLEN>(utf8.size());
    if (target.buffer == nullptr) return false;  // only the length was asked for
    if (target.capacity <= 0) return !utf8.empty();
    size_t room = static_cast<size_t>(target.capacity) - 1;
    size_t n = std::min(room, utf8.size());
    if (n < utf8.size()) {
      // Back up to the start of the cut character.
      while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    }
    char* out = static_cast<char*>(target.buffer);
    std::memcpy(out, utf8.data(), n);
    out[n] = '\0';
    return n < utf8.size();
  }
  size_t unit_bytes = target.unit == Unit::kBytes ? sizeof(SQLWCHAR) : 1;
  if (full_length != nullptr) *full_length = static_cast<SQLLEN>(text.size() * unit_bytes);
  if (target.buffer == nullptr) return false;
  SQLLEN capacity_chars = target.unit == Unit::kBytes
                              ? target.capacity / static_cast<SQLLEN>(sizeof(SQLWCHAR))
                              : target.capacity;
  if (capacity_chars <= 0) return !text.empty();
  size_t room = static_cast<size_t>(capacity_chars) - 1;
  size_t n = std::min(room, text.size());
  if (n < text.size() && n > 0 && IsHighSurrogate(text[n - 1])) --n;
  SQLWCHAR* out = static_cast<SQLWCHAR*>(target.buffer);
  for (size_t i = 0; i < n; ++i) out[i] = text[i];
  out[n] = 0;
  return n < text.size();
}

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace herbal::odbc
