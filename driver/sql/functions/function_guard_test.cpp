// An exception from an SQL function's body becomes the statement's error and
// never unwinds through SQLite; the connection runs the next statement.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <new>
#include <stdexcept>
#include <string>

#include "driver/sql/functions/function_support.h"

namespace herbal::driver::sql::internal {
namespace {

void ThrowsOutOfMemory(sqlite3_context*, int, sqlite3_value**) { throw std::bad_alloc(); }
void ThrowsError(sqlite3_context*, int, sqlite3_value**) { throw std::runtime_error("no luck"); }
void ThrowsInStep(sqlite3_context*, int, sqlite3_value**) { throw 42; }
void Final(sqlite3_context* ctx) { sqlite3_result_int(ctx, 7); }

constexpr FunctionDef kThrowing[] = {
    {"throws_nomem", 0, true, ThrowsOutOfMemory},
    {"throws_error", 0, true, ThrowsError},
};
constexpr AggregateDef kThrowingAggregate{"throws_in_step", true, ThrowsInStep, Final};

// Runs `sql`; its one value as text, or "error <code>: <message>".
std::string RunOne(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
  const int rc = sqlite3_step(stmt);
  std::string out = rc == SQLITE_ROW
                        ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                        : "error " + std::to_string(rc & 0xFF) + ": " + sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  return out;
}

TEST(FunctionGuard, AnExceptionBecomesTheStatementsError) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  for (const FunctionDef& f : kThrowing) ASSERT_EQ(RegisterGuarded(db, f), SQLITE_OK);
  ASSERT_EQ(RegisterGuarded(db, kThrowingAggregate), SQLITE_OK);
  const struct {
    const char* sql;
    std::string expected;
  } cases[] = {
      {"SELECT throws_nomem()", "error 7: out of memory"},
      {"SELECT throws_error()", "error 1: no luck"},
      {"SELECT throws_in_step(x) FROM (SELECT 1 AS x UNION SELECT 2)",
       "error 1: internal error in an SQL function"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, RunOne(db, c.sql)) << c.sql;
    EXPECT_EQ("3", RunOne(db, "SELECT 1 + 2")) << "after " << c.sql;
  }
  EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

}  // namespace
}  // namespace herbal::driver::sql::internal
