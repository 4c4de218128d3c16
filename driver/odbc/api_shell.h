// The frame of every exported function: find the handle by its magic value
// (else SQL_INVALID_HANDLE), take the connection's lock, clear the handle's
// diagnostics, check the call order, run the body, and turn any escaping C++
// exception into HY001 (out of memory) or HY000, so none crosses the C
// interface. The 8-bit and wide entry points share the bodies declared here.
#ifndef HERBAL_DRIVER_ODBC_API_SHELL_H_
#define HERBAL_DRIVER_ODBC_API_SHELL_H_

#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "driver/odbc/connection.h"
#include "driver/odbc/environment.h"
#include "driver/odbc/statement.h"
#include "driver/odbc/text.h"

namespace herbal::odbc {

template <typename Body>
SQLRETURN Guarded(Diagnostics& diag, Body&& body) noexcept {
  try {
    SQLRETURN rc = body();
    diag.set_return_code(rc);
    return rc;
  } catch (const std::bad_alloc&) {
    try {
      return diag.Fail(DriverError::kMemory);
    } catch (...) {
      return SQL_ERROR;
    }
  } catch (...) {
    try {
      return diag.Fail(DriverError::kGeneral, "unexpected internal error");
    } catch (...) {
      return SQL_ERROR;
    }
  }
}

template <typename Body>
SQLRETURN OnEnvironment(SQLHANDLE handle, Body&& body) noexcept {
  Environment* env = Handle::As<Environment>(handle);
  if (env == nullptr) return SQL_INVALID_HANDLE;
  return Guarded(env->diagnostics(), [&] {
    std::lock_guard<std::mutex> lock(env->mutex());
    env->diagnostics().Clear();
    return body(*env);
  });
}

template <typename Body>
SQLRETURN OnConnection(SQLHANDLE handle, Body&& body) noexcept {
  Connection* dbc = Handle::As<Connection>(handle);
  if (dbc == nullptr) return SQL_INVALID_HANDLE;
  return Guarded(dbc->diagnostics(), [&] {
    std::lock_guard<std::mutex> lock(dbc->mutex());
    dbc->diagnostics().Clear();
    return body(*dbc);
  });
}

template <typename Body>
SQLRETURN OnStatement(SQLHANDLE handle, std::optional<StatementCall> call, Body&& body) noexcept {
  Statement* stmt = Handle::As<Statement>(handle);
  if (stmt == nullptr) return SQL_INVALID_HANDLE;
  return Guarded(stmt->diagnostics(), [&] {
    std::lock_guard<std::mutex> lock(stmt->connection()->mutex());
    stmt->diagnostics().Clear();
    if (call) {
      SQLRETURN rc = stmt->CheckCallOrder(*call);
      if (rc != SQL_SUCCESS) return rc;
    }
    return body(*stmt);
  });
}

// Bodies shared by the 8-bit and the wide entry points. Text arrives
// already converted to UTF-16 (connection strings to UTF-8, their bytes kept).
SQLRETURN DriverConnectBody(Connection& dbc, const std::string& connection_string,
                            const StringTarget& out, SQLSMALLINT* out_length);
SQLRETURN ConnectBody(Connection& dbc, const std::string& dsn, const std::string& password);
SQLRETURN GetDiagRecBody(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT record,
                         Charset charset, void* sqlstate, SQLINTEGER* native,
                         const StringTarget& message, SQLSMALLINT* message_length);
SQLRETURN GetDiagFieldBody(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT record,
                           SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT buffer_length,
                           SQLSMALLINT* length, Charset charset);
SQLRETURN NativeSqlBody(Connection& dbc, const std::u16string& sql, const StringTarget& out,
                        SQLINTEGER* out_length);

// A catalog argument from an 8-bit or wide pointer: nullopt for null.
std::optional<std::u16string> CatalogArg(const SQLCHAR* text, SQLSMALLINT length, bool* valid);
std::optional<std::u16string> CatalogArg(const SQLWCHAR* text, SQLSMALLINT length);

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_API_SHELL_H_
