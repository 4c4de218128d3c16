// A small ODBC application for the driver's tests: it talks to the driver
// through the real driver manager (libodbc), with the 8-bit or the wide API,
// and returns rows and diagnostics as UTF-8 so tests can compare them.
#ifndef HERBAL_DRIVER_ODBC_TESTING_ODBC_TEST_CLIENT_H_
#define HERBAL_DRIVER_ODBC_TESTING_ODBC_TEST_CLIENT_H_

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

namespace herbal::odbc::testing {

enum class Api { kAnsi, kWide };

struct Diag {
  std::string sqlstate;
  std::string message;  // as the driver manager reports it, UTF-8
};

using Value = std::optional<std::string>;  // nullopt is NULL
using Row = std::vector<Value>;

struct QueryResult {
  SQLRETURN rc = SQL_ERROR;
  std::vector<std::string> columns;
  std::vector<Row> rows;
  Diag diag;  // the first record of the failing (or warning) call
};

class OdbcTestClient {
 public:
  OdbcTestClient();
  ~OdbcTestClient();
  OdbcTestClient(const OdbcTestClient&) = delete;
  OdbcTestClient& operator=(const OdbcTestClient&) = delete;

  // SQLDriverConnect (NOPROMPT) with the given API; stores the first
  // diagnostic in *diag when given, and the output connection string (UTF-8).
  SQLRETURN Connect(const std::string& connection_string, Api api, Diag* diag = nullptr);
  const std::string& out_connection_string() const { return out_connection_string_; }
  SQLRETURN Disconnect();

  // Prepares `sql`, binds each parameter as text of `api`'s kind (SQL_C_CHAR
  // UTF-8 or SQL_C_WCHAR), executes, and reads every column of every row by
  // SQLGetData in pieces of `chunk_bytes` (joined back together).
  QueryResult Query(const std::string& sql, const std::vector<Value>& params, Api api,
                    size_t chunk_bytes = 4096);

  SQLHDBC dbc() const { return dbc_; }
  // The first diagnostic record, read with `api`'s SQLGetDiagRec.
  static Diag FirstDiag(SQLSMALLINT type, SQLHANDLE handle, Api api = Api::kWide);

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
  std::string out_connection_string_;
};

}  // namespace herbal::odbc::testing

#endif  // HERBAL_DRIVER_ODBC_TESTING_ODBC_TEST_CLIENT_H_
