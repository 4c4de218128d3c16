#include "driver/odbc/cursor.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/odbc/odbc_headers.h"

namespace herbal::odbc {
namespace {

using Where = CursorPosition::Where;

// "before", "after", or the first row, with "!" for 01S06.
std::string Show(const FetchMove& move) {
  std::string out = move.position.where == Where::kBeforeStart ? "before"
                    : move.position.where == Where::kAfterEnd
                        ? "after"
                        : std::to_string(move.position.first_row);
  return move.clipped_at_start ? out + "!" : out;
}

CursorPosition On(int64_t row) { return {Where::kOnRows, row}; }
const CursorPosition kBefore{Where::kBeforeStart, 0};
const CursorPosition kAfter{Where::kAfterEnd, 0};

// The positioning rules of SQLFetchScroll on 10 rows in rowsets of 3 (the
// previous rowset also of 3 unless said).
TEST(MoveCursor, FollowsTheFetchScrollRules) {
  struct Case {
    int orientation;
    int64_t offset;
    CursorPosition from;
    const char* expected;
    size_t previous = 3;
  };
  const Case cases[] = {
      {SQL_FETCH_NEXT, 0, kBefore, "1"},
      {SQL_FETCH_NEXT, 0, On(4), "7"},
      {SQL_FETCH_NEXT, 0, On(4), "5", 1},  // the previous rowset's size counts
      {SQL_FETCH_NEXT, 0, On(10), "after"},
      {SQL_FETCH_NEXT, 0, kAfter, "after"},
      {SQL_FETCH_PRIOR, 0, kBefore, "before"},
      {SQL_FETCH_PRIOR, 0, On(1), "before"},
      {SQL_FETCH_PRIOR, 0, On(2), "1!"},
      {SQL_FETCH_PRIOR, 0, On(7), "4"},
      {SQL_FETCH_PRIOR, 0, kAfter, "8"},
      {SQL_FETCH_FIRST, 0, On(7), "1"},
      {SQL_FETCH_LAST, 0, kBefore, "8"},
      {SQL_FETCH_ABSOLUTE, 0, On(4), "before"},
      {SQL_FETCH_ABSOLUTE, 5, kBefore, "5"},
      {SQL_FETCH_ABSOLUTE, 11, kBefore, "after"},
      {SQL_FETCH_ABSOLUTE, -1, kBefore, "10"},
      {SQL_FETCH_ABSOLUTE, -10, kBefore, "1"},
      {SQL_FETCH_ABSOLUTE, -11, kBefore, "before"},
      {SQL_FETCH_RELATIVE, 2, On(4), "6"},
      {SQL_FETCH_RELATIVE, 0, On(4), "4"},
      {SQL_FETCH_RELATIVE, -2, On(2), "1!"},
      {SQL_FETCH_RELATIVE, -5, On(2), "before"},
      {SQL_FETCH_RELATIVE, -1, On(1), "before"},
      {SQL_FETCH_RELATIVE, 7, On(4), "after"},
      {SQL_FETCH_RELATIVE, 3, kBefore, "3"},
      {SQL_FETCH_RELATIVE, -1, kBefore, "before"},
      {SQL_FETCH_RELATIVE, -2, kAfter, "9"},
      {SQL_FETCH_RELATIVE, 1, kAfter, "after"},
      {SQL_FETCH_BOOKMARK, 0, kBefore, "6"},
      {SQL_FETCH_BOOKMARK, -6, kBefore, "before"},
      {SQL_FETCH_BOOKMARK, 5, kBefore, "after"},
  };
  for (const Case& c : cases) {
    FetchMove move;
    ASSERT_TRUE(MoveCursor(c.orientation, c.offset, c.from, c.previous, 3, 10, 6, &move));
    EXPECT_EQ(Show(move), c.expected) << "orientation " << c.orientation << " offset " << c.offset
                                      << " from " << c.from.first_row;
  }
  FetchMove move;
  EXPECT_FALSE(MoveCursor(99, 0, kBefore, 1, 1, 10, 0, &move));
  // An empty result has no rowset in any direction.
  for (int orientation : {SQL_FETCH_NEXT, SQL_FETCH_FIRST, SQL_FETCH_LAST, SQL_FETCH_PRIOR}) {
    ASSERT_TRUE(MoveCursor(orientation, 0, kBefore, 1, 3, 0, 0, &move));
    EXPECT_NE(move.position.where, Where::kOnRows) << orientation;
  }
  // Rowsets larger than the result: the last starts at the first row, and
  // an absolute move before the start within a rowset's reach gets it too.
  ASSERT_TRUE(MoveCursor(SQL_FETCH_LAST, 0, kBefore, 3, 20, 10, 0, &move));
  EXPECT_EQ(Show(move), "1");
  ASSERT_TRUE(MoveCursor(SQL_FETCH_ABSOLUTE, -12, kBefore, 3, 20, 10, 0, &move));
  EXPECT_EQ(Show(move), "1!");
  ASSERT_TRUE(MoveCursor(SQL_FETCH_ABSOLUTE, -21, kBefore, 3, 20, 10, 0, &move));
  EXPECT_EQ(Show(move), "before");
}

}  // namespace
}  // namespace herbal::odbc
