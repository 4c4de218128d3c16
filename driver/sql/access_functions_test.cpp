#include "driver/sql/access_functions.h"

#include <gtest/gtest.h>

namespace herbal::driver::sql {
namespace {

TEST(AccessFunctionsTest, RegistersOnAnInMemoryConnection) {
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
  EXPECT_TRUE(RegisterAccessFunctions(db).ok());
  sqlite3_close(db);
}

}  // namespace
}  // namespace herbal::driver::sql
