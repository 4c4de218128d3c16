#include "driver/odbc/sqlstate.h"

#include <gtest/gtest.h>

namespace herbal::odbc {
namespace {

TEST(SqlStateFor, TheKindAndTheContextChooseTheState) {
  const struct {
    Status status;
    ErrorContext context;
    std::string_view sqlstate;
  } cases[] = {
      {Status::UnknownTable("no such table: T"), ErrorContext::kStatement, "42S02"},
      {Status::UnknownColumn("no such column: C"), ErrorContext::kStatement, "42S22"},
      // The message plays no part: only the kind does.
      {Status::UnknownColumn("no such table: T"), ErrorContext::kStatement, "42S22"},
      {Status::UnknownTable("no such column: C"), ErrorContext::kStatement, "42S02"},
      {Status::NotFound("no such column: C"), ErrorContext::kStatement, "HY000"},
      {Status::NotFound("database file not found: /x.mdb"), ErrorContext::kConnect, "08001"},
      {Status::AccessDenied("wrong database password"), ErrorContext::kConnect, "28000"},
      {Status::SyntaxError("incomplete SQL statement"), ErrorContext::kStatement, "42000"},
      {Status::ReadOnly("the database is read-only"), ErrorContext::kStatement, "42000"},
      {Status::Corruption("damaged Access file: page 3"), ErrorContext::kStatement, "HY000"},
      {Status::IOError("cannot read page 3"), ErrorContext::kConnect, "08001"},
      {Status::Timeout("stopped"), ErrorContext::kStatement, "HYT00"},
      {Status::Cancelled("cancelled"), ErrorContext::kStatement, "HY008"},
      {Status::ResourceLimit("over 1 GB"), ErrorContext::kStatement, "HY001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.sqlstate, SqlStateFor(c.status, c.context)) << c.status.ToString();
  }
}

}  // namespace
}  // namespace herbal::odbc
