// Feeds the input, as UTF-8, to the translation of Access's dialect and,
// when it translates, prepares and runs the result on an in-memory SQLite
// connection with Access's functions, over a small table of numbers, text
// and dates. Only reading is authorised, results are capped at 1 MB per
// value, and each input runs under the fuzz budget (fuzz_budget.h): a
// statement stops at its deadline, and an input that takes longer than its
// limit is a finding. Every other input ends quickly and leaves the
// connection as it was.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/sql/dialect/access_dialect.h"
#include "driver/sql/functions/access_functions.h"
#include "fuzz/fuzz_budget.h"

namespace {

int ReadOnly(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

int StopRunaways(void*) { return herbal::ShouldStopCall() ? 1 : 0; }

sqlite3* Connection() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  // Without its functions the target would only find "no such function".
  if (!herbal::driver::sql::RegisterAccessFunctions(db, "fuzz.mdb").ok()) std::abort();
  sqlite3_exec(db,
               "CREATE TABLE t(a INTEGER, b REAL, c TEXT, d TEXT);"
               "INSERT INTO t VALUES (1, 1.5, 'abc', '2020-01-02 10:30:00'),"
               "(-7, NULL, '药物 名称', '1899-12-30 08:00:00'), (NULL, 2.5e10, '', NULL);",
               nullptr, nullptr, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
  sqlite3_set_authorizer(db, ReadOnly, nullptr);
  sqlite3_progress_handler(db, 1000, StopRunaways, nullptr);
  return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sqlite3* db = Connection();
  herbal::fuzz::InputBudget budget;
  std::string sql;
  herbal::Status status = herbal::driver::sql::TranslateAccessSql(
      std::string(reinterpret_cast<const char*>(data), size), &sql);
  if (!status.ok()) return 0;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) !=
          SQLITE_OK ||
      stmt == nullptr) {
    return 0;
  }
  for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
    sqlite3_bind_text(stmt, i, "1", 1, SQLITE_STATIC);
  }
  for (int rows = 0; rows < 1000 && sqlite3_step(stmt) == SQLITE_ROW; ++rows) {
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) (void)sqlite3_column_text(stmt, c);
  }
  sqlite3_finalize(stmt);
  return 0;
}
