// The 8-bit entry points (text is UTF-8) and those without text, each a thin
// shell over the handle classes (see api_shell.h).
#include <cstring>

#include "common/unicode.h"
#include "driver/odbc/api_shell.h"
#include "driver/odbc/info.h"
#include "driver/odbc/messages.h"

using namespace herbal::odbc;

namespace herbal::odbc {
namespace {

Diagnostics* DiagnosticsOf(SQLSMALLINT handle_type, SQLHANDLE handle) {
  switch (handle_type) {
    case SQL_HANDLE_ENV:
      if (auto* env = Handle::As<Environment>(handle)) return &env->diagnostics();
      return nullptr;
    case SQL_HANDLE_DBC:
      if (auto* dbc = Handle::As<Connection>(handle)) return &dbc->diagnostics();
      return nullptr;
    case SQL_HANDLE_STMT:
      if (auto* stmt = Handle::As<Statement>(handle)) return &stmt->diagnostics();
      return nullptr;
    default:
      return nullptr;
  }
}

// The language of the messages read through `handle`: its connection's.
MessageLanguage LanguageOf(SQLSMALLINT handle_type, SQLHANDLE handle) {
  if (handle_type == SQL_HANDLE_DBC) {
    if (auto* dbc = Handle::As<Connection>(handle)) return dbc->message_language();
  } else if (handle_type == SQL_HANDLE_STMT) {
    if (auto* stmt = Handle::As<Statement>(handle)) return stmt->connection()->message_language();
  }
  return MessageLanguage::kClientLocale;
}

// "ISO 9075" for SQLSTATE classes of the SQL standard, "ODBC 3.0" for those
// ODBC defines (01S.., HY, IM, ...).
std::u16string ClassOrigin(const std::string& sqlstate, bool subclass) {
  static constexpr const char* kOdbcClasses[] = {"HY", "IM"};
  for (const char* c : kOdbcClasses) {
    if (sqlstate.compare(0, 2, c) == 0) return u"ODBC 3.0";
  }
  if (subclass && sqlstate.size() == 5 && sqlstate[2] == 'S') return u"ODBC 3.0";
  return u"ISO 9075";
}

}  // namespace

SQLRETURN ConnectBody(Connection& dbc, const std::string& dsn, const std::string& password) {
  KeywordList keys;
  keys.Set("DSN", dsn);
  if (!password.empty()) keys.Set("PWD", password);
  return dbc.Connect(keys);
}

SQLRETURN DriverConnectBody(Connection& dbc, const std::string& connection_string,
                            const StringTarget& out, SQLSMALLINT* out_length) {
  // No prompt is ever shown, whatever the completion mode: the keys given
  // (and those of the named data source) must be enough.
  SQLRETURN rc = dbc.Connect(KeywordList::FromConnectionString(connection_string));
  if (!SQL_SUCCEEDED(rc)) return rc;
  std::u16string text = Utf8ToUtf16(dbc.OutConnectionString()).value_or(u"");
  if (WriteString(text, out, out_length)) {
    return dbc.diagnostics().Warn(DriverError::kStringTruncated);
  }
  return SQL_SUCCESS;
}

SQLRETURN GetDiagRecBody(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT record,
                         Charset charset, void* sqlstate, SQLINTEGER* native,
                         const StringTarget& message, SQLSMALLINT* message_length) {
  Diagnostics* diag = DiagnosticsOf(handle_type, handle);
  if (diag == nullptr) return SQL_INVALID_HANDLE;
  try {
    if (record < 1 || message.capacity < 0) return SQL_ERROR;
    if (static_cast<size_t>(record) > diag->records().size()) return SQL_NO_DATA;
    const DiagRecord& r = diag->records()[static_cast<size_t>(record) - 1];
    if (sqlstate != nullptr) {
      StringTarget state{sqlstate, 6, charset, Unit::kCharacters};
      WriteString(Widen(r.sqlstate), state, static_cast<SQLLEN*>(nullptr));
    }
    if (native) *native = r.native;
    return WriteString(MessageIn(r.message, LanguageOf(handle_type, handle)), message,
                       message_length)
               ? SQL_SUCCESS_WITH_INFO
               : SQL_SUCCESS;
  } catch (...) {
    return SQL_ERROR;
  }
}

SQLRETURN GetDiagFieldBody(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT record,
                           SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT buffer_length,
                           SQLSMALLINT* length, Charset charset) {
  Diagnostics* diag = DiagnosticsOf(handle_type, handle);
  if (diag == nullptr) return SQL_INVALID_HANDLE;
  try {
    StringTarget text{value, buffer_length, charset, Unit::kBytes};
    auto put_text = [&](std::u16string_view s) -> SQLRETURN {
      return WriteString(s, text, length) ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    };
    auto put = [&](auto number) -> SQLRETURN {
      if (value) std::memcpy(value, &number, sizeof number);
      if (length) *length = sizeof number;
      return SQL_SUCCESS;
    };
    // Header fields.
    switch (field) {
      case SQL_DIAG_NUMBER:
        return put(static_cast<SQLINTEGER>(diag->records().size()));
      case SQL_DIAG_RETURNCODE:
        return put(static_cast<SQLRETURN>(diag->return_code()));
      case SQL_DIAG_ROW_COUNT:
      case SQL_DIAG_CURSOR_ROW_COUNT:
        if (handle_type != SQL_HANDLE_STMT) return SQL_ERROR;
        return put(static_cast<SQLLEN>(diag->row_count()));
      case SQL_DIAG_DYNAMIC_FUNCTION:
        if (handle_type != SQL_HANDLE_STMT) return SQL_ERROR;
        return put_text(u"");
      case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
        if (handle_type != SQL_HANDLE_STMT) return SQL_ERROR;
        return put(static_cast<SQLINTEGER>(SQL_DIAG_UNKNOWN_STATEMENT));
      default:
        break;
    }
    if (record < 1) return SQL_ERROR;
    if (static_cast<size_t>(record) > diag->records().size()) return SQL_NO_DATA;
    const DiagRecord& r = diag->records()[static_cast<size_t>(record) - 1];
    switch (field) {
      case SQL_DIAG_SQLSTATE:
        return put_text(Widen(r.sqlstate));
      case SQL_DIAG_MESSAGE_TEXT:
        return put_text(MessageIn(r.message, LanguageOf(handle_type, handle)));
      case SQL_DIAG_NATIVE:
        return put(r.native);
      case SQL_DIAG_CLASS_ORIGIN:
        return put_text(ClassOrigin(r.sqlstate, false));
      case SQL_DIAG_SUBCLASS_ORIGIN:
        return put_text(ClassOrigin(r.sqlstate, true));
      case SQL_DIAG_CONNECTION_NAME:
        return put_text(u"");
      case SQL_DIAG_SERVER_NAME:
        return put_text(u"ACCESS");
      case SQL_DIAG_COLUMN_NUMBER:
        if (handle_type != SQL_HANDLE_STMT) return SQL_ERROR;
        return put(static_cast<SQLINTEGER>(SQL_COLUMN_NUMBER_UNKNOWN));
      case SQL_DIAG_ROW_NUMBER:
        if (handle_type != SQL_HANDLE_STMT) return SQL_ERROR;
        return put(static_cast<SQLLEN>(SQL_ROW_NUMBER_UNKNOWN));
      default:
        return SQL_ERROR;
    }
  } catch (...) {
    return SQL_ERROR;
  }
}

SQLRETURN NativeSqlBody(Connection& dbc, const std::u16string& sql, const StringTarget& out,
                        SQLINTEGER* out_length) {
  // The SQL is passed to the core unchanged.
  if (WriteString(sql, out, out_length))
    return dbc.diagnostics().Warn(DriverError::kStringTruncated);
  return SQL_SUCCESS;
}

std::optional<std::u16string> CatalogArg(const SQLCHAR* text, SQLSMALLINT length, bool* valid) {
  if (text == nullptr) return std::nullopt;
  std::optional<std::u16string> value = ReadUtf8Input(text, length);
  if (!value) *valid = false;
  return value;
}

std::optional<std::u16string> CatalogArg(const SQLWCHAR* text, SQLSMALLINT length) {
  if (text == nullptr) return std::nullopt;
  return ReadUtf16Input(text, length);
}

}  // namespace herbal::odbc

namespace {

StringTarget Utf8Out(void* buffer, SQLLEN capacity) {
  return StringTarget{buffer, capacity, Charset::kUtf8, Unit::kBytes};
}

// 8-bit SQL text, or the 22018-style failure for malformed UTF-8.
std::optional<std::u16string> Utf8Sql(Diagnostics& diag, const SQLCHAR* text, SQLLEN length) {
  std::optional<std::u16string> sql = ReadUtf8Input(text, length);
  if (!sql) diag.Fail(DriverError::kInvalidCharacterValue, "the SQL text is not UTF-8");
  return sql;
}

SQLRETURN FreeHandle(SQLSMALLINT type, SQLHANDLE handle) noexcept {
  try {
    switch (type) {
      case SQL_HANDLE_ENV: {
        Environment* env = Handle::As<Environment>(handle);
        if (env == nullptr) return SQL_INVALID_HANDLE;
        env->diagnostics().Clear();
        if (env->has_connections()) return env->diagnostics().Fail(DriverError::kFunctionSequence);
        delete env;
        return SQL_SUCCESS;
      }
      case SQL_HANDLE_DBC: {
        Connection* dbc = Handle::As<Connection>(handle);
        if (dbc == nullptr) return SQL_INVALID_HANDLE;
        dbc->diagnostics().Clear();
        if (dbc->connected()) return dbc->diagnostics().Fail(DriverError::kFunctionSequence);
        Environment* env = dbc->environment();
        std::lock_guard<std::mutex> lock(env->mutex());
        env->FreeConnection(dbc);
        return SQL_SUCCESS;
      }
      case SQL_HANDLE_STMT: {
        Statement* stmt = Handle::As<Statement>(handle);
        if (stmt == nullptr) return SQL_INVALID_HANDLE;
        Connection* dbc = stmt->connection();
        std::lock_guard<std::mutex> lock(dbc->mutex());
        dbc->FreeStatement(stmt);
        return SQL_SUCCESS;
      }
      default:
        return SQL_INVALID_HANDLE;
    }
  } catch (...) {
    return SQL_ERROR;
  }
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  switch (type) {
    case SQL_HANDLE_ENV:
      if (output == nullptr) return SQL_ERROR;
      try {
        *output = static_cast<Handle*>(new Environment());
        return SQL_SUCCESS;
      } catch (...) {
        *output = SQL_NULL_HENV;
        return SQL_ERROR;
      }
    case SQL_HANDLE_DBC:
      return OnEnvironment(input, [&](Environment& env) -> SQLRETURN {
        if (output == nullptr) return env.diagnostics().Fail(DriverError::kInvalidNullPointer);
        *output = static_cast<Handle*>(env.NewConnection());
        return SQL_SUCCESS;
      });
    case SQL_HANDLE_STMT:
      return OnConnection(input, [&](Connection& dbc) -> SQLRETURN {
        if (output == nullptr) return dbc.diagnostics().Fail(DriverError::kInvalidNullPointer);
        if (!dbc.connected()) return dbc.diagnostics().Fail(DriverError::kConnectionNotOpen);
        *output = static_cast<Handle*>(dbc.NewStatement());
        return SQL_SUCCESS;
      });
    case SQL_HANDLE_DESC:
      return OnConnection(input, [&](Connection& dbc) -> SQLRETURN {
        return dbc.diagnostics().Fail(DriverError::kFeatureNotImplemented,
                                      "descriptor handles are not supported");
      });
    default:
      return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  return FreeHandle(type, handle);
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
  if (option == SQL_DROP) return FreeHandle(SQL_HANDLE_STMT, handle);
  return OnStatement(handle, std::nullopt, [&](Statement& stmt) -> SQLRETURN {
    switch (option) {
      case SQL_CLOSE:
        stmt.CloseCursor();
        return SQL_SUCCESS;
      case SQL_UNBIND:
        stmt.UnbindColumns();
        return SQL_SUCCESS;
      case SQL_RESET_PARAMS:
        stmt.ResetParameters();
        return SQL_SUCCESS;
      default:
        return stmt.diagnostics().Fail(DriverError::kInvalidAttribute, "SQLFreeStmt option");
    }
  });
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER) {
  return OnEnvironment(
      handle, [&](Environment& env) -> SQLRETURN { return env.SetAttribute(attribute, value); });
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                SQLINTEGER* length) {
  return OnEnvironment(handle, [&](Environment& env) -> SQLRETURN {
    if (length) *length = sizeof(SQLINTEGER);
    return env.GetAttribute(attribute, value);
  });
}

SQLRETURN SQL_API SQLConnect(SQLHDBC handle, SQLCHAR* dsn, SQLSMALLINT dsn_length, SQLCHAR*,
                             SQLSMALLINT, SQLCHAR* password, SQLSMALLINT password_length) {
  return OnConnection(handle, [&](Connection& dbc) -> SQLRETURN {
    std::string name(reinterpret_cast<const char*>(dsn), InputLength(dsn, dsn_length));
    std::string pwd(reinterpret_cast<const char*>(password),
                    InputLength(password, password_length));
    return ConnectBody(dbc, name, pwd);
  });
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR* in, SQLSMALLINT in_length,
                                   SQLCHAR* out, SQLSMALLINT out_capacity, SQLSMALLINT* out_length,
                                   SQLUSMALLINT) {
  return OnConnection(handle, [&](Connection& dbc) -> SQLRETURN {
    std::string text(reinterpret_cast<const char*>(in), InputLength(in, in_length));
    return DriverConnectBody(dbc, text, Utf8Out(out, out_capacity), out_length);
  });
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC handle) {
  return OnConnection(handle, [&](Connection& dbc) -> SQLRETURN { return dbc.Disconnect(); });
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER length) {
  return OnConnection(handle, [&](Connection& dbc) -> SQLRETURN {
    return dbc.SetAttribute(attribute, value, length);
  });
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER buffer_length, SQLINTEGER* length) {
  return OnConnection(handle, [&](Connection& dbc) -> SQLRETURN {
    return dbc.GetAttribute(attribute, value, buffer_length, length, false);
  });
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC handle, SQLUSMALLINT info_type, SQLPOINTER value,
                             SQLSMALLINT buffer_length, SQLSMALLINT* length) {
  return OnConnection(handle, [&](Connection& dbc) -> SQLRETURN {
    return GetInfo(dbc, info_type, Utf8Out(value, buffer_length), length);
  });
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC handle, SQLUSMALLINT function, SQLUSMALLINT* supported) {
  return OnConnection(
      handle, [&](Connection& dbc) -> SQLRETURN { return GetFunctions(dbc, function, supported); });
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT record,
                                SQLCHAR* sqlstate, SQLINTEGER* native, SQLCHAR* message,
                                SQLSMALLINT capacity, SQLSMALLINT* length) {
  return GetDiagRecBody(handle_type, handle, record, Charset::kUtf8, sqlstate, native,
                        Utf8Out(message, capacity), length);
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT record,
                                  SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT buffer_length,
                                  SQLSMALLINT* length) {
  return GetDiagFieldBody(handle_type, handle, record, field, value, buffer_length, length,
                          Charset::kUtf8);
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    std::optional<std::u16string> sql = Utf8Sql(stmt.diagnostics(), text, length);
    return sql ? stmt.Prepare(*sql) : SQL_ERROR;
  });
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    std::optional<std::u16string> sql = Utf8Sql(stmt.diagnostics(), text, length);
    return sql ? stmt.ExecDirect(*sql) : SQL_ERROR;
  });
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT handle) {
  return OnStatement(handle, StatementCall::kExecute,
                     [&](Statement& stmt) -> SQLRETURN { return stmt.Execute(); });
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT handle, SQLSMALLINT* count) {
  return OnStatement(handle, StatementCall::kDescribeParams,
                     [&](Statement& stmt) -> SQLRETURN { return stmt.NumParams(count); });
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT* sql_type,
                                   SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable) {
  return OnStatement(handle, StatementCall::kDescribeParams, [&](Statement& stmt) -> SQLRETURN {
    return stmt.DescribeParam(number, sql_type, size, digits, nullable);
  });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT io_type,
                                   SQLSMALLINT c_type, SQLSMALLINT sql_type, SQLULEN size,
                                   SQLSMALLINT digits, SQLPOINTER value, SQLLEN buffer_length,
                                   SQLLEN* indicator) {
  return OnStatement(handle, std::nullopt, [&](Statement& stmt) -> SQLRETURN {
    return stmt.BindParameter(number, io_type, c_type, sql_type, size, digits, value, buffer_length,
                              indicator);
  });
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
  return OnStatement(handle, StatementCall::kDescribeResult,
                     [&](Statement& stmt) -> SQLRETURN { return stmt.NumResultCols(count); });
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT number, SQLCHAR* name,
                                 SQLSMALLINT capacity, SQLSMALLINT* name_length,
                                 SQLSMALLINT* sql_type, SQLULEN* size, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable) {
  return OnStatement(handle, StatementCall::kDescribeResult, [&](Statement& stmt) -> SQLRETURN {
    return stmt.DescribeCol(number, Utf8Out(name, capacity), name_length, sql_type, size, digits,
                            nullable);
  });
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field,
                                  SQLPOINTER text, SQLSMALLINT capacity, SQLSMALLINT* length,
                                  SQLLEN* numeric) {
  return OnStatement(handle, StatementCall::kDescribeResult, [&](Statement& stmt) -> SQLRETURN {
    return stmt.ColAttribute(number, field, Utf8Out(text, capacity), length, numeric);
  });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
  return OnStatement(handle, StatementCall::kRowCount,
                     [&](Statement& stmt) -> SQLRETURN { return stmt.RowCount(count); });
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT c_type,
                             SQLPOINTER target, SQLLEN buffer_length, SQLLEN* indicator) {
  return OnStatement(handle, std::nullopt, [&](Statement& stmt) -> SQLRETURN {
    return stmt.BindCol(number, c_type, target, buffer_length, indicator);
  });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
  return OnStatement(handle, StatementCall::kFetch,
                     [&](Statement& stmt) -> SQLRETURN { return stmt.Fetch(SQL_FETCH_NEXT, 0); });
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN offset) {
  return OnStatement(handle, StatementCall::kFetch,
                     [&](Statement& stmt) -> SQLRETURN { return stmt.Fetch(orientation, offset); });
}

SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT handle, SQLUSMALLINT orientation, SQLLEN offset,
                                   SQLULEN* rows_fetched, SQLUSMALLINT* row_status) {
  return OnStatement(handle, StatementCall::kFetch, [&](Statement& stmt) -> SQLRETURN {
    return stmt.ExtendedFetch(orientation, offset, rows_fetched, row_status);
  });
}

SQLRETURN SQL_API SQLSetPos(SQLHSTMT handle, SQLSETPOSIROW row, SQLUSMALLINT operation,
                            SQLUSMALLINT lock) {
  return OnStatement(handle, StatementCall::kGetData, [&](Statement& stmt) -> SQLRETURN {
    return stmt.SetPos(row, operation, lock);
  });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT c_type,
                             SQLPOINTER target, SQLLEN buffer_length, SQLLEN* indicator) {
  return OnStatement(handle, StatementCall::kGetData, [&](Statement& stmt) -> SQLRETURN {
    return stmt.GetData(number, c_type, target, buffer_length, indicator);
  });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT handle) {
  return OnStatement(handle, std::nullopt,
                     [&](Statement& stmt) -> SQLRETURN { return stmt.MoreResults(); });
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT handle) {
  return OnStatement(handle, StatementCall::kCloseCursor, [&](Statement& stmt) -> SQLRETURN {
    stmt.CloseCursor();
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT handle) {
  Statement* stmt = Handle::As<Statement>(handle);
  if (stmt == nullptr) return SQL_INVALID_HANDLE;
  // A call running on another thread holds the connection's lock: it is
  // asked to stop without waiting for it, and returns HY008 itself.
  stmt->RequestCancel();
  std::unique_lock<std::mutex> lock(stmt->connection()->mutex(), std::try_to_lock);
  if (!lock.owns_lock()) return SQL_SUCCESS;
  // Nothing runs: only a wait for data at execution can be cancelled.
  return Guarded(stmt->diagnostics(), [&]() -> SQLRETURN {
    stmt->diagnostics().Clear();
    stmt->CancelDataAtExecution();
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLCancelHandle(SQLSMALLINT type, SQLHANDLE handle) {
  if (type == SQL_HANDLE_STMT) return SQLCancel(handle);
  if (type != SQL_HANDLE_DBC) return SQL_INVALID_HANDLE;
  // No connection function runs asynchronously: there is nothing to stop.
  return Handle::As<Connection>(handle) == nullptr ? SQL_INVALID_HANDLE : SQL_SUCCESS;
}

SQLRETURN SQL_API SQLParamData(SQLHSTMT handle, SQLPOINTER* token) {
  return OnStatement(handle, StatementCall::kParamData,
                     [&](Statement& stmt) -> SQLRETURN { return stmt.ParamData(token); });
}

SQLRETURN SQL_API SQLPutData(SQLHSTMT handle, SQLPOINTER data, SQLLEN length) {
  return OnStatement(handle, StatementCall::kParamData,
                     [&](Statement& stmt) -> SQLRETURN { return stmt.PutData(data, length); });
}

SQLRETURN SQL_API SQLTables(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalog_length,
                            SQLCHAR* schema, SQLSMALLINT schema_length, SQLCHAR* table,
                            SQLSMALLINT table_length, SQLCHAR* types, SQLSMALLINT types_length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    bool valid = true;
    auto c = CatalogArg(catalog, catalog_length, &valid);
    auto s = CatalogArg(schema, schema_length, &valid);
    auto t = CatalogArg(table, table_length, &valid);
    auto y = CatalogArg(types, types_length, &valid);
    if (!valid) return stmt.diagnostics().Fail(DriverError::kInvalidCharacterValue, "not UTF-8");
    return stmt.Tables(c, s, t, y);
  });
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                             SQLCHAR* table, SQLSMALLINT table_length, SQLCHAR* column,
                             SQLSMALLINT column_length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    bool valid = true;
    auto t = CatalogArg(table, table_length, &valid);
    auto c = CatalogArg(column, column_length, &valid);
    if (!valid) return stmt.diagnostics().Fail(DriverError::kInvalidCharacterValue, "not UTF-8");
    return stmt.Columns(t, c, Charset::kUtf8);
  });
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                 SQLCHAR* table, SQLSMALLINT table_length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    bool valid = true;
    auto t = CatalogArg(table, table_length, &valid);
    if (!valid) return stmt.diagnostics().Fail(DriverError::kInvalidCharacterValue, "not UTF-8");
    return stmt.PrimaryKeys(t);
  });
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                SQLCHAR* table, SQLSMALLINT table_length, SQLUSMALLINT unique,
                                SQLUSMALLINT) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    bool valid = true;
    auto t = CatalogArg(table, table_length, &valid);
    if (!valid) return stmt.diagnostics().Fail(DriverError::kInvalidCharacterValue, "not UTF-8");
    return stmt.Statistics(t, unique);
  });
}

SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                 SQLCHAR* primary_table, SQLSMALLINT primary_length, SQLCHAR*,
                                 SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR* foreign_table,
                                 SQLSMALLINT foreign_length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    bool valid = true;
    auto p = CatalogArg(primary_table, primary_length, &valid);
    auto f = CatalogArg(foreign_table, foreign_length, &valid);
    if (!valid) return stmt.diagnostics().Fail(DriverError::kInvalidCharacterValue, "not UTF-8");
    return stmt.ForeignKeys(p, f);
  });
}

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT handle, SQLUSMALLINT identifier_type, SQLCHAR*,
                                    SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR* table,
                                    SQLSMALLINT table_length, SQLUSMALLINT, SQLUSMALLINT) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    bool valid = true;
    auto t = CatalogArg(table, table_length, &valid);
    if (!valid) return stmt.diagnostics().Fail(DriverError::kInvalidCharacterValue, "not UTF-8");
    return stmt.SpecialColumns(identifier_type, t, Charset::kUtf8);
  });
}

SQLRETURN SQL_API SQLProcedures(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                SQLCHAR* procedure, SQLSMALLINT procedure_length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    bool valid = true;
    auto p = CatalogArg(procedure, procedure_length, &valid);
    if (!valid) return stmt.diagnostics().Fail(DriverError::kInvalidCharacterValue, "not UTF-8");
    return stmt.Procedures(p);
  });
}

SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                      SQLCHAR* procedure, SQLSMALLINT procedure_length,
                                      SQLCHAR* column, SQLSMALLINT column_length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    bool valid = true;
    auto p = CatalogArg(procedure, procedure_length, &valid);
    auto c = CatalogArg(column, column_length, &valid);
    if (!valid) return stmt.diagnostics().Fail(DriverError::kInvalidCharacterValue, "not UTF-8");
    return stmt.ProcedureColumns(p, c);
  });
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT handle, SQLSMALLINT data_type) {
  return OnStatement(handle, StatementCall::kPrepare,
                     [&](Statement& stmt) -> SQLRETURN { return stmt.GetTypeInfo(data_type); });
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC handle, SQLCHAR* in, SQLINTEGER in_length, SQLCHAR* out,
                               SQLINTEGER capacity, SQLINTEGER* out_length) {
  return OnConnection(handle, [&](Connection& dbc) -> SQLRETURN {
    std::optional<std::u16string> sql = Utf8Sql(dbc.diagnostics(), in, in_length);
    return sql ? NativeSqlBody(dbc, *sql, Utf8Out(out, capacity), out_length) : SQL_ERROR;
  });
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT) {
  // Nothing is ever written, so there is nothing to commit or roll back.
  if (handle_type == SQL_HANDLE_ENV) {
    return OnEnvironment(handle, [](Environment&) -> SQLRETURN { return SQL_SUCCESS; });
  }
  if (handle_type == SQL_HANDLE_DBC) {
    return OnConnection(handle, [](Connection&) -> SQLRETURN { return SQL_SUCCESS; });
  }
  return SQL_INVALID_HANDLE;
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER) {
  return OnStatement(handle, std::nullopt, [&](Statement& stmt) -> SQLRETURN {
    return stmt.SetAttribute(attribute, value);
  });
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER, SQLINTEGER* length) {
  return OnStatement(handle, std::nullopt, [&](Statement& stmt) -> SQLRETURN {
    return stmt.GetAttribute(attribute, value, length);
  });
}

}  // extern "C"
