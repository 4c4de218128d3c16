// The rows of a query result as text, for the engine's tests: one string per
// row, its cells joined by "|", a NULL shown as <NULL>. Reads every cell of
// `rs`; keeps nothing of it.
#ifndef HERBAL_DRIVER_SQL_TESTING_RESULT_ROWS_H_
#define HERBAL_DRIVER_SQL_TESTING_RESULT_ROWS_H_

#include <string>
#include <vector>

#include "common/unicode.h"
#include "driver/core/database.h"
#include "driver/core/value_decoder.h"

namespace herbal::driver::sql::testing {

inline std::vector<std::string> ResultRows(const ResultSet& rs) {
  std::vector<std::string> rows;
  for (size_t r = 0; r < rs.row_count(); ++r) {
    std::string line;
    for (size_t c = 0; c < rs.columns().size(); ++c) {
      const Cell& cell = rs.cell(r, c);
      if (c > 0) line += '|';
      line += cell.is_null ? std::string("<NULL>") : Utf16ToUtf8(CellText(cell));
    }
    rows.push_back(line);
  }
  return rows;
}

}  // namespace herbal::driver::sql::testing

#endif  // HERBAL_DRIVER_SQL_TESTING_RESULT_ROWS_H_
