// A statement handle: one SQL statement at a time (prepared by the engine), its
// parameter and column bindings, and the current result with its cursor.
//
// The call order is checked against StatementState before any work (HY010
// for a function called too early, 24000 for a cursor in the wrong state),
// in CheckCallOrder, one table for every function.
#ifndef HERBAL_DRIVER_ODBC_STATEMENT_H_
#define HERBAL_DRIVER_ODBC_STATEMENT_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/call_control.h"
#include "driver/core/database.h"
#include "driver/odbc/catalog.h"
#include "driver/odbc/cursor.h"
#include "driver/odbc/data_at_execution.h"
#include "driver/odbc/handle.h"
#include "driver/odbc/text.h"
#include "driver/odbc/value_conversion.h"
#include "driver/sql/engine/engine.h"

namespace herbal::odbc {

class Connection;

enum class StatementState {
  kAllocated,         // nothing prepared
  kPrepared,          // SQLPrepare done; no cursor
  kCursorOpen,        // executed; before the first fetch
  kCursorPositioned,  // fetched at least once (on a row or past the end)
  kNeedData,          // executed with parameters still to be sent (SQLParamData)
};

// The functions whose call order depends on the statement's state.
enum class StatementCall {
  kPrepare,  // SQLPrepare, SQLExecDirect, catalog functions
  kExecute,
  kDescribeParams,  // SQLNumParams, SQLDescribeParam
  kDescribeResult,  // SQLNumResultCols, SQLDescribeCol, SQLColAttribute
  kRowCount,
  kFetch,  // SQLFetch, SQLFetchScroll
  kGetData,
  kCloseCursor,
  kParamData,  // SQLParamData, SQLPutData
};

class Statement : public Handle {
 public:
  static constexpr uint32_t kMagic = 0x48535443;  // "HSTC"

  explicit Statement(Connection* connection);
  ~Statement();

  Connection* connection() const { return connection_; }
  StatementState state() const { return state_; }

  // Adds HY010 or 24000 and returns SQL_ERROR when `call` is not allowed now.
  SQLRETURN CheckCallOrder(StatementCall call);

  SQLRETURN Prepare(const std::u16string& sql);
  SQLRETURN Execute();
  SQLRETURN ExecDirect(const std::u16string& sql);
  // Data at execution (data_at_execution.h): SQLParamData names the next
  // parameter or, when none is left, runs the statement; SQLPutData sends a
  // piece of the named one. Cancelling goes back to before the execute.
  SQLRETURN ParamData(SQLPOINTER* token);
  SQLRETURN PutData(SQLPOINTER data, SQLLEN length);
  void CancelDataAtExecution();
  // Asks the call running on this statement, on any thread, to stop: it
  // returns HY008 within milliseconds. Safe without the connection's lock;
  // forgotten when no call runs.
  void RequestCancel() { control_.Cancel(); }

  SQLRETURN NumParams(SQLSMALLINT* count);
  SQLRETURN DescribeParam(SQLUSMALLINT number, SQLSMALLINT* sql_type, SQLULEN* size,
                          SQLSMALLINT* digits, SQLSMALLINT* nullable);
  SQLRETURN BindParameter(SQLUSMALLINT number, SQLSMALLINT io_type, SQLSMALLINT c_type,
                          SQLSMALLINT sql_type, SQLULEN column_size, SQLSMALLINT digits,
                          SQLPOINTER value, SQLLEN buffer_length, SQLLEN* indicator);

  SQLRETURN NumResultCols(SQLSMALLINT* count);
  SQLRETURN DescribeCol(SQLUSMALLINT number, const StringTarget& name, SQLSMALLINT* name_length,
                        SQLSMALLINT* sql_type, SQLULEN* size, SQLSMALLINT* digits,
                        SQLSMALLINT* nullable);
  SQLRETURN ColAttribute(SQLUSMALLINT number, SQLUSMALLINT field, const StringTarget& text,
                         SQLSMALLINT* text_length, SQLLEN* numeric);
  SQLRETURN RowCount(SQLLEN* count);

  SQLRETURN BindCol(SQLUSMALLINT number, SQLSMALLINT c_type, SQLPOINTER target,
                    SQLLEN buffer_length, SQLLEN* indicator);
  // SQLFetch / SQLFetchScroll: the rowset of SQL_ATTR_ROW_ARRAY_SIZE rows
  // the orientation names (cursor.h), written to the bound columns (column-
  // or row-wise, bind offset applied), with rows fetched and row statuses.
  // A forward-only cursor takes SQL_FETCH_NEXT only (HY106).
  SQLRETURN Fetch(SQLSMALLINT orientation, SQLLEN offset);
  // SQLExtendedFetch: the same with SQL_ROWSET_SIZE rows and its own
  // outputs; its offset is the bookmark for SQL_FETCH_BOOKMARK.
  SQLRETURN ExtendedFetch(SQLUSMALLINT orientation, SQLLEN offset, SQLULEN* rows_fetched,
                          SQLUSMALLINT* row_status);
  // SQLSetPos for reading: SQL_POSITION moves SQLGetData to a row of the
  // rowset, SQL_REFRESH writes the bound buffers again; changes are refused.
  SQLRETURN SetPos(SQLSETPOSIROW row, SQLUSMALLINT operation, SQLUSMALLINT lock);
  SQLRETURN GetData(SQLUSMALLINT number, SQLSMALLINT c_type, SQLPOINTER target,
                    SQLLEN buffer_length, SQLLEN* indicator);
  SQLRETURN MoreResults();

  // SQLFreeStmt's options; SQL_CLOSE is also SQLCloseCursor's work.
  void CloseCursor();
  void UnbindColumns() {
    columns_.clear();
    bookmark_column_.reset();
  }
  void ResetParameters() { parameters_.clear(); }

  SQLRETURN Tables(const CatalogArgument& catalog, const CatalogArgument& schema,
                   const CatalogArgument& table, const CatalogArgument& types);
  SQLRETURN Columns(const CatalogArgument& table, const CatalogArgument& column, Charset api);
  SQLRETURN GetTypeInfo(SQLSMALLINT data_type);
  SQLRETURN PrimaryKeys(const CatalogArgument& table);
  SQLRETURN Statistics(const CatalogArgument& table, SQLUSMALLINT unique);
  SQLRETURN ForeignKeys(const CatalogArgument& primary_table, const CatalogArgument& foreign_table);
  SQLRETURN SpecialColumns(SQLUSMALLINT identifier_type, const CatalogArgument& table, Charset api);
  SQLRETURN Procedures(const CatalogArgument& procedure);
  SQLRETURN ProcedureColumns(const CatalogArgument& procedure, const CatalogArgument& column);

  SQLRETURN SetAttribute(SQLINTEGER attribute, SQLPOINTER value);
  SQLRETURN GetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length);

 private:
  struct ColumnBinding {
    SQLSMALLINT c_type;
    SQLPOINTER target;
    SQLLEN buffer_length;
    SQLLEN* indicator;
  };

  const std::vector<driver::ColumnInfo>* ResultColumns() const;
  SQLRETURN CheckColumnNumber(SQLUSMALLINT number);
  SQLRETURN OpenResult(std::unique_ptr<driver::ResultSet> result);
  // A catalog call's result (or its error) as the statement's result.
  SQLRETURN OpenCatalogResult(const herbal::Status& status,
                              std::unique_ptr<driver::ResultSet> result);
  // Reads a streamed result on until it holds `rows` rows (or ends); its
  // error, if any, goes to the diagnostics.
  SQLRETURN ReadResultTo(size_t rows);
  size_t VisibleRows() const;  // the result's rows up to SQL_ATTR_MAX_ROWS
  SQLRETURN FetchRowset(SQLSMALLINT orientation, SQLLEN offset, size_t rowset_size,
                        SQLULEN* rows_fetched, SQLUSMALLINT* row_status);
  SQLRETURN FetchRowsetAt(SQLSMALLINT orientation, SQLLEN offset, int64_t bookmark_row,
                          size_t rowset_size, SQLULEN* rows_fetched, SQLUSMALLINT* row_status);
  // Writes result row `row` into element `slot` of the bound columns.
  SQLRETURN WriteBoundRow(size_t row, size_t slot);
  SQLINTEGER odbc_version() const;

  Connection* connection_;
  StatementState state_ = StatementState::kAllocated;
  bool prepared_by_application_ = false;
  std::unique_ptr<driver::sql::PreparedStatement> prepared_;
  std::unique_ptr<driver::ResultSet> result_;
  CursorPosition position_;      // the current rowset
  size_t rowset_rows_ = 0;       // rows in it
  size_t rowset_size_used_ = 1;  // the rowset size it was fetched with
  size_t row_in_rowset_ = 0;     // SQLSetPos's row (0-based): what SQLGetData reads
  bool on_row_ = false;          // the cursor is on a rowset
  std::vector<std::optional<ParameterBinding>> parameters_;  // [number - 1]
  std::unique_ptr<DataAtExecution> data_at_execution_;       // in kNeedData
  std::vector<std::optional<ColumnBinding>> columns_;        // [number - 1]
  std::optional<ColumnBinding> bookmark_column_;             // column 0
  SQLUSMALLINT chunk_column_ = 0;
  SQLSMALLINT chunk_c_type_ = 0;
  ChunkState chunk_;

  // Stops the running Prepare or Execute at its query timeout or a cancel.
  herbal::CallControl control_;
  bool in_direct_execution_ = false;  // SQLExecDirect's compile and run are one call
  int64_t timeout_ms() const;
  // Starts the control for a call, unless it runs inside SQLExecDirect's.
  void BeginCall(int64_t timeout_ms);

  // Attributes.
  SQLULEN cursor_type_ = SQL_CURSOR_FORWARD_ONLY;
  SQLULEN row_array_size_ = 1;
  SQLULEN rowset_size_ = 1;  // SQL_ROWSET_SIZE, for SQLExtendedFetch
  SQLULEN use_bookmarks_ = SQL_UB_OFF;
  SQLPOINTER fetch_bookmark_ = nullptr;
  SQLULEN max_rows_ = 0;
  SQLULEN query_timeout_ = 0;
  SQLULEN max_length_ = 0;
  SQLULEN* rows_fetched_ = nullptr;
  SQLUSMALLINT* row_status_ = nullptr;
  SQLLEN* row_bind_offset_ = nullptr;
  SQLULEN row_bind_type_ = SQL_BIND_BY_COLUMN;
  SQLLEN* param_bind_offset_ = nullptr;
  SQLULEN* params_processed_ = nullptr;
  SQLUSMALLINT* param_status_ = nullptr;
  SQLULEN param_bind_type_ = SQL_PARAM_BIND_BY_COLUMN;
  SQLULEN no_scan_ = SQL_NOSCAN_OFF;
  SQLULEN retrieve_data_ = SQL_RD_ON;
};

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_STATEMENT_H_
