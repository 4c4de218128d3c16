// Owners of SQLite's handles: a connection closed with sqlite3_close_v2 (which
// waits for its last statement instead of failing BUSY) and a statement
// finalized, whatever path leaves the scope that holds them.
#ifndef HERBAL_DRIVER_SQL_ENGINE_SQLITE_HANDLES_H_
#define HERBAL_DRIVER_SQL_ENGINE_SQLITE_HANDLES_H_

#include <sqlite3.h>

#include <memory>

namespace herbal::driver::sql {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

using SqliteConnection = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_ENGINE_SQLITE_HANDLES_H_
