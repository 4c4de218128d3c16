// The diagnostic area of one handle: the records of the last call, read back
// through SQLGetDiagRec/SQLGetDiagField. Every exported function clears it on
// entry. Messages never contain a password: nothing that adds a record is
// ever given one.
#ifndef HERBAL_DRIVER_ODBC_DIAGNOSTICS_H_
#define HERBAL_DRIVER_ODBC_DIAGNOSTICS_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "driver/odbc/odbc_headers.h"
#include "driver/odbc/sqlstate.h"

namespace herbal::odbc {

struct DiagRecord {
  std::string sqlstate;    // five ASCII characters
  std::u16string message;  // with the driver's prefix
  SQLINTEGER native = 0;
};

class Diagnostics {
 public:
  void Clear();

  // Adds a record for a boundary condition; `detail` (UTF-8) follows the
  // standard text after ": " when not empty. Fail returns SQL_ERROR and Warn
  // SQL_SUCCESS_WITH_INFO, so callers can `return diag.Fail(...)`.
  SQLRETURN Fail(DriverError error, std::string_view detail = {});
  SQLRETURN Warn(DriverError error, std::string_view detail = {});
  // Adds a record for a core error; the core's message is the text.
  SQLRETURN Fail(const herbal::Status& status, ErrorContext context);

  const std::vector<DiagRecord>& records() const { return records_; }

  // Header fields.
  SQLRETURN return_code() const { return return_code_; }
  void set_return_code(SQLRETURN code) { return_code_ = code; }
  SQLLEN row_count() const { return row_count_; }
  void set_row_count(SQLLEN count) { row_count_ = count; }

 private:
  void Add(std::string_view sqlstate, std::string_view text, std::string_view detail);

  std::vector<DiagRecord> records_;
  SQLRETURN return_code_ = SQL_SUCCESS;
  SQLLEN row_count_ = 0;
};

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_DIAGNOSTICS_H_
