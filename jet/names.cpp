#include "jet/names.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <optional>
#include <string>

#include "common/ascii.h"
#include "common/unicode.h"

namespace herbal::jet {

bool SameName(std::u16string_view a, std::u16string_view b) {
  UErrorCode err = U_ZERO_ERROR;
  return u_strCaseCompare(a.data(), static_cast<int32_t>(a.size()), b.data(),
                          static_cast<int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &err) == 0 &&
         U_SUCCESS(err);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // Two ASCII names fold as their ASCII letters do; only a name with other
  // characters (the Kelvin sign folds to 'k') needs the full folding.
  auto ascii = [](std::string_view s) {
    for (char c : s) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
  };
  if (ascii(a) && ascii(b)) return EqualsIgnoringAsciiCase(a, b);
  // Names are short: converted on the stack, without a heap allocation, as
  // name lookups compare many of them.
  constexpr int32_t kUnits = 128;
  UChar x[kUnits], y[kUnits];
  int32_t x_length = 0, y_length = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8(x, kUnits, &x_length, a.data(), static_cast<int32_t>(a.size()), &err);
  if (U_SUCCESS(err) && err != U_STRING_NOT_TERMINATED_WARNING) {
    u_strFromUTF8(y, kUnits, &y_length, b.data(), static_cast<int32_t>(b.size()), &err);
  }
  if (U_SUCCESS(err) && err != U_STRING_NOT_TERMINATED_WARNING) {
    return SameName(std::u16string_view(x, static_cast<size_t>(x_length)),
                    std::u16string_view(y, static_cast<size_t>(y_length)));
  }
  // Longer names, or bytes that are not UTF-8 (equal only to the same bytes).
  // Folding a character changes its UTF-8 length at most threefold either
  // way (the Kelvin sign's three bytes fold to 'k'), so names whose lengths
  // differ more than ninefold differ: a long name is then not converted.
  if (a.size() > 9 * b.size() || b.size() > 9 * a.size()) return false;
  std::optional<std::u16string> long_a = Utf8ToUtf16(a), long_b = Utf8ToUtf16(b);
  if (!long_a || !long_b) return false;
  return SameName(std::u16string_view(*long_a), std::u16string_view(*long_b));
}

}  // namespace herbal::jet
