// The wide entry points: UTF-16 text converted at the door, then the same
// bodies as the 8-bit ones.
#include "common/unicode.h"
#include "driver/odbc/api_shell.h"
#include "driver/odbc/info.h"

using namespace herbal::odbc;

namespace {

StringTarget WideOut(void* buffer, SQLLEN capacity, Unit unit) {
  return StringTarget{buffer, capacity, Charset::kUtf16, unit};
}

std::string Utf8Of(const SQLWCHAR* text, SQLLEN length) {
  return herbal::Utf16ToUtf8(ReadUtf16Input(text, length));
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLConnectW(SQLHDBC handle, SQLWCHAR* dsn, SQLSMALLINT dsn_length, SQLWCHAR*,
                              SQLSMALLINT, SQLWCHAR* password, SQLSMALLINT password_length) {
  return OnConnection(handle, [&](Connection& dbc) -> SQLRETURN {
    return ConnectBody(dbc, Utf8Of(dsn, dsn_length), Utf8Of(password, password_length));
  });
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC handle, SQLHWND, SQLWCHAR* in, SQLSMALLINT in_length,
                                    SQLWCHAR* out, SQLSMALLINT out_capacity,
                                    SQLSMALLINT* out_length, SQLUSMALLINT) {
  return OnConnection(handle, [&](Connection& dbc) -> SQLRETURN {
    return DriverConnectBody(dbc, Utf8Of(in, in_length),
                             WideOut(out, out_capacity, Unit::kCharacters), out_length);
  });
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC handle, SQLUSMALLINT info_type, SQLPOINTER value,
                              SQLSMALLINT buffer_length, SQLSMALLINT* length) {
  return OnConnection(handle, [&](Connection& dbc) -> SQLRETURN {
    return GetInfo(dbc, info_type, WideOut(value, buffer_length, Unit::kBytes), length);
  });
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT record,
                                 SQLWCHAR* sqlstate, SQLINTEGER* native, SQLWCHAR* message,
                                 SQLSMALLINT capacity, SQLSMALLINT* length) {
  return GetDiagRecBody(handle_type, handle, record, Charset::kUtf16, sqlstate, native,
                        WideOut(message, capacity, Unit::kCharacters), length);
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT record,
                                   SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT buffer_length,
                                   SQLSMALLINT* length) {
  return GetDiagFieldBody(handle_type, handle, record, field, value, buffer_length, length,
                          Charset::kUtf16);
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    return stmt.Prepare(ReadUtf16Input(text, length));
  });
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    return stmt.ExecDirect(ReadUtf16Input(text, length));
  });
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT handle, SQLUSMALLINT number, SQLWCHAR* name,
                                  SQLSMALLINT capacity, SQLSMALLINT* name_length,
                                  SQLSMALLINT* sql_type, SQLULEN* size, SQLSMALLINT* digits,
                                  SQLSMALLINT* nullable) {
  return OnStatement(handle, StatementCall::kDescribeResult, [&](Statement& stmt) -> SQLRETURN {
    return stmt.DescribeCol(number, WideOut(name, capacity, Unit::kCharacters), name_length,
                            sql_type, size, digits, nullable);
  });
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field,
                                   SQLPOINTER text, SQLSMALLINT capacity, SQLSMALLINT* length,
                                   SQLLEN* numeric) {
  return OnStatement(handle, StatementCall::kDescribeResult, [&](Statement& stmt) -> SQLRETURN {
    return stmt.ColAttribute(number, field, WideOut(text, capacity, Unit::kBytes), length, numeric);
  });
}

SQLRETURN SQL_API SQLTablesW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalog_length,
                             SQLWCHAR* schema, SQLSMALLINT schema_length, SQLWCHAR* table,
                             SQLSMALLINT table_length, SQLWCHAR* types, SQLSMALLINT types_length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    return stmt.Tables(CatalogArg(catalog, catalog_length), CatalogArg(schema, schema_length),
                       CatalogArg(table, table_length), CatalogArg(types, types_length));
  });
}

SQLRETURN SQL_API SQLColumnsW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                              SQLWCHAR* table, SQLSMALLINT table_length, SQLWCHAR* column,
                              SQLSMALLINT column_length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    return stmt.Columns(CatalogArg(table, table_length), CatalogArg(column, column_length),
                        Charset::kUtf16);
  });
}

SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                  SQLWCHAR* table, SQLSMALLINT table_length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    return stmt.PrimaryKeys(CatalogArg(table, table_length));
  });
}

SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                 SQLWCHAR* table, SQLSMALLINT table_length, SQLUSMALLINT unique,
                                 SQLUSMALLINT) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    return stmt.Statistics(CatalogArg(table, table_length), unique);
  });
}

SQLRETURN SQL_API SQLForeignKeysW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                  SQLWCHAR* primary_table, SQLSMALLINT primary_length, SQLWCHAR*,
                                  SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* foreign_table,
                                  SQLSMALLINT foreign_length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    return stmt.ForeignKeys(CatalogArg(primary_table, primary_length),
                            CatalogArg(foreign_table, foreign_length));
  });
}

SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT handle, SQLUSMALLINT identifier_type, SQLWCHAR*,
                                     SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* table,
                                     SQLSMALLINT table_length, SQLUSMALLINT, SQLUSMALLINT) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    return stmt.SpecialColumns(identifier_type, CatalogArg(table, table_length), Charset::kUtf16);
  });
}

SQLRETURN SQL_API SQLProceduresW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                 SQLWCHAR* procedure, SQLSMALLINT procedure_length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    return stmt.Procedures(CatalogArg(procedure, procedure_length));
  });
}

SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT handle, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
                                       SQLSMALLINT, SQLWCHAR* procedure,
                                       SQLSMALLINT procedure_length, SQLWCHAR* column,
                                       SQLSMALLINT column_length) {
  return OnStatement(handle, StatementCall::kPrepare, [&](Statement& stmt) -> SQLRETURN {
    return stmt.ProcedureColumns(CatalogArg(procedure, procedure_length),
                                 CatalogArg(column, column_length));
  });
}

SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT handle, SQLSMALLINT data_type) {
  return OnStatement(handle, StatementCall::kPrepare,
                     [&](Statement& stmt) -> SQLRETURN { return stmt.GetTypeInfo(data_type); });
}

SQLRETURN SQL_API SQLNativeSqlW(SQLHDBC handle, SQLWCHAR* in, SQLINTEGER in_length, SQLWCHAR* out,
                                SQLINTEGER capacity, SQLINTEGER* out_length) {
  return OnConnection(handle, [&](Connection& dbc) -> SQLRETURN {
    return NativeSqlBody(dbc, ReadUtf16Input(in, in_length),
                         WideOut(out, capacity, Unit::kCharacters), out_length);
  });
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER length) {
  return OnConnection(handle, [&](Connection& dbc) -> SQLRETURN {
    return dbc.SetAttribute(attribute, value, length);
  });
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER buffer_length, SQLINTEGER* length) {
  return OnConnection(handle, [&](Connection& dbc) -> SQLRETURN {
    return dbc.GetAttribute(attribute, value, buffer_length, length, true);
  });
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                  SQLINTEGER) {
  return OnStatement(handle, std::nullopt, [&](Statement& stmt) -> SQLRETURN {
    return stmt.SetAttribute(attribute, value);
  });
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                  SQLINTEGER, SQLINTEGER* length) {
  return OnStatement(handle, std::nullopt, [&](Statement& stmt) -> SQLRETURN {
    return stmt.GetAttribute(attribute, value, length);
  });
}

}  // extern "C"
