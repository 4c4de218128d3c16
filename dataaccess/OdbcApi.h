// The entry points of unixODBC's driver manager (libodbc.so.2) and installer
// (libodbcinst.so.2), loaded at run time with dlopen.
//
// Why not link them: a program linked against libodbc does not start at all
// on a system without it, while the connection component must be created and
// fail with a clear EOleSysError ("Error creating object. ...") that the
// start-up failure box can show. Loading by hand gives exactly that.
//
// The tables are loaded once per process and live until it exits; the
// returned references stay valid for that whole time.
#ifndef HERBAL_DATAACCESS_ODBCAPI_H_
#define HERBAL_DATAACCESS_ODBCAPI_H_

#include <sql.h>
#include <sqlext.h>

#include "common/SysUtils.h"

namespace herbal::dataaccess {

struct OdbcApi {
  decltype(&::SQLAllocHandle) AllocHandle;
  decltype(&::SQLFreeHandle) FreeHandle;
  decltype(&::SQLSetEnvAttr) SetEnvAttr;
  decltype(&::SQLSetConnectAttr) SetConnectAttr;
  decltype(&::SQLDriverConnectW) DriverConnectW;
  decltype(&::SQLDisconnect) Disconnect;
  decltype(&::SQLPrepareW) PrepareW;
  decltype(&::SQLBindParameter) BindParameter;
  decltype(&::SQLExecute) Execute;
  decltype(&::SQLNumResultCols) NumResultCols;
  decltype(&::SQLDescribeColW) DescribeColW;
  decltype(&::SQLFetch) Fetch;
  decltype(&::SQLGetData) GetData;
  decltype(&::SQLFreeStmt) FreeStmt;
  decltype(&::SQLGetDiagRecW) GetDiagRecW;
};

// The message of the EOleSysError raised when the driver manager is missing.
inline constexpr const char kMissingDataAccessMessage[] =
    "Error creating object.  Please verify that the Microsoft Data Access "
    "Components 2.1 (or later) have been properly installed";

// Loads `library` (default: the system's driver manager) and resolves every
// entry point. Throws EOleSysError(kMissingDataAccessMessage) when the
// library or one of its functions is missing. A library name other than the
// default is loaded afresh on every call (tests use it to simulate a missing
// driver manager); the default one is loaded once and cached.
const OdbcApi& LoadOdbcApi(const char* library = nullptr);

// The installer's SQLConfigDataSource (8-bit version), or nullptr when the
// installer library cannot be loaded. Loaded once and cached.
using ConfigDataSourceFunction = BOOL (*)(HWND, WORD, LPCSTR, LPCSTR);
ConfigDataSourceFunction LoadConfigDataSource();

}  // namespace herbal::dataaccess

#endif  // HERBAL_DATAACCESS_ODBCAPI_H_
