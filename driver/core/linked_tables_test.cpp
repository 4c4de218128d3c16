// How a link's ODBC connection string is shown: its PWD and UID values never.
#include "driver/core/linked_tables.h"

#include <gtest/gtest.h>

namespace herbal::driver {
namespace {

TEST(LinkedTables, ConnectionStringsLoseTheirSecrets) {
  const struct {
    std::u16string connect, shown;
  } cases[] = {
      {u"ODBC;DSN=sales;UID=sa;PWD=s3cret;DATABASE=crm",
       u"ODBC;DSN=sales;UID=...;PWD=...;DATABASE=crm"},
      {u"ODBC;Driver={SQL Server};Server=db;pwd=x;Trusted_Connection=No",
       u"ODBC;Driver={SQL Server};Server=db;pwd=...;Trusted_Connection=No"},
      {u";DATABASE=Z:\\a.accdb", u";DATABASE=Z:\\a.accdb"},
      {u"ODBC;Password=p", u"ODBC;Password=..."},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, WithoutSecrets(c.connect));
}

}  // namespace
}  // namespace herbal::driver
