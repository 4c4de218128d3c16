#include "driver/odbc/statement.h"

#include <algorithm>
#include <cstring>

#include "driver/odbc/connection.h"
#include "driver/odbc/environment.h"

namespace herbal::odbc {
namespace {

enum class Verdict { kOk, kSequenceError, kCursorStateError };

// Rows: StatementCall; columns: Allocated, Prepared, CursorOpen, Positioned,
// NeedData (where only SQLParamData and SQLPutData may come).
constexpr Verdict kCallOrder[][5] = {
    // kPrepare: a statement with an open cursor must close it first.
    {Verdict::kOk, Verdict::kOk, Verdict::kCursorStateError, Verdict::kCursorStateError,
     Verdict::kSequenceError},
    // kExecute
    {Verdict::kSequenceError, Verdict::kOk, Verdict::kCursorStateError, Verdict::kCursorStateError,
     Verdict::kSequenceError},
    // kDescribeParams
    {Verdict::kSequenceError, Verdict::kOk, Verdict::kOk, Verdict::kOk, Verdict::kSequenceError},
    // kDescribeResult
    {Verdict::kSequenceError, Verdict::kOk, Verdict::kOk, Verdict::kOk, Verdict::kSequenceError},
    // kRowCount
    {Verdict::kSequenceError, Verdict::kSequenceError, Verdict::kOk, Verdict::kOk,
     Verdict::kSequenceError},
    // kFetch
    {Verdict::kSequenceError, Verdict::kSequenceError, Verdict::kOk, Verdict::kOk,
     Verdict::kSequenceError},
    // kGetData: only on a fetched row.
    {Verdict::kSequenceError, Verdict::kSequenceError, Verdict::kCursorStateError, Verdict::kOk,
     Verdict::kSequenceError},
    // kCloseCursor
    {Verdict::kCursorStateError, Verdict::kCursorStateError, Verdict::kOk, Verdict::kOk,
     Verdict::kSequenceError},
    // kParamData
    {Verdict::kSequenceError, Verdict::kSequenceError, Verdict::kSequenceError,
     Verdict::kSequenceError, Verdict::kOk},
};

}  // namespace

Statement::Statement(Connection* connection) : Handle(kMagic), connection_(connection) {}
Statement::~Statement() = default;

SQLINTEGER Statement::odbc_version() const { return connection_->environment()->odbc_version(); }

SQLRETURN Statement::CheckCallOrder(StatementCall call) {
  switch (kCallOrder[static_cast<int>(call)][static_cast<int>(state_)]) {
    case Verdict::kOk:
      return SQL_SUCCESS;
    case Verdict::kSequenceError:
      return diagnostics().Fail(DriverError::kFunctionSequence);
    case Verdict::kCursorStateError:
      return diagnostics().Fail(DriverError::kInvalidCursorState);
  }
  return SQL_SUCCESS;
}

const std::vector<driver::ColumnInfo>* Statement::ResultColumns() const {
  if (result_) return &result_->columns();
  if (prepared_) return &prepared_->columns();
  return nullptr;
}

SQLRETURN Statement::CheckColumnNumber(SQLUSMALLINT number) {
  const auto* columns = ResultColumns();
  if (number == 0 || columns == nullptr || number > columns->size()) {
    return diagnostics().Fail(DriverError::kInvalidDescriptorIndex,
                              "column " + std::to_string(number) + " does not exist");
  }
  return SQL_SUCCESS;
}

int64_t Statement::timeout_ms() const {
  return static_cast<int64_t>(std::min<SQLULEN>(query_timeout_, 1u << 30)) * 1000;
}

SQLRETURN Statement::Prepare(const std::u16string& sql) {
  CloseCursor();
  prepared_.reset();
  state_ = StatementState::kAllocated;
  prepared_by_application_ = false;
  std::unique_ptr<driver::sql::PreparedStatement> prepared;
  BeginCall(timeout_ms());
  herbal::CallScope scope(&control_);
  herbal::Status status = connection_->engine().Prepare(sql, &prepared);
  if (!status.ok()) return diagnostics().Fail(status, ErrorContext::kStatement);
  prepared_ = std::move(prepared);
  prepared_by_application_ = true;
  state_ = StatementState::kPrepared;
  return SQL_SUCCESS;
}

SQLRETURN Statement::Execute() {
  const size_t count = prepared_->parameter_count();
  std::vector<driver::sql::Parameter> values(count);
  SQLLEN offset = param_bind_offset_ ? *param_bind_offset_ : 0;
  for (size_t i = 0; i < count; ++i) {
    if (i >= parameters_.size() || !parameters_[i]) {
      return diagnostics().Fail(DriverError::kWrongParameterCount,
                                "the statement has " + std::to_string(count) +
                                    " parameters; parameter " + std::to_string(i + 1) +
                                    " is not bound");
    }
  }
  if (!data_at_execution_) {
    auto pending = std::make_unique<DataAtExecution>(parameters_, offset);
    if (pending->needed()) {
      data_at_execution_ = std::move(pending);
      state_ = StatementState::kNeedData;
      return SQL_NEED_DATA;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const ParameterBinding* sent = data_at_execution_ ? data_at_execution_->Binding(i) : nullptr;
    SQLRETURN rc = sent
                       ? RenderParameter(*sent, 0, i + 1, diagnostics(), &values[i])
                       : RenderParameter(*parameters_[i], offset, i + 1, diagnostics(), &values[i]);
    if (!SQL_SUCCEEDED(rc)) return rc;
  }
  data_at_execution_.reset();
  driver::sql::ExecuteLimits limits;
  limits.timeout_ms = timeout_ms();
  limits.max_result_bytes = connection_->max_result_bytes();
  limits.max_rows = max_rows_;
  // A forward-only cursor reads the rows as they are fetched.
  limits.stream = cursor_type_ == SQL_CURSOR_FORWARD_ONLY;
  std::unique_ptr<driver::ResultSet> result;
  BeginCall(limits.timeout_ms);
  herbal::CallScope scope(&control_);
  herbal::Status status = prepared_->Execute(values, limits, &result);
  if (params_processed_) *params_processed_ = 1;
  if (!status.ok()) {
    if (param_status_) *param_status_ = SQL_PARAM_ERROR;
    return diagnostics().Fail(status, ErrorContext::kStatement);
  }
  if (param_status_) *param_status_ = SQL_PARAM_SUCCESS;
  return OpenResult(std::move(result));
}

SQLRETURN Statement::OpenResult(std::unique_ptr<driver::ResultSet> result) {
  result_ = std::move(result);
  position_ = CursorPosition();
  rowset_rows_ = 0;
  rowset_size_used_ = 1;
  row_in_rowset_ = 0;
  on_row_ = false;
  chunk_column_ = 0;
  state_ = StatementState::kCursorOpen;
  return SQL_SUCCESS;
}

void Statement::BeginCall(int64_t timeout_ms) {
  if (!in_direct_execution_) control_.Begin(timeout_ms);
}

SQLRETURN Statement::ExecDirect(const std::u16string& sql) {
  // One call from the compile to the run: a cancel that comes between the
  // two still stops it.
  control_.Begin(timeout_ms());
  in_direct_execution_ = true;
  struct Ended {
    bool& flag;
    ~Ended() { flag = false; }
  } ended{in_direct_execution_};
  SQLRETURN rc = Prepare(sql);
  if (!SQL_SUCCEEDED(rc)) return rc;
  prepared_by_application_ = false;
  rc = Execute();
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NEED_DATA) {
    // A failed direct execution leaves nothing prepared behind.
    prepared_.reset();
    state_ = StatementState::kAllocated;
  }
  return rc;
}

SQLRETURN Statement::ParamData(SQLPOINTER* token) {
  if (data_at_execution_->Next(token)) return SQL_NEED_DATA;
  state_ = StatementState::kPrepared;
  SQLRETURN rc = Execute();
  data_at_execution_.reset();
  if (!SQL_SUCCEEDED(rc) && !prepared_by_application_) {
    // As a failed SQLExecDirect: nothing prepared is left behind.
    prepared_.reset();
    state_ = StatementState::kAllocated;
  }
  return rc;
}

SQLRETURN Statement::PutData(SQLPOINTER data, SQLLEN length) {
  if (!data_at_execution_->has_current()) {
    return diagnostics().Fail(DriverError::kFunctionSequence,
                              "SQLParamData has not named a parameter yet");
  }
  return data_at_execution_->Put(data, length, diagnostics());
}

void Statement::CancelDataAtExecution() {
  if (state_ != StatementState::kNeedData) return;
  data_at_execution_.reset();
  if (prepared_by_application_) {
    state_ = StatementState::kPrepared;
  } else {
    prepared_.reset();
    state_ = StatementState::kAllocated;
  }
}

SQLRETURN Statement::NumParams(SQLSMALLINT* count) {
  if (count) *count = prepared_ ? static_cast<SQLSMALLINT>(prepared_->parameter_count()) : 0;
  return SQL_SUCCESS;
}

SQLRETURN Statement::DescribeParam(SQLUSMALLINT number, SQLSMALLINT* sql_type, SQLULEN* size,
                                   SQLSMALLINT* digits, SQLSMALLINT* nullable) {
  if (!prepared_ || number == 0 || number > prepared_->parameter_count()) {
    return diagnostics().Fail(DriverError::kInvalidDescriptorIndex,
                              "parameter " + std::to_string(number) + " does not exist");
  }
  // Every parameter reaches the core as text.
  if (sql_type) *sql_type = SQL_WVARCHAR;
  if (size) *size = 255;
  if (digits) *digits = 0;
  if (nullable) *nullable = SQL_NULLABLE;
  return SQL_SUCCESS;
}

SQLRETURN Statement::BindParameter(SQLUSMALLINT number, SQLSMALLINT io_type, SQLSMALLINT c_type,
                                   SQLSMALLINT sql_type, SQLULEN column_size, SQLSMALLINT digits,
                                   SQLPOINTER value, SQLLEN buffer_length, SQLLEN* indicator) {
  if (number == 0) return diagnostics().Fail(DriverError::kInvalidDescriptorIndex);
  if (io_type != SQL_PARAM_INPUT) {
    return diagnostics().Fail(DriverError::kFeatureNotImplemented,
                              "only input parameters are supported");
  }
  if (parameters_.size() < number) parameters_.resize(number);
  parameters_[number - 1] =
      ParameterBinding{c_type, sql_type, column_size, digits, value, buffer_length, indicator};
  return SQL_SUCCESS;
}

SQLRETURN Statement::NumResultCols(SQLSMALLINT* count) {
  const auto* columns = ResultColumns();
  if (count) *count = columns ? static_cast<SQLSMALLINT>(columns->size()) : 0;
  return SQL_SUCCESS;
}

SQLRETURN Statement::DescribeCol(SQLUSMALLINT number, const StringTarget& name,
                                 SQLSMALLINT* name_length, SQLSMALLINT* sql_type, SQLULEN* size,
                                 SQLSMALLINT* digits, SQLSMALLINT* nullable) {
  SQLRETURN rc = CheckColumnNumber(number);
  if (!SQL_SUCCEEDED(rc)) return rc;
  const driver::ColumnInfo& column = (*ResultColumns())[number - 1];
  SqlTypeInfo type = DescribeType(column, odbc_version(), name.charset);
  if (sql_type) *sql_type = type.sql_type;
  if (size) *size = type.column_size;
  if (digits) *digits = type.decimal_digits;
  if (nullable) *nullable = column.nullable ? SQL_NULLABLE : SQL_NO_NULLS;
  if (WriteString(column.name, name, name_length)) {
    return diagnostics().Warn(DriverError::kStringTruncated);
  }
  return SQL_SUCCESS;
}

SQLRETURN Statement::ColAttribute(SQLUSMALLINT number, SQLUSMALLINT field, const StringTarget& text,
                                  SQLSMALLINT* text_length, SQLLEN* numeric) {
  const auto* columns = ResultColumns();
  if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
    if (numeric) *numeric = columns ? static_cast<SQLLEN>(columns->size()) : 0;
    return SQL_SUCCESS;
  }
  SQLRETURN rc = CheckColumnNumber(number);
  if (!SQL_SUCCEEDED(rc)) return rc;
  const driver::ColumnInfo& column = (*columns)[number - 1];
  SqlTypeInfo type = DescribeType(column, odbc_version(), text.charset);
  auto number_out = [&](SQLLEN value) -> SQLRETURN {
    if (numeric) *numeric = value;
    return SQL_SUCCESS;
  };
  auto text_out = [&](std::u16string_view value) -> SQLRETURN {
    if (WriteString(value, text, text_length)) {
      return diagnostics().Warn(DriverError::kStringTruncated);
    }
    return SQL_SUCCESS;
  };
  switch (field) {
    case SQL_DESC_NAME:
    case SQL_COLUMN_NAME:
    case SQL_DESC_LABEL:
    case SQL_DESC_BASE_COLUMN_NAME:
      return text_out(column.name);
    case SQL_DESC_TYPE_NAME:
    case SQL_DESC_LOCAL_TYPE_NAME:
      return text_out(Widen(type.type_name));
    case SQL_DESC_TABLE_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
    case SQL_DESC_SCHEMA_NAME:
    case SQL_DESC_CATALOG_NAME:
      return text_out(u"");
    case SQL_DESC_LITERAL_PREFIX:
      return text_out(Widen(type.literal_prefix));
    case SQL_DESC_LITERAL_SUFFIX:
      return text_out(Widen(type.literal_suffix));
    case SQL_DESC_CONCISE_TYPE:
      return number_out(type.sql_type);
    case SQL_DESC_TYPE:
      return number_out(column.type == driver::ColumnType::kDateTime &&
                                odbc_version() != SQL_OV_ODBC2
                            ? SQL_DATETIME
                            : type.sql_type);
    case SQL_DESC_DATETIME_INTERVAL_CODE:
      return number_out(column.type == driver::ColumnType::kDateTime ? SQL_CODE_TIMESTAMP : 0);
    case SQL_DESC_LENGTH:
    case SQL_COLUMN_LENGTH:
      return number_out(static_cast<SQLLEN>(type.column_size));
    case SQL_DESC_OCTET_LENGTH:
      return number_out(type.octet_length);
    case SQL_DESC_PRECISION:
    case SQL_COLUMN_PRECISION:
      return number_out(static_cast<SQLLEN>(type.column_size));
    case SQL_DESC_SCALE:
    case SQL_COLUMN_SCALE:
      return number_out(type.decimal_digits);
    case SQL_DESC_NULLABLE:
    case SQL_COLUMN_NULLABLE:
      return number_out(column.nullable ? SQL_NULLABLE : SQL_NO_NULLS);
    case SQL_DESC_DISPLAY_SIZE:
      return number_out(type.display_size);
    case SQL_DESC_UNSIGNED:
      return number_out(type.is_unsigned || type.num_prec_radix == 0 ? SQL_TRUE : SQL_FALSE);
    case SQL_DESC_AUTO_UNIQUE_VALUE:
      return number_out(SQL_FALSE);
    case SQL_DESC_CASE_SENSITIVE:
      return number_out(SQL_FALSE);
    case SQL_DESC_FIXED_PREC_SCALE:
      return number_out(column.type == driver::ColumnType::kCurrency ? SQL_TRUE : SQL_FALSE);
    case SQL_DESC_SEARCHABLE:
      return number_out(column.type == driver::ColumnType::kMemo ||
                                column.type == driver::ColumnType::kOle
                            ? SQL_PRED_CHAR
                            : SQL_PRED_SEARCHABLE);
    case SQL_DESC_UPDATABLE:
      return number_out(SQL_ATTR_READONLY);
    case SQL_DESC_NUM_PREC_RADIX:
      return number_out(type.num_prec_radix);
    case SQL_DESC_UNNAMED:
      return number_out(column.name.empty() ? SQL_UNNAMED : SQL_NAMED);
    default:
      return diagnostics().Fail(DriverError::kInvalidAttribute,
                                "column attribute " + std::to_string(field));
  }
}

SQLRETURN Statement::RowCount(SQLLEN* count) {
  // A result still being read is read to its end to be counted.
  if (result_ && !result_->complete()) {
    SQLRETURN rc = ReadResultTo(SIZE_MAX);
    if (rc == SQL_ERROR) return rc;
  }
  if (count) *count = result_ ? static_cast<SQLLEN>(result_->row_count()) : -1;
  return SQL_SUCCESS;
}

SQLRETURN Statement::ReadResultTo(size_t rows) {
  if (result_->row_count() >= rows) return SQL_SUCCESS;
  control_.Begin(timeout_ms());
  herbal::CallScope scope(&control_);
  herbal::Status status = result_->ReadTo(rows);
  if (!status.ok()) return diagnostics().Fail(status, ErrorContext::kStatement);
  return SQL_SUCCESS;
}

SQLRETURN Statement::BindCol(SQLUSMALLINT number, SQLSMALLINT c_type, SQLPOINTER target,
                             SQLLEN buffer_length, SQLLEN* indicator) {
  if (buffer_length < 0) return diagnostics().Fail(DriverError::kInvalidBufferLength);
  if (number == 0) {
    if (use_bookmarks_ == SQL_UB_OFF) {
      return diagnostics().Fail(DriverError::kInvalidDescriptorIndex,
                                "column 0 is the bookmark, and bookmarks are off");
    }
    if (target == nullptr && indicator == nullptr) {
      bookmark_column_.reset();
    } else {
      bookmark_column_ = ColumnBinding{c_type, target, buffer_length, indicator};
    }
    return SQL_SUCCESS;
  }
  if (columns_.size() < number) columns_.resize(number);
  if (target == nullptr && indicator == nullptr) {
    columns_[number - 1].reset();  // unbinds the column
  } else {
    columns_[number - 1] = ColumnBinding{c_type, target, buffer_length, indicator};
  }
  return SQL_SUCCESS;
}

size_t Statement::VisibleRows() const {
  size_t rows = result_->row_count();
  return max_rows_ != 0 ? std::min<size_t>(rows, max_rows_) : rows;
}

SQLRETURN Statement::Fetch(SQLSMALLINT orientation, SQLLEN offset) {
  return FetchRowset(orientation, offset, row_array_size_, rows_fetched_, row_status_);
}

SQLRETURN Statement::ExtendedFetch(SQLUSMALLINT orientation, SQLLEN offset, SQLULEN* rows_fetched,
                                   SQLUSMALLINT* row_status) {
  if (orientation == SQL_FETCH_BOOKMARK) {
    // SQLExtendedFetch names the bookmark itself in the offset.
    return FetchRowsetAt(orientation, 0, static_cast<int64_t>(offset), rowset_size_, rows_fetched,
                         row_status);
  }
  return FetchRowset(static_cast<SQLSMALLINT>(orientation), offset, rowset_size_, rows_fetched,
                     row_status);
}

SQLRETURN Statement::FetchRowset(SQLSMALLINT orientation, SQLLEN offset, size_t rowset_size,
                                 SQLULEN* rows_fetched, SQLUSMALLINT* row_status) {
  int64_t bookmark_row = 0;
  if (orientation == SQL_FETCH_BOOKMARK) {
    if (use_bookmarks_ == SQL_UB_OFF || fetch_bookmark_ == nullptr) {
      return diagnostics().Fail(DriverError::kInvalidBookmark,
                                "bookmarks are off or SQL_ATTR_FETCH_BOOKMARK_PTR is not set");
    }
    uint32_t bookmark = 0;
    std::memcpy(&bookmark, fetch_bookmark_, sizeof bookmark);
    bookmark_row = bookmark;
  }
  return FetchRowsetAt(orientation, offset, bookmark_row, rowset_size, rows_fetched, row_status);
}

SQLRETURN Statement::FetchRowsetAt(SQLSMALLINT orientation, SQLLEN offset, int64_t bookmark_row,
                                   size_t rowset_size, SQLULEN* rows_fetched,
                                   SQLUSMALLINT* row_status) {
  if (orientation != SQL_FETCH_NEXT && cursor_type_ == SQL_CURSOR_FORWARD_ONLY) {
    return diagnostics().Fail(DriverError::kInvalidFetchType,
                              "the cursor is forward-only: only SQL_FETCH_NEXT is supported");
  }
  // A result read as it is fetched reads on as far as this move needs: the
  // next rowset, or (any other move) to its end.
  size_t needed = SIZE_MAX;
  if (orientation == SQL_FETCH_NEXT) {
    const size_t next_first = position_.where == CursorPosition::Where::kBeforeStart ? 1
                              : position_.where == CursorPosition::Where::kOnRows
                                  ? static_cast<size_t>(position_.first_row) + rowset_size_used_
                                  : SIZE_MAX - rowset_size;
    needed = next_first - 1 + rowset_size;
  }
  if (ReadResultTo(needed) == SQL_ERROR) return SQL_ERROR;
  const size_t rows = VisibleRows();
  if (orientation == SQL_FETCH_BOOKMARK &&
      (bookmark_row < 1 || bookmark_row > static_cast<int64_t>(rows))) {
    return diagnostics().Fail(DriverError::kInvalidBookmark);
  }
  FetchMove move;
  if (!MoveCursor(orientation, offset, position_, rowset_size_used_, rowset_size, rows,
                  bookmark_row, &move)) {
    return diagnostics().Fail(DriverError::kInvalidFetchType,
                              "fetch orientation " + std::to_string(orientation));
  }
  state_ = StatementState::kCursorPositioned;
  chunk_column_ = 0;
  position_ = move.position;
  rowset_size_used_ = rowset_size;
  row_in_rowset_ = 0;
  if (position_.where != CursorPosition::Where::kOnRows) {
    on_row_ = false;
    rowset_rows_ = 0;
    if (rows_fetched) *rows_fetched = 0;
    for (size_t i = 0; row_status && i < rowset_size; ++i) row_status[i] = SQL_ROW_NOROW;
    return SQL_NO_DATA;
  }
  on_row_ = true;
  const size_t first = static_cast<size_t>(position_.first_row - 1);
  if (cursor_type_ == SQL_CURSOR_FORWARD_ONLY) result_->Release(first);
  rowset_rows_ = std::min(rowset_size, rows - first);
  if (rows_fetched) *rows_fetched = rowset_rows_;
  SQLRETURN rc = move.clipped_at_start ? diagnostics().Warn(DriverError::kFetchBeforeFirstRowset)
                                       : SQL_SUCCESS;
  size_t errors = 0;
  for (size_t i = 0; i < rowset_size; ++i) {
    if (i >= rowset_rows_) {
      if (row_status) row_status[i] = SQL_ROW_NOROW;
      continue;
    }
    SQLRETURN row_rc = WriteBoundRow(first + i, i);
    if (row_status) {
      row_status[i] = row_rc == SQL_SUCCESS             ? SQL_ROW_SUCCESS
                      : row_rc == SQL_SUCCESS_WITH_INFO ? SQL_ROW_SUCCESS_WITH_INFO
                                                        : SQL_ROW_ERROR;
    }
    if (row_rc == SQL_ERROR) ++errors;
    if (row_rc != SQL_SUCCESS) rc = SQL_SUCCESS_WITH_INFO;
  }
  // One row in error is the whole fetch in error; in a larger rowset the
  // others still arrive (with the row's status saying which failed).
  if (errors != 0 && rowset_rows_ == 1) return SQL_ERROR;
  return rc;
}

SQLRETURN Statement::WriteBoundRow(size_t row, size_t slot) {
  SQLRETURN rc = SQL_SUCCESS;
  const auto& columns = result_->columns();
  const SQLLEN offset = row_bind_offset_ ? *row_bind_offset_ : 0;
  // Where element `slot` of a bound array lies: row-wise binding strides by
  // the row structure's size; column-wise by the element's own size.
  auto address = [&](void* base, size_t element_size) -> char* {
    if (base == nullptr) return nullptr;
    const size_t stride = row_bind_type_ == SQL_BIND_BY_COLUMN ? element_size : row_bind_type_;
    return static_cast<char*>(base) + offset + slot * stride;
  };
  if (bookmark_column_) {
    const ColumnBinding& b = *bookmark_column_;
    const uint32_t bookmark = static_cast<uint32_t>(row + 1);
    const size_t size =
        b.c_type == SQL_C_VARBOOKMARK ? static_cast<size_t>(b.buffer_length) : sizeof bookmark;
    if (char* target = address(b.target, size)) std::memcpy(target, &bookmark, sizeof bookmark);
    if (auto* ind = reinterpret_cast<SQLLEN*>(address(b.indicator, sizeof(SQLLEN)))) {
      *ind = sizeof bookmark;
    }
  }
  for (size_t i = 0; i < columns_.size() && i < columns.size(); ++i) {
    if (!columns_[i]) continue;
    const ColumnBinding& b = *columns_[i];
    const SQLSMALLINT c_type = b.c_type == SQL_C_DEFAULT
                                   ? DescribeType(columns[i], odbc_version()).default_c_type
                                   : b.c_type;
    const size_t fixed = FixedCTypeSize(c_type);
    char* target = address(b.target, fixed != 0 ? fixed : static_cast<size_t>(b.buffer_length));
    auto* indicator = reinterpret_cast<SQLLEN*>(address(b.indicator, sizeof(SQLLEN)));
    SQLRETURN column_rc = WriteCell(result_->cell(row, i), columns[i], odbc_version(), c_type,
                                    target, b.buffer_length, indicator, nullptr, diagnostics());
    if (column_rc == SQL_ERROR) return SQL_ERROR;
    if (column_rc == SQL_SUCCESS_WITH_INFO) rc = SQL_SUCCESS_WITH_INFO;
  }
  return rc;
}

SQLRETURN Statement::SetPos(SQLSETPOSIROW row, SQLUSMALLINT operation, SQLUSMALLINT lock) {
  if (!on_row_) {
    return diagnostics().Fail(DriverError::kInvalidCursorState, "the cursor is not on a rowset");
  }
  if (lock != SQL_LOCK_NO_CHANGE) {
    return diagnostics().Fail(DriverError::kFeatureNotImplemented,
                              "rows are never locked (the file is read-only)");
  }
  if (row > rowset_rows_) return diagnostics().Fail(DriverError::kRowOutOfRange);
  switch (operation) {
    case SQL_POSITION:
      if (row == 0) return diagnostics().Fail(DriverError::kInvalidCursorPosition);
      row_in_rowset_ = row - 1;
      chunk_column_ = 0;
      return SQL_SUCCESS;
    case SQL_REFRESH: {
      // The rows never change, so refreshing writes the bound buffers again.
      const size_t first = static_cast<size_t>(position_.first_row - 1);
      SQLRETURN rc = SQL_SUCCESS;
      for (size_t i = row == 0 ? 0 : row - 1; i < (row == 0 ? rowset_rows_ : row); ++i) {
        SQLRETURN row_rc = WriteBoundRow(first + i, i);
        if (row_rc != SQL_SUCCESS)
          rc = row_rc == SQL_ERROR && row != 0 ? SQL_ERROR : SQL_SUCCESS_WITH_INFO;
      }
      if (row != 0) row_in_rowset_ = row - 1;
      chunk_column_ = 0;
      return rc;
    }
    case SQL_UPDATE:
    case SQL_DELETE:
    case SQL_ADD:
      return diagnostics().Fail(DriverError::kFeatureNotImplemented, "the cursor is read-only");
    default:
      return diagnostics().Fail(DriverError::kInvalidAttribute,
                                "SQLSetPos operation " + std::to_string(operation));
  }
}

SQLRETURN Statement::GetData(SQLUSMALLINT number, SQLSMALLINT c_type, SQLPOINTER target,
                             SQLLEN buffer_length, SQLLEN* indicator) {
  if (!on_row_) {
    return diagnostics().Fail(DriverError::kInvalidCursorState, "the cursor is not on a row");
  }
  const size_t row = static_cast<size_t>(position_.first_row - 1) + row_in_rowset_;
  if (number == 0 && use_bookmarks_ != SQL_UB_OFF) {
    const uint32_t bookmark = static_cast<uint32_t>(row + 1);
    if (target) std::memcpy(target, &bookmark, sizeof bookmark);
    if (indicator) *indicator = sizeof bookmark;
    return SQL_SUCCESS;
  }
  SQLRETURN rc = CheckColumnNumber(number);
  if (!SQL_SUCCEEDED(rc)) return rc;
  if (c_type == SQL_ARD_TYPE) {
    c_type = (number <= columns_.size() && columns_[number - 1]) ? columns_[number - 1]->c_type
                                                                 : SQL_C_DEFAULT;
  }
  if (number != chunk_column_ || c_type != chunk_c_type_) {
    chunk_column_ = number;
    chunk_c_type_ = c_type;
    chunk_ = ChunkState();
  }
  return WriteCell(result_->cell(row, number - 1), result_->columns()[number - 1], odbc_version(),
                   c_type, target, buffer_length, indicator, &chunk_, diagnostics());
}

SQLRETURN Statement::MoreResults() {
  // Every statement yields one result.
  CloseCursor();
  return SQL_NO_DATA;
}

void Statement::CloseCursor() {
  result_.reset();
  on_row_ = false;
  position_ = CursorPosition();
  rowset_rows_ = 0;
  chunk_column_ = 0;
  if (state_ == StatementState::kCursorOpen || state_ == StatementState::kCursorPositioned) {
    if (prepared_by_application_ && prepared_) {
      state_ = StatementState::kPrepared;
    } else {
      prepared_.reset();
      state_ = StatementState::kAllocated;
    }
  }
}

SQLRETURN Statement::Tables(const CatalogArgument& catalog, const CatalogArgument& schema,
                            const CatalogArgument& table, const CatalogArgument& types) {
  std::unique_ptr<driver::ResultSet> result;
  herbal::Status status = TablesResult(connection_->database(), catalog, schema, table, types,
                                       connection_->metadata_id(), &result);
  if (!status.ok()) return diagnostics().Fail(status, ErrorContext::kStatement);
  prepared_.reset();
  prepared_by_application_ = false;
  return OpenResult(std::move(result));
}

SQLRETURN Statement::Columns(const CatalogArgument& table, const CatalogArgument& column,
                             Charset api) {
  std::unique_ptr<driver::ResultSet> result;
  herbal::Status status =
      ColumnsResult(connection_->database(), table, column, connection_->metadata_id(),
                    odbc_version(), api, &result, &connection_->engine());
  if (!status.ok()) return diagnostics().Fail(status, ErrorContext::kStatement);
  prepared_.reset();
  prepared_by_application_ = false;
  return OpenResult(std::move(result));
}

SQLRETURN Statement::GetTypeInfo(SQLSMALLINT data_type) {
  prepared_.reset();
  prepared_by_application_ = false;
  return OpenResult(TypeInfoResult(data_type, odbc_version()));
}

SQLRETURN Statement::OpenCatalogResult(const herbal::Status& status,
                                       std::unique_ptr<driver::ResultSet> result) {
  if (!status.ok()) return diagnostics().Fail(status, ErrorContext::kStatement);
  prepared_.reset();
  prepared_by_application_ = false;
  return OpenResult(std::move(result));
}

SQLRETURN Statement::PrimaryKeys(const CatalogArgument& table) {
  if (!table) return diagnostics().Fail(DriverError::kInvalidNullPointer, "no table name");
  std::unique_ptr<driver::ResultSet> result;
  herbal::Status status = PrimaryKeysResult(connection_->database(), table, &result);
  return OpenCatalogResult(status, std::move(result));
}

SQLRETURN Statement::Statistics(const CatalogArgument& table, SQLUSMALLINT unique) {
  if (!table) return diagnostics().Fail(DriverError::kInvalidNullPointer, "no table name");
  if (unique != SQL_INDEX_UNIQUE && unique != SQL_INDEX_ALL) {
    return diagnostics().Fail(DriverError::kInvalidAttribute, "SQLStatistics unique option");
  }
  std::unique_ptr<driver::ResultSet> result;
  herbal::Status status = StatisticsResult(connection_->database(), table, unique, &result);
  return OpenCatalogResult(status, std::move(result));
}

SQLRETURN Statement::ForeignKeys(const CatalogArgument& primary_table,
                                 const CatalogArgument& foreign_table) {
  if ((!primary_table || primary_table->empty()) && (!foreign_table || foreign_table->empty())) {
    return diagnostics().Fail(DriverError::kInvalidNullPointer, "no table name");
  }
  std::unique_ptr<driver::ResultSet> result;
  herbal::Status status =
      ForeignKeysResult(connection_->database(), primary_table, foreign_table, &result);
  return OpenCatalogResult(status, std::move(result));
}

SQLRETURN Statement::SpecialColumns(SQLUSMALLINT identifier_type, const CatalogArgument& table,
                                    Charset api) {
  if (!table) return diagnostics().Fail(DriverError::kInvalidNullPointer, "no table name");
  if (identifier_type != SQL_BEST_ROWID && identifier_type != SQL_ROWVER) {
    return diagnostics().Fail(DriverError::kInvalidAttribute, "SQLSpecialColumns identifier type");
  }
  std::unique_ptr<driver::ResultSet> result;
  herbal::Status status = SpecialColumnsResult(connection_->database(), identifier_type, table,
                                               odbc_version(), api, &result);
  return OpenCatalogResult(status, std::move(result));
}

SQLRETURN Statement::Procedures(const CatalogArgument& procedure) {
  return OpenCatalogResult(
      herbal::Status::OK(),
      ProceduresResult(connection_->database(), procedure, connection_->metadata_id()));
}

SQLRETURN Statement::ProcedureColumns(const CatalogArgument& procedure,
                                      const CatalogArgument& column) {
  return OpenCatalogResult(herbal::Status::OK(),
                           ProcedureColumnsResult(connection_->database(), procedure, column,
                                                  connection_->metadata_id()));
}

SQLRETURN Statement::SetAttribute(SQLINTEGER attribute, SQLPOINTER value) {
  const auto number = static_cast<SQLULEN>(reinterpret_cast<uintptr_t>(value));
  auto only = [&](SQLULEN supported, const char* what) -> SQLRETURN {
    if (number == supported) return SQL_SUCCESS;
    return diagnostics().Warn(DriverError::kOptionValueChanged, what);
  };
  switch (attribute) {
    case SQL_ATTR_CURSOR_TYPE:
      // The rows are all there once executed: a static cursor is what every
      // scrollable request gets.
      cursor_type_ =
          number == SQL_CURSOR_FORWARD_ONLY ? SQL_CURSOR_FORWARD_ONLY : SQL_CURSOR_STATIC;
      if (number == SQL_CURSOR_FORWARD_ONLY || number == SQL_CURSOR_STATIC) return SQL_SUCCESS;
      return diagnostics().Warn(DriverError::kOptionValueChanged, "the cursor is static");
    case SQL_ATTR_CONCURRENCY:
      return only(SQL_CONCUR_READ_ONLY, "the cursor is read-only");
    case SQL_ATTR_CURSOR_SENSITIVITY:
      if (number == SQL_UNSPECIFIED || number == SQL_INSENSITIVE) return SQL_SUCCESS;
      return diagnostics().Fail(DriverError::kFeatureNotImplemented,
                                "results are computed in full when executed");
    case SQL_ATTR_CURSOR_SCROLLABLE:
      cursor_type_ = number == SQL_SCROLLABLE ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY;
      return SQL_SUCCESS;
    case SQL_ATTR_ROW_ARRAY_SIZE:
    case SQL_ROWSET_SIZE:
      if (number == 0) {
        return diagnostics().Fail(DriverError::kInvalidArgumentValue, "a rowset holds a row");
      }
      (attribute == SQL_ROWSET_SIZE ? rowset_size_ : row_array_size_) = number;
      return SQL_SUCCESS;
    case SQL_ATTR_PARAMSET_SIZE:
      return only(1, "one set of parameters is run at a time");
    case SQL_ATTR_KEYSET_SIZE:
      return only(0, "the cursor is static");
    case SQL_ATTR_SIMULATE_CURSOR:
      return SQL_SUCCESS;
    case SQL_ATTR_USE_BOOKMARKS:
      // A bookmark is the row's number in the result, 4 bytes.
      use_bookmarks_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_FETCH_BOOKMARK_PTR:
      fetch_bookmark_ = value;
      return SQL_SUCCESS;
    case SQL_ATTR_ASYNC_ENABLE:
      if (number == SQL_ASYNC_ENABLE_OFF) return SQL_SUCCESS;
      return diagnostics().Fail(DriverError::kFeatureNotImplemented,
                                "asynchronous execution is not supported");
    case SQL_ATTR_ENABLE_AUTO_IPD:
      return only(SQL_FALSE, "parameters are not described automatically");
    case SQL_ATTR_MAX_ROWS:
      max_rows_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_MAX_LENGTH:
      max_length_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_QUERY_TIMEOUT:
      query_timeout_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_NOSCAN:
      no_scan_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_RETRIEVE_DATA:
      retrieve_data_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_ROWS_FETCHED_PTR:
      rows_fetched_ = static_cast<SQLULEN*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_ROW_STATUS_PTR:
      row_status_ = static_cast<SQLUSMALLINT*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
      row_bind_offset_ = static_cast<SQLLEN*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_TYPE:
      row_bind_type_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
      param_bind_offset_ = static_cast<SQLLEN*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_PARAM_BIND_TYPE:
      param_bind_type_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
      params_processed_ = static_cast<SQLULEN*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_PARAM_STATUS_PTR:
      param_status_ = static_cast<SQLUSMALLINT*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_METADATA_ID:
      return SQL_SUCCESS;
    default:
      return diagnostics().Fail(DriverError::kInvalidAttribute,
                                "statement attribute " + std::to_string(attribute));
  }
}

SQLRETURN Statement::GetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length) {
  auto put = [&](SQLULEN number) -> SQLRETURN {
    if (value) *static_cast<SQLULEN*>(value) = number;
    if (length) *length = sizeof(SQLULEN);
    return SQL_SUCCESS;
  };
  auto put_pointer = [&](const void* pointer) -> SQLRETURN {
    if (value) *static_cast<const void**>(value) = pointer;
    if (length) *length = sizeof(SQLPOINTER);
    return SQL_SUCCESS;
  };
  switch (attribute) {
    case SQL_ATTR_CURSOR_TYPE:
      return put(cursor_type_);
    case SQL_ATTR_CONCURRENCY:
      return put(SQL_CONCUR_READ_ONLY);
    case SQL_ATTR_CURSOR_SCROLLABLE:
      return put(cursor_type_ == SQL_CURSOR_STATIC ? SQL_SCROLLABLE : SQL_NONSCROLLABLE);
    case SQL_ATTR_CURSOR_SENSITIVITY:
      return put(SQL_INSENSITIVE);
    case SQL_ATTR_ROW_ARRAY_SIZE:
      return put(row_array_size_);
    case SQL_ROWSET_SIZE:
      return put(rowset_size_);
    case SQL_ATTR_PARAMSET_SIZE:
      return put(1);
    case SQL_ATTR_KEYSET_SIZE:
      return put(0);
    case SQL_ATTR_SIMULATE_CURSOR:
      return put(SQL_SC_UNIQUE);
    case SQL_ATTR_USE_BOOKMARKS:
      return put(use_bookmarks_);
    case SQL_ATTR_FETCH_BOOKMARK_PTR:
      return put_pointer(fetch_bookmark_);
    case SQL_ATTR_ASYNC_ENABLE:
      return put(SQL_ASYNC_ENABLE_OFF);
    case SQL_ATTR_ENABLE_AUTO_IPD:
      return put(SQL_FALSE);
    case SQL_ATTR_MAX_ROWS:
      return put(max_rows_);
    case SQL_ATTR_MAX_LENGTH:
      return put(max_length_);
    case SQL_ATTR_QUERY_TIMEOUT:
      return put(query_timeout_);
    case SQL_ATTR_NOSCAN:
      return put(no_scan_);
    case SQL_ATTR_RETRIEVE_DATA:
      return put(retrieve_data_);
    case SQL_ATTR_ROW_BIND_TYPE:
      return put(row_bind_type_);
    case SQL_ATTR_PARAM_BIND_TYPE:
      return put(param_bind_type_);
    case SQL_ATTR_METADATA_ID:
      return put(connection_->metadata_id() ? SQL_TRUE : SQL_FALSE);
    case SQL_ATTR_ROW_NUMBER:
      return put(on_row_ ? static_cast<SQLULEN>(position_.first_row) + row_in_rowset_ : 0);
    case SQL_ATTR_ROWS_FETCHED_PTR:
      return put_pointer(rows_fetched_);
    case SQL_ATTR_ROW_STATUS_PTR:
      return put_pointer(row_status_);
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
      return put_pointer(row_bind_offset_);
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
      return put_pointer(param_bind_offset_);
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
      return put_pointer(params_processed_);
    case SQL_ATTR_PARAM_STATUS_PTR:
      return put_pointer(param_status_);
    case SQL_ATTR_APP_ROW_DESC:
    case SQL_ATTR_APP_PARAM_DESC:
    case SQL_ATTR_IMP_ROW_DESC:
    case SQL_ATTR_IMP_PARAM_DESC:
      return diagnostics().Fail(DriverError::kFeatureNotImplemented,
                                "descriptor handles are not supported");
    default:
      return diagnostics().Fail(DriverError::kInvalidAttribute,
                                "statement attribute " + std::to_string(attribute));
  }
}

}  // namespace herbal::odbc
