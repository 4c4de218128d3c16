// The texts the browsing handlers build, as pure functions on code page 936
// byte strings (AnsiString): the Trimmed value, the outline text the tree is
// loaded from, and the Detail text the detail pane shows.
#ifndef HERBAL_PROGRAM_BROWSING_H_
#define HERBAL_PROGRAM_BROWSING_H_

#include <array>
#include <string_view>
#include <vector>

#include "common/SysUtils.h"

namespace herbal::program {

// `text` without its leading and trailing bytes of code 0x20 or below; inner
// ones remain. Cuts no double-byte character: no byte of a GB18030 multi-byte
// character is 0x20 or below.
AnsiString Trimmed(std::string_view text);

// One root node of the tree and the herb names beneath it, in tree order.
struct CategoryLines {
  AnsiString category;
  std::vector<AnsiString> herbs;
};

// The outline text of the tree: per category a line with the category alone,
// then per herb a TAB and the herb name; every line ends with CR LF. An empty
// list gives an empty text. The names are used as given (callers trim them),
// except that a NUL byte inside one becomes a blank: the tree loader would
// end the whole text there.
AnsiString OutlineText(const std::vector<CategoryLines>& categories);

// The columns of the herb table that the Detail text shows, in section order
// (the sixth section shows two of them): column names in code page 936.
inline constexpr size_t kDetailColumnCount = 13;
const std::array<AnsiString, kDetailColumnCount>& DetailColumns();

// The twelve section labels, 14 bytes each, in section order.
const std::array<AnsiString, 12>& DetailLabels();

// The Detail text of one herb entry: each label followed directly by its
// value (section 6: the values of columns 6 and 7 joined), sections separated
// by CR LF CR LF, nothing before the first or after the last. `values` are
// the Trimmed values of DetailColumns(), in that order, inserted unchanged.
AnsiString DetailText(const std::array<AnsiString, kDetailColumnCount>& values);

}  // namespace herbal::program

#endif  // HERBAL_PROGRAM_BROWSING_H_
