// The inside of TADOConnection that its queries use: the driver manager's
// function table and the connection handle. Private to the data-access layer.
#ifndef HERBAL_DATAACCESS_CONNECTIONIMPL_H_
#define HERBAL_DATAACCESS_CONNECTIONIMPL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "dataaccess/ADODB.h"
#include "dataaccess/OdbcApi.h"

namespace herbal::dataaccess {

// The value of the "Data Source" pair of an ADO connection string (keywords
// without regard to letter case, blanks around keyword and value ignored), or
// empty when there is none.
std::u16string DataSourceName(std::u16string_view connection_string);

}  // namespace herbal::dataaccess

struct TADOConnection::Impl {
  explicit Impl(const herbal::dataaccess::OdbcApi& odbc) : api(odbc) {}

  const herbal::dataaccess::OdbcApi& api;
  SQLHENV environment = nullptr;
  SQLHDBC connection = nullptr;  // allocated only while connected
  // Counts the opens, so that a query can tell that the statement it
  // prepared belongs to an earlier connection.
  uint64_t generation = 0;
};

#endif  // HERBAL_DATAACCESS_CONNECTIONIMPL_H_
