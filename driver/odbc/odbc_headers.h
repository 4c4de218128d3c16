// The unixODBC headers the boundary needs, in the order they must come.
// SQLWCHAR is 16 bits on the platforms we build for (unixODBC's default);
// the static_assert keeps a build with 4-byte SQLWCHAR from going unnoticed.
#ifndef HERBAL_DRIVER_ODBC_ODBC_HEADERS_H_
#define HERBAL_DRIVER_ODBC_ODBC_HEADERS_H_

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

static_assert(sizeof(SQLWCHAR) == 2, "the driver expects UTF-16 SQLWCHAR");

#endif  // HERBAL_DRIVER_ODBC_ODBC_HEADERS_H_
