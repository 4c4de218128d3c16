#include "driver/sql/access_dialect.h"

#include <gtest/gtest.h>

namespace herbal::driver::sql {
namespace {

TEST(AccessDialectTest, PlainSqlPassesThrough) {
  std::string out;
  ASSERT_TRUE(TranslateAccessSql("SELECT a FROM t", &out).ok());
  EXPECT_EQ("SELECT a FROM t", out);
}

}  // namespace
}  // namespace herbal::driver::sql
