#include "driver/odbc/testing/odbc_test_client.h"

#include <sqlucode.h>

#include <algorithm>
#include <cstring>

#include "common/unicode.h"

namespace herbal::odbc::testing {
namespace {

std::u16string Wide(const std::string& utf8) { return Utf8ToUtf16(utf8).value_or(u"\uFFFD"); }

SQLWCHAR* W(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }

}  // namespace

OdbcTestClient::OdbcTestClient() {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
}

OdbcTestClient::~OdbcTestClient() {
  if (connected_) SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

Diag OdbcTestClient::FirstDiag(SQLSMALLINT type, SQLHANDLE handle, Api api) {
  Diag diag;
  if (api == Api::kAnsi) {
    SQLCHAR state[6] = {0};
    SQLCHAR message[8192] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(
            SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) {
      diag.sqlstate = reinterpret_cast<char*>(state);
      diag.message = reinterpret_cast<char*>(message);
    }
    return diag;
  }
  SQLWCHAR state[6] = {0};
  SQLWCHAR message[4096] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, 1, state, &native, message, 4096, &length))) {
    diag.sqlstate = Utf16ToUtf8(reinterpret_cast<const char16_t*>(state));
    diag.message = Utf16ToUtf8(reinterpret_cast<const char16_t*>(message));
  }
  return diag;
}

SQLRETURN OdbcTestClient::Connect(const std::string& connection_string, Api api, Diag* diag) {
  SQLRETURN rc;
  if (api == Api::kWide) {
    std::u16string in = Wide(connection_string);
    SQLWCHAR out[1024];
    SQLSMALLINT out_length = 0;
    rc = SQLDriverConnectW(dbc_, nullptr, W(in), static_cast<SQLSMALLINT>(in.size()), out, 1024,
                           &out_length, SQL_DRIVER_NOPROMPT);
    out_connection_string_ =
        SQL_SUCCEEDED(rc) ? Utf16ToUtf8(std::u16string(
                                reinterpret_cast<const char16_t*>(out),
                                static_cast<size_t>(std::min<SQLSMALLINT>(out_length, 1023))))
                          : "";
  } else {
    SQLCHAR out[1024];
    SQLSMALLINT out_length = 0;
    rc = SQLDriverConnect(dbc_, nullptr,
                          reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection_string.c_str())),
                          SQL_NTS, out, sizeof out, &out_length, SQL_DRIVER_NOPROMPT);
    out_connection_string_ =
        SQL_SUCCEEDED(rc)
            ? std::string(reinterpret_cast<const char*>(out),
                          static_cast<size_t>(std::min<SQLSMALLINT>(out_length, 1023)))
            : "";
  }
  connected_ = SQL_SUCCEEDED(rc);
  if (diag) *diag = FirstDiag(SQL_HANDLE_DBC, dbc_, api);
  return rc;
}

SQLRETURN OdbcTestClient::Disconnect() {
  connected_ = false;
  return SQLDisconnect(dbc_);
}

QueryResult OdbcTestClient::Query(const std::string& sql, const std::vector<Value>& params, Api api,
                                  size_t chunk_bytes) {
  QueryResult result;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) {
    result.diag = FirstDiag(SQL_HANDLE_DBC, dbc_);
    return result;
  }
  auto fail = [&](SQLRETURN rc) {
    result.rc = rc;
    result.diag = FirstDiag(SQL_HANDLE_STMT, stmt, api);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return result;
  };
  std::u16string wide_sql = Wide(sql);
  SQLRETURN rc =
      api == Api::kWide
          ? SQLPrepareW(stmt, W(wide_sql), SQL_NTS)
          : SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  if (!SQL_SUCCEEDED(rc)) return fail(rc);

  // Parameter buffers must live until SQLExecute.
  std::vector<std::u16string> wide(params.size());
  std::vector<std::string> narrow(params.size());
  std::vector<SQLLEN> lengths(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    const auto number = static_cast<SQLUSMALLINT>(i + 1);
    if (api == Api::kWide) {
      wide[i] = params[i] ? Wide(*params[i]) : u"";
      lengths[i] = params[i] ? static_cast<SQLLEN>(wide[i].size() * 2) : SQL_NULL_DATA;
      rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                            wide[i].size() + 1, 0, W(wide[i]), lengths[i], &lengths[i]);
    } else {
      narrow[i] = params[i].value_or("");
      lengths[i] = params[i] ? SQL_NTS : SQL_NULL_DATA;
      rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                            narrow[i].size() + 1, 0, narrow[i].data(), 0, &lengths[i]);
    }
    if (!SQL_SUCCEEDED(rc)) return fail(rc);
  }
  rc = SQLExecute(stmt);
  if (!SQL_SUCCEEDED(rc)) return fail(rc);

  SQLSMALLINT count = 0;
  SQLNumResultCols(stmt, &count);
  for (SQLSMALLINT c = 1; c <= count; ++c) {
    SQLWCHAR name[256];
    SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeColW(stmt, static_cast<SQLUSMALLINT>(c), name, 256, &name_length, &type, &size,
                    &digits, &nullable);
    result.columns.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t*>(name)));
  }
  std::vector<char> buffer(chunk_bytes);
  while ((rc = SQLFetch(stmt)) != SQL_NO_DATA) {
    if (!SQL_SUCCEEDED(rc)) return fail(rc);
    Row row;
    for (SQLSMALLINT c = 1; c <= count; ++c) {
      std::u16string wide_value;
      std::string narrow_value;
      bool is_null = false;
      while (true) {
        SQLLEN indicator = 0;
        rc = SQLGetData(stmt, static_cast<SQLUSMALLINT>(c),
                        api == Api::kWide ? SQL_C_WCHAR : SQL_C_CHAR, buffer.data(),
                        static_cast<SQLLEN>(buffer.size()), &indicator);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) return fail(rc);
        if (indicator == SQL_NULL_DATA) {
          is_null = true;
          break;
        }
        if (api == Api::kWide) {
          wide_value += reinterpret_cast<const char16_t*>(buffer.data());
        } else {
          narrow_value += buffer.data();
        }
        if (rc == SQL_SUCCESS) break;
      }
      if (is_null) {
        row.push_back(std::nullopt);
      } else {
        row.push_back(api == Api::kWide ? Utf16ToUtf8(wide_value) : narrow_value);
      }
    }
    result.rows.push_back(std::move(row));
  }
  result.rc = SQL_SUCCESS;
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return result;
}

}  // namespace herbal::odbc::testing
