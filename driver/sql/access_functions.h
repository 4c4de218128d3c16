// Access's built-in functions and the ODBC scalar functions, as SQLite
// functions on one connection.
//
// RegisterAccessFunctions adds IIf, Nz, Switch, UCase, LCase, Len, Left,
// Right, Mid, InStr, Trim, LTrim, RTrim, Space, String, Val, CStr, CInt, CLng,
// CDbl, CDate, IsNull, Abs, Int, Fix, Round, Sgn, Now, Date, Year, Month, Day,
// Hour, Minute, Second, DateAdd, DateDiff, DatePart, Format and the ODBC
// scalar functions that {fn ...} reaches (listed in kOdbcScalarFunctions).
// Names are case-insensitive, as all SQLite function names. Functions whose
// result depends only on their arguments are registered deterministic; Now,
// Date and the other clock readers are not. Dates are text
// 'YYYY-MM-DD HH:MM:SS'. Text lengths and positions count UTF-16 code units,
// as Access does (a character outside the BMP counts 2).
// Returns OK, or the error SQLite gave while registering (the connection is
// then unchanged only in part; close it).
#ifndef HERBAL_DRIVER_SQL_ACCESS_FUNCTIONS_H_
#define HERBAL_DRIVER_SQL_ACCESS_FUNCTIONS_H_

#include <sqlite3.h>

#include "common/status.h"

namespace herbal::driver::sql {

// REQUIRES: db is an open connection; it must outlive nothing registered here
// (the functions hold no state of their own).
herbal::Status RegisterAccessFunctions(sqlite3* db);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_ACCESS_FUNCTIONS_H_
