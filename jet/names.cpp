#include "jet/names.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <optional>
#include <string>

#include "common/unicode.h"

namespace herbal::jet {

bool SameName(std::u16string_view a, std::u16string_view b) {
  UErrorCode err = U_ZERO_ERROR;
  return u_strCaseCompare(a.data(), static_cast<int32_t>(a.size()), b.data(),
                          static_cast<int32_t>(b.size()), U_FOLD_CASE_DEFAULT, &err) == 0 &&
         U_SUCCESS(err);
}

bool SameName(std::string_view a, std::string_view b) {
  std::optional<std::u16string> x = Utf8ToUtf16(a), y = Utf8ToUtf16(b);
  if (!x || !y) return a == b;
  return SameName(std::u16string_view(*x), std::u16string_view(*y));
}

}  // namespace herbal::jet
