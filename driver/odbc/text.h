// Text at the ODBC edge. The wide entry points carry UTF-16 (SQLWCHAR); the
// 8-bit entry points carry UTF-8, whatever the process locale, so Chinese
// text passes intact through both. Output strings are NUL-terminated and cut
// only between whole characters (never inside a UTF-8 sequence or a
// surrogate pair); the length reported is always the full length.
#ifndef HERBAL_DRIVER_ODBC_TEXT_H_
#define HERBAL_DRIVER_ODBC_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "driver/odbc/odbc_headers.h"

namespace herbal::odbc {

enum class Charset { kUtf8, kUtf16 };

// Input text: `length` in characters of the charset (bytes for UTF-8), or
// SQL_NTS. A null pointer is empty text. A length that counts the
// terminating NUL (as Qt passes names, SQL text and bound QStrings) is read
// up to that NUL: input text ends at its first NUL either way. Returns
// nullopt for malformed UTF-8 or a negative length other than SQL_NTS.
std::optional<std::u16string> ReadUtf8Input(const SQLCHAR* text, SQLLEN length);
std::u16string ReadUtf16Input(const SQLWCHAR* text, SQLLEN length);

// Length of an input string in characters of its charset, honouring SQL_NTS
// and ending at the first NUL within `length`.
size_t InputLength(const SQLCHAR* text, SQLLEN length);
size_t InputLength(const SQLWCHAR* text, SQLLEN length);

// How a function counts its buffer and length arguments.
enum class Unit { kCharacters, kBytes };

// Where an output string goes: `buffer` may be null (length query only);
// `capacity` counts in `unit` and includes room for the terminating NUL.
struct StringTarget {
  void* buffer;
  SQLLEN capacity;
  Charset charset;
  Unit unit;
};

// Writes `text` into the target, NUL-terminated, cut at a character
// boundary when it does not fit. Stores the full length (in the target's
// unit, without the NUL) in *full_length when given. Returns true when the
// text was cut (the caller reports 01004); a null buffer asks only for the
// length and cuts nothing.
bool WriteString(std::u16string_view text, const StringTarget& target, SQLLEN* full_length);

// The same for any integer length type (SQLSMALLINT*, SQLINTEGER*).
template <typename Length>
bool WriteString(std::u16string_view text, const StringTarget& target, Length* full_length) {
  SQLLEN length = 0;
  bool cut = WriteString(text, target, &length);
  if (full_length != nullptr) *full_length = static_cast<Length>(length);
  return cut;
}

// UTF-16 for an ASCII literal.
std::u16string Widen(std::string_view ascii);

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_TEXT_H_
