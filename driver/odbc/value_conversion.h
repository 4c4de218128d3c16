// Conversions between the core's values (text, or bytes for Binary/OLE) and
// the C buffers that applications bind, plus the SQL type each core column
// type is reported as.
#ifndef HERBAL_DRIVER_ODBC_VALUE_CONVERSION_H_
#define HERBAL_DRIVER_ODBC_VALUE_CONVERSION_H_

#include <string>

#include "driver/core/database.h"
#include "driver/odbc/diagnostics.h"
#include "driver/odbc/odbc_headers.h"
#include "driver/odbc/text.h"
#include "driver/sql/engine/engine.h"

namespace herbal::odbc {

// How a core column type appears through ODBC.
struct SqlTypeInfo {
  SQLSMALLINT sql_type;  // concise type (SQL_TYPE_TIMESTAMP for ODBC 3)
  SQLULEN column_size;   // characters, digits or bytes
  SQLSMALLINT decimal_digits;
  SQLLEN octet_length;    // bytes of the value in its natural C type
  SQLLEN display_size;    // characters needed to show it
  const char* type_name;  // Access's name for it
  bool is_unsigned;
  bool case_sensitive;
  SQLSMALLINT num_prec_radix;  // 10, 2 or 0
  const char* literal_prefix;  // "" when none
  const char* literal_suffix;
  SQLSMALLINT default_c_type;
};
// Through the 8-bit API (`api` kUtf8) the sizes of Text say how many bytes
// its longest value takes in UTF-8, 3 per UTF-16 unit (a surrogate pair's 4
// bytes fit its two units' 6), so that a client binding SQL_C_CHAR buffers
// by column size, display size or octet length never cuts a value; through
// the wide API they count characters (octet length: UTF-16 bytes).
SqlTypeInfo DescribeType(const driver::ColumnInfo& column, SQLINTEGER odbc_version,
                         Charset api = Charset::kUtf16);

// A parameter as SQLBindParameter recorded it.
struct ParameterBinding {
  SQLSMALLINT c_type = SQL_C_DEFAULT;
  SQLSMALLINT sql_type = SQL_VARCHAR;
  SQLULEN column_size = 0;
  SQLSMALLINT decimal_digits = 0;
  SQLPOINTER value = nullptr;
  SQLLEN buffer_length = 0;
  SQLLEN* indicator = nullptr;
};

// Whether the bound length (`offset` applied) asks for the value at
// execution: SQL_DATA_AT_EXEC or SQL_LEN_DATA_AT_EXEC(n).
bool IsDataAtExecution(const ParameterBinding& binding, SQLLEN offset);
// The C type a parameter is read as (SQL_C_DEFAULT resolved by its SQL type).
SQLSMALLINT ParameterCType(const ParameterBinding& binding);
// Bytes of a value of a fixed-size C type; 0 for text and binary.
size_t FixedCTypeSize(SQLSMALLINT c_type);

// Reads the bound value of parameter `number` (1-based, for messages) and
// converts it to the SQL type the application named, as the engine's
// parameter: character types give text, integer types integers, BIT -1 or 0
// (Access's Yes and No), REAL/FLOAT/DOUBLE/NUMERIC/DECIMAL numbers (text that
// is no number: 22018), date and time types 'YYYY-MM-DD hh:mm:ss' (a date at
// midnight, a time on 1899-12-30, as Access keeps them), binary types bytes;
// an unknown SQL type keeps the C value's kind. SQL_NULL_DATA gives NULL.
// `offset` is the parameter bind offset in bytes. Errors (added to `diag`):
// 22018 for 8-bit text that is not UTF-8, 07006 for a date or bytes sent as
// a number, HY010 for a value sent at execution (the
// statement reads those through data_at_execution.h), HYC00 for unknown C types, HY009 for a
// missing value pointer.
SQLRETURN RenderParameter(const ParameterBinding& binding, SQLLEN offset, size_t number,
                          Diagnostics& diag, driver::sql::Parameter* out);

// Progress of SQLGetData through one column of the current row.
struct ChunkState {
  bool started = false;
  bool finished = false;
  std::string bytes;  // the whole value in the target's representation
  size_t offset = 0;  // bytes already returned
};

// Writes one cell into an application buffer as `c_type`. Text targets
// (SQL_C_CHAR: UTF-8, SQL_C_WCHAR: UTF-16; Binary/OLE as hex digits) and
// SQL_C_BINARY (raw bytes; text as its UTF-16 bytes) are returned in
// pieces when `chunk` is given (SQLGetData): each piece NUL-terminated, a
// UTF-8 piece cut between whole characters, a UTF-16 or binary piece filling
// the buffer (a surrogate pair may straddle two pieces), with the remaining
// length in *indicator and 01004 until the last; SQL_NO_DATA once everything
// was returned. Without `chunk` (bound columns) a value that does not fit is
// cut between whole characters with 01004.
// Numbers and timestamps are parsed from the core's text (22018 when it is
// not one, 22003 when out of range, 01S07 for a dropped fraction).
SQLRETURN WriteCell(const driver::Cell& cell, const driver::ColumnInfo& column,
                    SQLINTEGER odbc_version, SQLSMALLINT c_type, SQLPOINTER target,
                    SQLLEN buffer_length, SQLLEN* indicator, ChunkState* chunk, Diagnostics& diag);

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_VALUE_CONVERSION_H_
