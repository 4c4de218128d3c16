// Letter case of ASCII only, for keywords and keys that the file format, ODBC
// or a connection string define in ASCII ("Memo", "Data Source", "DBQ"). Names
// of tables and columns are compared with jet/names.h instead.
#ifndef HERBAL_COMMON_ASCII_H_
#define HERBAL_COMMON_ASCII_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace herbal {

// 'A'..'Z' become 'a'..'z'; every other unit is returned as it is.
constexpr char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}
// 'a'..'z' become 'A'..'Z'; every other unit is returned as it is.
constexpr char16_t AsciiUpper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Whether a and b are equal once ASCII letters are folded to one case. A byte
// or unit outside ASCII must match exactly.
constexpr bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(static_cast<unsigned char>(a[i])) !=
        AsciiLower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The same, for UTF-16 text against an ASCII word ("General Date").
constexpr bool EqualsIgnoringAsciiCase(std::u16string_view a, std::string_view ascii) {
  if (a.size() != ascii.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(static_cast<unsigned char>(ascii[i]))) return false;
  }
  return true;
}

// `s` with ASCII letters in upper case; every other byte as it is.
inline std::string AsciiUppercased(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace herbal

#endif  // HERBAL_COMMON_ASCII_H_
