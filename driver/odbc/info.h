// SQLGetInfo and SQLGetFunctions: what the driver tells applications about
// itself. Values describe a read-only, forward-only driver of ODBC 3.00
// whose SQL is a SELECT subset; text converts to wide text (SQL_CVT_WCHAR),
// which is how Qt decides to use the wide interface.
#ifndef HERBAL_DRIVER_ODBC_INFO_H_
#define HERBAL_DRIVER_ODBC_INFO_H_

#include "driver/odbc/connection.h"
#include "driver/odbc/text.h"

namespace herbal::odbc {

// Writes the value of `info_type`: a string (into `text`, length in bytes in
// *length), or a 16- or 32-bit number into text.buffer. HY096 for an
// unknown type.
SQLRETURN GetInfo(Connection& connection, SQLUSMALLINT info_type, const StringTarget& text,
                  SQLSMALLINT* length);

SQLRETURN GetFunctions(Connection& connection, SQLUSMALLINT function, SQLUSMALLINT* supported);

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_INFO_H_
