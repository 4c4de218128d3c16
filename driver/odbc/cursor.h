// Where a scrollable cursor moves: the rules of SQLFetchScroll for a result
// whose rows are all known (a static cursor over the materialised rows), as
// a function of the current rowset, the orientation and the row count.
// Rows count from 1; the cursor may also stand before the first row or
// after the last.
#ifndef HERBAL_DRIVER_ODBC_CURSOR_H_
#define HERBAL_DRIVER_ODBC_CURSOR_H_

#include <cstddef>
#include <cstdint>

namespace herbal::odbc {

// The position of a rowset: its first row, or before the start / after
// the end of the result.
struct CursorPosition {
  enum class Where { kBeforeStart, kOnRows, kAfterEnd };
  Where where = Where::kBeforeStart;
  int64_t first_row = 0;  // 1-based; meaningful for kOnRows
};

struct FetchMove {
  CursorPosition position;
  // The move asked for rows before the first and got the first rowset
  // instead (01S06).
  bool clipped_at_start = false;
};

// The rowset SQLFetchScroll(orientation, offset) moves to from `current`
// (whose rowset held `previous_rowset_size` rows as requested), for a
// result of `row_count` rows and a new rowset size of `rowset_size` (>= 1).
// `bookmark_row` is the row the fetch bookmark names (SQL_FETCH_BOOKMARK).
// Returns false for an unknown orientation.
bool MoveCursor(int orientation, int64_t offset, const CursorPosition& current,
                size_t previous_rowset_size, size_t rowset_size, size_t row_count,
                int64_t bookmark_row, FetchMove* out);

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_CURSOR_H_
