// The kind of a failed SQLite call, in one place: SQLite's extended result
// code where it tells the kind (an interrupt is a timeout, SQLITE_AUTH a
// refused write, SQLITE_NOMEM and SQLITE_TOOBIG a value or statement too
// large), and its message only where the code cannot (every compile error is
// SQLITE_ERROR: "no such table", "no such column" and the syntax errors are
// told apart by their text here and nowhere else).
#ifndef HERBAL_DRIVER_SQL_ENGINE_ERRORS_H_
#define HERBAL_DRIVER_SQL_ENGINE_ERRORS_H_

#include <string_view>

#include "common/status.h"

namespace herbal::driver::sql {

struct SqliteFailure {
  int code = 0;              // the extended result code (SQLITE_OPEN_EXRESCODE)
  std::string_view message;  // sqlite3_errmsg
  std::string_view sql;      // the text SQLite compiled
  int error_offset = -1;     // sqlite3_error_offset: a byte of `sql`, or -1
  bool positions = false;    // `sql` is the application's own text: positions mean something
  bool compiling = false;    // the call compiled the statement (else it ran it)
};

// The driver's Status for a failed call. Syntax errors get " at character N"
// (from 1, in UTF-16 code units) when `positions` is set; a compile error that
// is not a syntax error is SyntaxError, a run-time one InvalidArgument.
Status StatusFromSqlite(const SqliteFailure& failure);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_ENGINE_ERRORS_H_
