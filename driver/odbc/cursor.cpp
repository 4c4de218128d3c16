#include "driver/odbc/cursor.h"

#include "driver/odbc/odbc_headers.h"

namespace herbal::odbc {
namespace {

using Where = CursorPosition::Where;

CursorPosition Before() { return {Where::kBeforeStart, 0}; }
CursorPosition After() { return {Where::kAfterEnd, 0}; }
CursorPosition At(int64_t row) { return {Where::kOnRows, row}; }

}  // namespace

bool MoveCursor(int orientation, int64_t offset, const CursorPosition& current,
                size_t previous_rowset_size, size_t rowset_size, size_t row_count,
                int64_t bookmark_row, FetchMove* out) {
  const auto n = static_cast<int64_t>(row_count);
  const auto size = static_cast<int64_t>(rowset_size);
  const auto previous = static_cast<int64_t>(previous_rowset_size);
  FetchMove move;
  // A target row: on the rows when inside them, else before or after.
  auto to = [&](int64_t row) {
    if (row > n) return After();
    if (row < 1) return Before();
    return At(row);
  };
  switch (orientation) {
    case SQL_FETCH_NEXT:
      if (current.where == Where::kBeforeStart) {
        move.position = to(1);
      } else if (current.where == Where::kAfterEnd) {
        move.position = After();
      } else {
        move.position = to(current.first_row + previous);
      }
      break;
    case SQL_FETCH_PRIOR:
      if (current.where == Where::kBeforeStart) {
        move.position = Before();
      } else if (current.where == Where::kAfterEnd) {
        if (n - size + 1 >= 1) {
          move.position = to(n - size + 1);
        } else {
          move.position = to(1);
          move.clipped_at_start = n > 0;
        }
      } else if (current.first_row == 1) {
        move.position = Before();
      } else if (current.first_row - size < 1) {
        move.position = At(1);
        move.clipped_at_start = true;
      } else {
        move.position = At(current.first_row - size);
      }
      break;
    case SQL_FETCH_FIRST:
      move.position = to(1);
      break;
    case SQL_FETCH_LAST:
      move.position = to(n <= size ? 1 : n - size + 1);
      break;
    case SQL_FETCH_ABSOLUTE:
      if (offset < 0) {
        if (-offset <= n) {
          move.position = At(n + offset + 1);
        } else if (-offset > size) {
          move.position = Before();
        } else {
          move.position = to(1);
          move.clipped_at_start = n > 0;
        }
      } else {
        move.position = offset == 0 ? Before() : to(offset);
      }
      break;
    case SQL_FETCH_RELATIVE:
      if ((current.where == Where::kBeforeStart && offset > 0) ||
          (current.where == Where::kAfterEnd && offset < 0)) {
        // From outside the rows a relative move is an absolute one.
        return MoveCursor(SQL_FETCH_ABSOLUTE, offset, current, previous_rowset_size, rowset_size,
                          row_count, bookmark_row, out);
      }
      if (current.where != Where::kOnRows) {
        move.position = current;
      } else if (current.first_row + offset >= 1) {
        move.position = to(current.first_row + offset);
      } else if (current.first_row > 1 && -offset <= size) {
        move.position = At(1);
        move.clipped_at_start = true;
      } else {
        move.position = Before();
      }
      break;
    case SQL_FETCH_BOOKMARK:
      move.position = to(bookmark_row + offset);
      break;
    default:
      return false;
  }
  *out = move;
  return true;
}

}  // namespace herbal::odbc
