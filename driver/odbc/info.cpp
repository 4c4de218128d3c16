#include "driver/odbc/info.h"

#include <cstring>
#include <string>

#include "common/unicode.h"
#include "driver/odbc/environment.h"
#include "driver/sql/engine/read_only.h"
#include "herbal/version.h"

namespace herbal::odbc {
namespace {

enum class Kind { kText, kSmall, kInteger };

struct InfoRow {
  SQLUSMALLINT type;
  Kind kind;
  SQLUINTEGER number;
  const char* text;
};

// What {fn CONVERT(value, type)} turns a value of any of these types into
// (the Access dialect's translation of it).
constexpr SQLUINTEGER kConversions =
    SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR | SQL_CVT_WCHAR | SQL_CVT_WVARCHAR |
    SQL_CVT_WLONGVARCHAR | SQL_CVT_BIGINT | SQL_CVT_INTEGER | SQL_CVT_SMALLINT | SQL_CVT_TINYINT |
    SQL_CVT_BIT | SQL_CVT_DOUBLE | SQL_CVT_FLOAT | SQL_CVT_REAL | SQL_CVT_NUMERIC |
    SQL_CVT_DECIMAL | SQL_CVT_DATE | SQL_CVT_TIME | SQL_CVT_TIMESTAMP;

// The ODBC scalar functions that {fn ...} reaches.
constexpr SQLUINTEGER kStringFunctions =
    SQL_FN_STR_ASCII | SQL_FN_STR_CHAR | SQL_FN_STR_CHAR_LENGTH | SQL_FN_STR_CHARACTER_LENGTH |
    SQL_FN_STR_CONCAT | SQL_FN_STR_INSERT | SQL_FN_STR_LCASE | SQL_FN_STR_LEFT | SQL_FN_STR_LENGTH |
    SQL_FN_STR_LOCATE | SQL_FN_STR_LOCATE_2 | SQL_FN_STR_LTRIM | SQL_FN_STR_OCTET_LENGTH |
    SQL_FN_STR_POSITION | SQL_FN_STR_REPEAT | SQL_FN_STR_REPLACE | SQL_FN_STR_RIGHT |
    SQL_FN_STR_RTRIM | SQL_FN_STR_SPACE | SQL_FN_STR_SUBSTRING | SQL_FN_STR_UCASE;
constexpr SQLUINTEGER kNumericFunctions =
    SQL_FN_NUM_ABS | SQL_FN_NUM_ACOS | SQL_FN_NUM_ASIN | SQL_FN_NUM_ATAN | SQL_FN_NUM_ATAN2 |
    SQL_FN_NUM_CEILING | SQL_FN_NUM_COS | SQL_FN_NUM_COT | SQL_FN_NUM_DEGREES | SQL_FN_NUM_EXP |
    SQL_FN_NUM_FLOOR | SQL_FN_NUM_LOG | SQL_FN_NUM_LOG10 | SQL_FN_NUM_MOD | SQL_FN_NUM_PI |
    SQL_FN_NUM_POWER | SQL_FN_NUM_RADIANS | SQL_FN_NUM_RAND | SQL_FN_NUM_ROUND | SQL_FN_NUM_SIGN |
    SQL_FN_NUM_SIN | SQL_FN_NUM_SQRT | SQL_FN_NUM_TAN | SQL_FN_NUM_TRUNCATE;
constexpr SQLUINTEGER kTimeDateFunctions =
    SQL_FN_TD_CURRENT_DATE | SQL_FN_TD_CURRENT_TIME | SQL_FN_TD_CURRENT_TIMESTAMP |
    SQL_FN_TD_CURDATE | SQL_FN_TD_CURTIME | SQL_FN_TD_DAYNAME | SQL_FN_TD_DAYOFMONTH |
    SQL_FN_TD_DAYOFWEEK | SQL_FN_TD_DAYOFYEAR | SQL_FN_TD_EXTRACT | SQL_FN_TD_HOUR |
    SQL_FN_TD_MINUTE | SQL_FN_TD_MONTH | SQL_FN_TD_MONTHNAME | SQL_FN_TD_NOW | SQL_FN_TD_QUARTER |
    SQL_FN_TD_SECOND | SQL_FN_TD_TIMESTAMPADD | SQL_FN_TD_TIMESTAMPDIFF | SQL_FN_TD_WEEK |
    SQL_FN_TD_YEAR;
constexpr SQLUINTEGER kTimeDateIntervals = SQL_FN_TSI_SECOND | SQL_FN_TSI_MINUTE | SQL_FN_TSI_HOUR |
                                           SQL_FN_TSI_DAY | SQL_FN_TSI_WEEK | SQL_FN_TSI_MONTH |
                                           SQL_FN_TSI_QUARTER | SQL_FN_TSI_YEAR;
constexpr SQLUINTEGER kFetchDirections =
    SQL_FD_FETCH_NEXT | SQL_FD_FETCH_FIRST | SQL_FD_FETCH_LAST | SQL_FD_FETCH_PRIOR |
    SQL_FD_FETCH_ABSOLUTE | SQL_FD_FETCH_RELATIVE | SQL_FD_FETCH_BOOKMARK;

constexpr InfoRow kInfo[] = {
    {SQL_DRIVER_NAME, Kind::kText, 0, "libherbalaccessodbc.so"},
    {SQL_DRIVER_VER, Kind::kText, 0, kOdbcDriverVersion},
    {SQL_DRIVER_ODBC_VER, Kind::kText, 0, "03.00"},
    {SQL_DBMS_NAME, Kind::kText, 0, "ACCESS"},
    {SQL_DBMS_VER, Kind::kText, 0, "04.00.0000"},
    {SQL_SERVER_NAME, Kind::kText, 0, "ACCESS"},
    {SQL_USER_NAME, Kind::kText, 0, "admin"},
    // As the Access driver reports; [brackets] and "double quotes" quote
    // names too.
    {SQL_IDENTIFIER_QUOTE_CHAR, Kind::kText, 0, "`"},
    {SQL_SEARCH_PATTERN_ESCAPE, Kind::kText, 0, "\\"},
    {SQL_CATALOG_NAME_SEPARATOR, Kind::kText, 0, ""},
    {SQL_CATALOG_TERM, Kind::kText, 0, ""},
    {SQL_CATALOG_NAME, Kind::kText, 0, "N"},
    {SQL_SCHEMA_TERM, Kind::kText, 0, ""},
    {SQL_TABLE_TERM, Kind::kText, 0, "TABLE"},
    {SQL_PROCEDURE_TERM, Kind::kText, 0, ""},
    {SQL_SPECIAL_CHARACTERS, Kind::kText, 0, "~@#$%^&*_-+=\\}{\"';:?/><,.![]|"},
    {SQL_KEYWORDS, Kind::kText, 0, ""},
    {SQL_LIKE_ESCAPE_CLAUSE, Kind::kText, 0, "Y"},
    {SQL_MULT_RESULT_SETS, Kind::kText, 0, "N"},
    {SQL_MULTIPLE_ACTIVE_TXN, Kind::kText, 0, "Y"},
    {SQL_NEED_LONG_DATA_LEN, Kind::kText, 0, "N"},
    {SQL_OUTER_JOINS, Kind::kText, 0, "Y"},
    {SQL_ORDER_BY_COLUMNS_IN_SELECT, Kind::kText, 0, "N"},
    {SQL_PROCEDURES, Kind::kText, 0, "N"},
    {SQL_ROW_UPDATES, Kind::kText, 0, "N"},
    {SQL_ACCESSIBLE_TABLES, Kind::kText, 0, "Y"},
    {SQL_ACCESSIBLE_PROCEDURES, Kind::kText, 0, "N"},
    {SQL_DATA_SOURCE_READ_ONLY, Kind::kText, 0, "Y"},
    {SQL_EXPRESSIONS_IN_ORDERBY, Kind::kText, 0, "Y"},
    {SQL_MAX_ROW_SIZE_INCLUDES_LONG, Kind::kText, 0, "N"},
    {SQL_INTEGRITY, Kind::kText, 0, "N"},
    {SQL_COLUMN_ALIAS, Kind::kText, 0, "Y"},
    {SQL_DESCRIBE_PARAMETER, Kind::kText, 0, "N"},
    {SQL_COLLATION_SEQ, Kind::kText, 0, ""},
    {SQL_XOPEN_CLI_YEAR, Kind::kText, 0, "1995"},
    {SQL_ODBC_SQL_OPT_IEF, Kind::kText, 0, "N"},
    {SQL_MAX_DRIVER_CONNECTIONS, Kind::kSmall, 0, nullptr},
    {SQL_MAX_CONCURRENT_ACTIVITIES, Kind::kSmall, 0, nullptr},
    {SQL_TXN_CAPABLE, Kind::kSmall, SQL_TC_NONE, nullptr},
    {SQL_CURSOR_COMMIT_BEHAVIOR, Kind::kSmall, SQL_CB_PRESERVE, nullptr},
    {SQL_CURSOR_ROLLBACK_BEHAVIOR, Kind::kSmall, SQL_CB_PRESERVE, nullptr},
    {SQL_IDENTIFIER_CASE, Kind::kSmall, SQL_IC_MIXED, nullptr},
    {SQL_QUOTED_IDENTIFIER_CASE, Kind::kSmall, SQL_IC_MIXED, nullptr},
    {SQL_MAX_COLUMN_NAME_LEN, Kind::kSmall, 64, nullptr},
    {SQL_MAX_TABLE_NAME_LEN, Kind::kSmall, 64, nullptr},
    {SQL_MAX_IDENTIFIER_LEN, Kind::kSmall, 64, nullptr},
    {SQL_MAX_CURSOR_NAME_LEN, Kind::kSmall, 0, nullptr},
    {SQL_MAX_SCHEMA_NAME_LEN, Kind::kSmall, 0, nullptr},
    {SQL_MAX_CATALOG_NAME_LEN, Kind::kSmall, 0, nullptr},
    {SQL_MAX_PROCEDURE_NAME_LEN, Kind::kSmall, 0, nullptr},
    {SQL_MAX_COLUMNS_IN_GROUP_BY, Kind::kSmall, 0, nullptr},
    {SQL_MAX_COLUMNS_IN_INDEX, Kind::kSmall, 0, nullptr},
    {SQL_MAX_COLUMNS_IN_ORDER_BY, Kind::kSmall, 0, nullptr},
    {SQL_MAX_COLUMNS_IN_SELECT, Kind::kSmall, 2000, nullptr},
    {SQL_MAX_COLUMNS_IN_TABLE, Kind::kSmall, 255, nullptr},
    {SQL_MAX_TABLES_IN_SELECT, Kind::kSmall, 64, nullptr},  // SQLite's join limit
    {SQL_MAX_USER_NAME_LEN, Kind::kSmall, 0, nullptr},
    {SQL_ACTIVE_ENVIRONMENTS, Kind::kSmall, 0, nullptr},
    {SQL_CONCAT_NULL_BEHAVIOR, Kind::kSmall, SQL_CB_NULL, nullptr},
    {SQL_NULL_COLLATION, Kind::kSmall, SQL_NC_LOW, nullptr},
    {SQL_CORRELATION_NAME, Kind::kSmall, SQL_CN_ANY, nullptr},
    {SQL_NON_NULLABLE_COLUMNS, Kind::kSmall, SQL_NNC_NON_NULL, nullptr},
    {SQL_GROUP_BY, Kind::kSmall, SQL_GB_NO_RELATION, nullptr},
    {SQL_FILE_USAGE, Kind::kSmall, SQL_FILE_NOT_SUPPORTED, nullptr},
    {SQL_CATALOG_LOCATION, Kind::kSmall, 0, nullptr},
    {SQL_ODBC_API_CONFORMANCE, Kind::kSmall, SQL_OAC_LEVEL1, nullptr},
    {SQL_ODBC_SQL_CONFORMANCE, Kind::kSmall, SQL_OSC_CORE, nullptr},
    {SQL_ODBC_SAG_CLI_CONFORMANCE, Kind::kSmall, SQL_OSCC_NOT_COMPLIANT, nullptr},
    {SQL_TXN_ISOLATION_OPTION, Kind::kInteger, 0, nullptr},
    {SQL_DEFAULT_TXN_ISOLATION, Kind::kInteger, 0, nullptr},
    {SQL_GETDATA_EXTENSIONS, Kind::kInteger,
     SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND | SQL_GD_BLOCK, nullptr},
    {SQL_CONVERT_CHAR, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_VARCHAR, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_LONGVARCHAR, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_WCHAR, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_WVARCHAR, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_WLONGVARCHAR, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_BIGINT, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_BINARY, Kind::kInteger, 0, nullptr},
    {SQL_CONVERT_BIT, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_DATE, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_DECIMAL, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_DOUBLE, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_FLOAT, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_INTEGER, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_LONGVARBINARY, Kind::kInteger, 0, nullptr},
    {SQL_CONVERT_NUMERIC, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_REAL, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_SMALLINT, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_TIME, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_TIMESTAMP, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_TINYINT, Kind::kInteger, kConversions, nullptr},
    {SQL_CONVERT_VARBINARY, Kind::kInteger, 0, nullptr},
    {SQL_CONVERT_GUID, Kind::kInteger, 0, nullptr},
    {SQL_CONVERT_FUNCTIONS, Kind::kInteger, SQL_FN_CVT_CONVERT | SQL_FN_CVT_CAST, nullptr},
    {SQL_NUMERIC_FUNCTIONS, Kind::kInteger, kNumericFunctions, nullptr},
    {SQL_STRING_FUNCTIONS, Kind::kInteger, kStringFunctions, nullptr},
    {SQL_SYSTEM_FUNCTIONS, Kind::kInteger,
     SQL_FN_SYS_DBNAME | SQL_FN_SYS_IFNULL | SQL_FN_SYS_USERNAME, nullptr},
    {SQL_TIMEDATE_FUNCTIONS, Kind::kInteger, kTimeDateFunctions, nullptr},
    {SQL_TIMEDATE_ADD_INTERVALS, Kind::kInteger, kTimeDateIntervals, nullptr},
    {SQL_TIMEDATE_DIFF_INTERVALS, Kind::kInteger, kTimeDateIntervals, nullptr},
    // Forward-only and static cursors over the rows computed at execute,
    // scrolling every way, so that the driver manager never needs its
    // cursor library (unixODBC loads it when static cursors lack
    // SQL_CA1_ABSOLUTE, or, for ODBC 2, SQL_FD_FETCH_PRIOR).
    {SQL_SCROLL_OPTIONS, Kind::kInteger, SQL_SO_FORWARD_ONLY | SQL_SO_STATIC, nullptr},
    {SQL_SCROLL_CONCURRENCY, Kind::kInteger, SQL_SCCO_READ_ONLY, nullptr},
    {SQL_FETCH_DIRECTION, Kind::kInteger, kFetchDirections, nullptr},
    {SQL_POS_OPERATIONS, Kind::kInteger, SQL_POS_POSITION | SQL_POS_REFRESH, nullptr},
    {SQL_POSITIONED_STATEMENTS, Kind::kInteger, 0, nullptr},
    {SQL_LOCK_TYPES, Kind::kInteger, SQL_LCK_NO_CHANGE, nullptr},
    {SQL_BOOKMARK_PERSISTENCE, Kind::kInteger, SQL_BP_SCROLL, nullptr},
    {SQL_STATIC_SENSITIVITY, Kind::kInteger, 0, nullptr},
    {SQL_SCHEMA_USAGE, Kind::kInteger, 0, nullptr},
    {SQL_CATALOG_USAGE, Kind::kInteger, 0, nullptr},
    {SQL_ALTER_TABLE, Kind::kInteger, 0, nullptr},
    {SQL_OJ_CAPABILITIES, Kind::kInteger,
     SQL_OJ_LEFT | SQL_OJ_RIGHT | SQL_OJ_FULL | SQL_OJ_NESTED | SQL_OJ_NOT_ORDERED | SQL_OJ_INNER |
         SQL_OJ_ALL_COMPARISON_OPS,
     nullptr},
    {SQL_SUBQUERIES, Kind::kInteger,
     SQL_SQ_COMPARISON | SQL_SQ_EXISTS | SQL_SQ_IN | SQL_SQ_CORRELATED_SUBQUERIES, nullptr},
    {SQL_UNION, Kind::kInteger, SQL_U_UNION | SQL_U_UNION_ALL, nullptr},
    {SQL_BATCH_SUPPORT, Kind::kInteger, 0, nullptr},
    {SQL_BATCH_ROW_COUNT, Kind::kInteger, 0, nullptr},
    {SQL_PARAM_ARRAY_ROW_COUNTS, Kind::kInteger, SQL_PARC_NO_BATCH, nullptr},
    {SQL_PARAM_ARRAY_SELECTS, Kind::kInteger, SQL_PAS_NO_SELECT, nullptr},
    {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, Kind::kInteger,
     SQL_CA1_NEXT | SQL_CA1_LOCK_NO_CHANGE | SQL_CA1_POS_POSITION | SQL_CA1_POS_REFRESH, nullptr},
    {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2, Kind::kInteger,
     SQL_CA2_READ_ONLY_CONCURRENCY | SQL_CA2_MAX_ROWS_SELECT, nullptr},
    {SQL_STATIC_CURSOR_ATTRIBUTES1, Kind::kInteger,
     SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE | SQL_CA1_BOOKMARK |
         SQL_CA1_LOCK_NO_CHANGE | SQL_CA1_POS_POSITION | SQL_CA1_POS_REFRESH,
     nullptr},
    {SQL_STATIC_CURSOR_ATTRIBUTES2, Kind::kInteger,
     SQL_CA2_READ_ONLY_CONCURRENCY | SQL_CA2_MAX_ROWS_SELECT | SQL_CA2_CRC_EXACT, nullptr},
    {SQL_KEYSET_CURSOR_ATTRIBUTES1, Kind::kInteger, 0, nullptr},
    {SQL_KEYSET_CURSOR_ATTRIBUTES2, Kind::kInteger, 0, nullptr},
    {SQL_DYNAMIC_CURSOR_ATTRIBUTES1, Kind::kInteger, 0, nullptr},
    {SQL_DYNAMIC_CURSOR_ATTRIBUTES2, Kind::kInteger, 0, nullptr},
    {SQL_SQL_CONFORMANCE, Kind::kInteger, SQL_SC_SQL92_ENTRY, nullptr},
    {SQL_ODBC_INTERFACE_CONFORMANCE, Kind::kInteger, SQL_OIC_CORE, nullptr},
    {SQL_STANDARD_CLI_CONFORMANCE, Kind::kInteger, SQL_SCC_ISO92_CLI, nullptr},
    {SQL_AGGREGATE_FUNCTIONS, Kind::kInteger,
     SQL_AF_ALL | SQL_AF_AVG | SQL_AF_COUNT | SQL_AF_DISTINCT | SQL_AF_MAX | SQL_AF_MIN |
         SQL_AF_SUM,
     nullptr},
    {SQL_SQL92_DATETIME_FUNCTIONS, Kind::kInteger,
     SQL_SDF_CURRENT_DATE | SQL_SDF_CURRENT_TIME | SQL_SDF_CURRENT_TIMESTAMP, nullptr},
    {SQL_SQL92_FOREIGN_KEY_DELETE_RULE, Kind::kInteger, 0, nullptr},
    {SQL_SQL92_FOREIGN_KEY_UPDATE_RULE, Kind::kInteger, 0, nullptr},
    {SQL_SQL92_GRANT, Kind::kInteger, 0, nullptr},
    {SQL_SQL92_NUMERIC_VALUE_FUNCTIONS, Kind::kInteger, 0, nullptr},
    {SQL_SQL92_PREDICATES, Kind::kInteger,
     SQL_SP_BETWEEN | SQL_SP_COMPARISON | SQL_SP_EXISTS | SQL_SP_IN | SQL_SP_ISNOTNULL |
         SQL_SP_ISNULL | SQL_SP_LIKE,
     nullptr},
    {SQL_SQL92_RELATIONAL_JOIN_OPERATORS, Kind::kInteger,
     SQL_SRJO_CROSS_JOIN | SQL_SRJO_FULL_OUTER_JOIN | SQL_SRJO_INNER_JOIN |
         SQL_SRJO_LEFT_OUTER_JOIN | SQL_SRJO_NATURAL_JOIN | SQL_SRJO_RIGHT_OUTER_JOIN,
     nullptr},
    {SQL_SQL92_REVOKE, Kind::kInteger, 0, nullptr},
    {SQL_SQL92_ROW_VALUE_CONSTRUCTOR, Kind::kInteger, 0, nullptr},
    {SQL_SQL92_STRING_FUNCTIONS, Kind::kInteger, SQL_SSF_LOWER | SQL_SSF_UPPER, nullptr},
    {SQL_SQL92_VALUE_EXPRESSIONS, Kind::kInteger,
     SQL_SVE_CASE | SQL_SVE_CAST | SQL_SVE_COALESCE | SQL_SVE_NULLIF, nullptr},
    {SQL_DATETIME_LITERALS, Kind::kInteger, 0, nullptr},
    {SQL_CREATE_ASSERTION, Kind::kInteger, 0, nullptr},
    {SQL_CREATE_CHARACTER_SET, Kind::kInteger, 0, nullptr},
    {SQL_CREATE_COLLATION, Kind::kInteger, 0, nullptr},
    {SQL_CREATE_DOMAIN, Kind::kInteger, 0, nullptr},
    {SQL_CREATE_SCHEMA, Kind::kInteger, 0, nullptr},
    {SQL_CREATE_TABLE, Kind::kInteger, 0, nullptr},
    {SQL_CREATE_TRANSLATION, Kind::kInteger, 0, nullptr},
    {SQL_CREATE_VIEW, Kind::kInteger, 0, nullptr},
    {SQL_DROP_ASSERTION, Kind::kInteger, 0, nullptr},
    {SQL_DROP_CHARACTER_SET, Kind::kInteger, 0, nullptr},
    {SQL_DROP_COLLATION, Kind::kInteger, 0, nullptr},
    {SQL_DROP_DOMAIN, Kind::kInteger, 0, nullptr},
    {SQL_DROP_SCHEMA, Kind::kInteger, 0, nullptr},
    {SQL_DROP_TABLE, Kind::kInteger, 0, nullptr},
    {SQL_DROP_TRANSLATION, Kind::kInteger, 0, nullptr},
    {SQL_DROP_VIEW, Kind::kInteger, 0, nullptr},
    {SQL_DDL_INDEX, Kind::kInteger, 0, nullptr},
    {SQL_INDEX_KEYWORDS, Kind::kInteger, SQL_IK_NONE, nullptr},
    {SQL_INSERT_STATEMENT, Kind::kInteger, 0, nullptr},
    {SQL_INFO_SCHEMA_VIEWS, Kind::kInteger, 0, nullptr},
    {SQL_ASYNC_MODE, Kind::kInteger, SQL_AM_NONE, nullptr},
    {SQL_MAX_ASYNC_CONCURRENT_STATEMENTS, Kind::kInteger, 0, nullptr},
    {SQL_MAX_BINARY_LITERAL_LEN, Kind::kInteger, 0, nullptr},
    {SQL_MAX_CHAR_LITERAL_LEN, Kind::kInteger, 0, nullptr},
    {SQL_MAX_INDEX_SIZE, Kind::kInteger, 0, nullptr},
    {SQL_MAX_ROW_SIZE, Kind::kInteger, 0, nullptr},
    {SQL_MAX_STATEMENT_LEN, Kind::kInteger, driver::sql::kMaxSqlBytes, nullptr},
    {SQL_CURSOR_SENSITIVITY, Kind::kInteger, SQL_INSENSITIVE, nullptr},
};

}  // namespace

SQLRETURN GetInfo(Connection& connection, SQLUSMALLINT info_type, const StringTarget& text,
                  SQLSMALLINT* length) {
  Diagnostics& diag = connection.diagnostics();
  auto put_text = [&](std::u16string_view value) -> SQLRETURN {
    if (WriteString(value, text, length)) return diag.Warn(DriverError::kStringTruncated);
    return SQL_SUCCESS;
  };
  // Values that depend on the connection.
  switch (info_type) {
    case SQL_DATA_SOURCE_NAME:
      return put_text(Utf8ToUtf16(connection.data_source_name()).value_or(u""));
    case SQL_DATABASE_NAME:
      return put_text(Utf8ToUtf16(connection.database_path()).value_or(u""));
    case SQL_DRIVER_HDBC:
    case SQL_DRIVER_HENV:
    case SQL_DRIVER_HSTMT:
    case SQL_DRIVER_HDESC:
      return diag.Fail(DriverError::kInvalidInfoType, "the driver manager answers this");
    default:
      break;
  }
  for (const InfoRow& row : kInfo) {
    if (row.type != info_type) continue;
    switch (row.kind) {
      case Kind::kText:
        return put_text(Widen(row.text));
      case Kind::kSmall:
        if (text.buffer)
          *static_cast<SQLUSMALLINT*>(text.buffer) = static_cast<SQLUSMALLINT>(row.number);
        if (length) *length = sizeof(SQLUSMALLINT);
        return SQL_SUCCESS;
      case Kind::kInteger:
        if (text.buffer) *static_cast<SQLUINTEGER*>(text.buffer) = row.number;
        if (length) *length = sizeof(SQLUINTEGER);
        return SQL_SUCCESS;
    }
  }
  return diag.Fail(DriverError::kInvalidInfoType, "information type " + std::to_string(info_type));
}

SQLRETURN GetFunctions(Connection&, SQLUSMALLINT function, SQLUSMALLINT* supported) {
  static constexpr SQLUSMALLINT kSupported[] = {
      SQL_API_SQLALLOCHANDLE,    SQL_API_SQLFREEHANDLE,     SQL_API_SQLFREESTMT,
      SQL_API_SQLCONNECT,        SQL_API_SQLDRIVERCONNECT,  SQL_API_SQLDISCONNECT,
      SQL_API_SQLGETINFO,        SQL_API_SQLGETFUNCTIONS,   SQL_API_SQLGETDIAGREC,
      SQL_API_SQLGETDIAGFIELD,   SQL_API_SQLSETENVATTR,     SQL_API_SQLGETENVATTR,
      SQL_API_SQLSETCONNECTATTR, SQL_API_SQLGETCONNECTATTR, SQL_API_SQLSETSTMTATTR,
      SQL_API_SQLGETSTMTATTR,    SQL_API_SQLPREPARE,        SQL_API_SQLEXECUTE,
      SQL_API_SQLEXECDIRECT,     SQL_API_SQLNUMPARAMS,      SQL_API_SQLBINDPARAMETER,
      SQL_API_SQLNUMRESULTCOLS,  SQL_API_SQLDESCRIBECOL,    SQL_API_SQLCOLATTRIBUTE,
      SQL_API_SQLROWCOUNT,       SQL_API_SQLBINDCOL,        SQL_API_SQLFETCH,
      SQL_API_SQLFETCHSCROLL,    SQL_API_SQLGETDATA,        SQL_API_SQLMORERESULTS,
      SQL_API_SQLCLOSECURSOR,    SQL_API_SQLTABLES,         SQL_API_SQLCOLUMNS,
      SQL_API_SQLNATIVESQL,      SQL_API_SQLGETTYPEINFO,    SQL_API_SQLENDTRAN,
      SQL_API_SQLCANCEL,         SQL_API_SQLDESCRIBEPARAM,  SQL_API_SQLPARAMDATA,
      SQL_API_SQLPUTDATA,        SQL_API_SQLSETPOS,         SQL_API_SQLEXTENDEDFETCH,
      SQL_API_SQLPRIMARYKEYS,    SQL_API_SQLSTATISTICS,     SQL_API_SQLFOREIGNKEYS,
      SQL_API_SQLSPECIALCOLUMNS, SQL_API_SQLPROCEDURES,     SQL_API_SQLPROCEDURECOLUMNS,
  };
  auto is_supported = [](SQLUSMALLINT id) {
    for (SQLUSMALLINT s : kSupported) {
      if (s == id) return true;
    }
    return false;
  };
  if (supported == nullptr) return SQL_SUCCESS;
  if (function == SQL_API_ODBC3_ALL_FUNCTIONS) {
    std::memset(supported, 0, sizeof(SQLUSMALLINT) * SQL_API_ODBC3_ALL_FUNCTIONS_SIZE);
    for (SQLUSMALLINT id : kSupported)
      supported[id >> 4] |= static_cast<SQLUSMALLINT>(1 << (id & 15));
    return SQL_SUCCESS;
  }
  if (function == SQL_API_ALL_FUNCTIONS) {
    std::memset(supported, 0, sizeof(SQLUSMALLINT) * 100);
    for (SQLUSMALLINT id : kSupported) {
      if (id < 100) supported[id] = SQL_TRUE;
    }
    return SQL_SUCCESS;
  }
  *supported = is_supported(function) ? SQL_TRUE : SQL_FALSE;
  return SQL_SUCCESS;
}

}  // namespace herbal::odbc
