// Object names (tables, columns) compared as Access compares them: equal
// after Unicode default case folding, so "Type" = "TYPE" and "ΣΟΦΙΑ" =
// "σοφια", while blanks and every other character count. The writer uses it
// to refuse duplicate names, the driver to find a table or column by name,
// so both agree on which names are the same.
#ifndef HERBAL_JET_NAMES_H_
#define HERBAL_JET_NAMES_H_

#include <string_view>

namespace herbal::jet {

bool SameName(std::u16string_view a, std::u16string_view b);

// The same for UTF-8 names. A name that is not valid UTF-8 equals only the
// identical bytes.
bool SameName(std::string_view a, std::string_view b);

}  // namespace herbal::jet

#endif  // HERBAL_JET_NAMES_H_
