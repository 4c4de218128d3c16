#include "driver/sql/engine/engine.h"

#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <limits>

#include "common/unicode.h"
#include "driver/sql/dialect/access_dialect.h"
#include "driver/sql/dialect/access_tokenizer.h"
#include "driver/sql/engine/access_table.h"
#include "driver/sql/engine/access_text.h"
#include "driver/sql/engine/errors.h"
#include "driver/sql/engine/read_only.h"
#include "driver/sql/functions/access_functions.h"

namespace herbal::driver::sql {
namespace {

using Clock = std::chrono::steady_clock;

// Text with at most this many characters is a Text column; longer is Memo.
// The same length splits Binary from OLE.
constexpr size_t kShortValueLimit = 255;

bool IsBytes(ColumnType type) { return type == ColumnType::kBinary || type == ColumnType::kOle; }

// Refuses SQL text that UTF-8 cannot carry unchanged.
Status CheckText(std::u16string_view sql) {
  for (size_t i = 0; i < sql.size(); ++i) {
    const char16_t c = sql[i];
    if (IsHighSurrogate(c) && i + 1 < sql.size() && IsLowSurrogate(sql[i + 1])) {
      ++i;
    } else if (IsSurrogate(c)) {
      return Status::SyntaxError("unpaired surrogate in the SQL text at character " +
                                 std::to_string(i + 1));
    }
  }
  return Status::OK();
}

std::u16string NumberText(double value, bool single) {
  char buffer[64];
  auto [end, error] = single
                          ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                          : std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return u"0";
  return std::u16string(buffer, end);
}

std::u16string IntegerText(int64_t value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::u16string(buffer, end);
}

std::u16string HexText(const std::string& bytes) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::u16string_view Text16(const void* data, int bytes) {
  if (data == nullptr) return {};
  return std::u16string_view(static_cast<const char16_t*>(data), static_cast<size_t>(bytes) / 2);
}

class MaterializedResult : public ResultSet {
 public:
  MaterializedResult(std::vector<ColumnInfo> columns, std::vector<Cell> cells)
      : columns_(std::move(columns)), cells_(std::move(cells)) {}
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  size_t row_count() const override {
    return columns_.empty() ? 0 : cells_.size() / columns_.size();
  }
  const Cell& cell(size_t row, size_t column) const override {
    return cells_[row * columns_.size() + column];
  }

 private:
  std::vector<ColumnInfo> columns_;
  std::vector<Cell> cells_;
};

// What one engine and its statements share: the file, the SQLite connection
// over it and the tables declared on that connection. Statements keep it
// alive, so it may outlive the Engine object.
class Connection {
 public:
  ~Connection() {
    // Every statement is finalized by now: they hold this object.
    if (db_ != nullptr) sqlite3_close(db_);
  }

  Status Open(const OpenOptions& options) {
    HERBAL_RETURN_IF_ERROR(Database::Open(options, &file_));
    source_.file = file_.get();
    collation_ = &file_->collation();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    if (sqlite3_open_v2(":memory:", &db_, flags, nullptr) != SQLITE_OK) {
      return Status::InvalidArgument(std::string("cannot open SQLite: ") +
                                     (db_ ? sqlite3_errmsg(db_) : "out of memory"));
    }
    // The core's text is UTF-16: SQLite keeps it so, and passes it on
    // without converting it. (Text that is no column's sorts by the bytes
    // of its UTF-16LE form then, unless it asks for COLLATE ACCESS.)
    HERBAL_RETURN_IF_ERROR(Run("PRAGMA encoding = 'UTF-16le'"));
    HERBAL_RETURN_IF_ERROR(MakeReadOnly(db_, &guard_));
    HERBAL_RETURN_IF_ERROR(RegisterAccessTables(db_, &source_));
    // {fn DATABASE()} names the file, as SQLGetInfo(SQL_DATABASE_NAME) does.
    HERBAL_RETURN_IF_ERROR(
        RegisterAccessFunctions(db_, Utf8ToUtf16(options.path) ? options.path : std::string()));
    // After the dialect's functions, so that like() is Access's.
    HERBAL_RETURN_IF_ERROR(RegisterAccessText(db_, &collation_));
    sqlite3_progress_handler(db_, 1000, &Connection::Progress, this);
    // The state just read, without statting the file again: a file renamed
    // over the path meanwhile is the next call's.
    std::vector<TableSchema> tables;
    file_->Tables(&tables);
    HERBAL_RETURN_IF_ERROR(Declare(std::move(tables)));
    generation_ = file_->generation();
    declared_ = true;
    return Status::OK();
  }

  sqlite3* db() const { return db_; }
  Database& file() { return *file_; }
  const TableSource& source() const { return source_; }

  // The exact text of a Currency or Decimal value the tables gave as `value`.
  const std::u16string* ExactDecimal(double value) const {
    auto it = source_.exact.find(value);
    return it == source_.exact.end() || it->second.empty() ? nullptr : &it->second;
  }

  // Brings the declared tables up to the file's current state.
  Status Sync() {
    uint64_t generation = 0;
    HERBAL_RETURN_IF_ERROR(file_->Refresh(&generation));
    collation_ = &file_->collation();
    if (declared_ && generation == generation_) return Status::OK();
    source_.exact.clear();
    std::vector<TableSchema> now;
    file_->Tables(&now);
    if (!declared_ || now != source_.schemas) HERBAL_RETURN_IF_ERROR(Declare(std::move(now)));
    generation_ = generation;
    declared_ = true;
    return Status::OK();
  }

  // Clears what the callbacks remember of an earlier call.
  void BeginCall(int64_t timeout_ms) {
    source_.error = Status::OK();
    guard_.refusal = Status::OK();
    deadline_active_ = timeout_ms > 0;
    if (deadline_active_) deadline_ = Clock::now() + std::chrono::milliseconds(timeout_ms);
  }
  void EndCall() { deadline_active_ = false; }

  // The error of a failed SQLite call, with its kind. `sql` is the text
  // SQLite compiled; `positions` says whether its character positions are
  // those of the statement as the application gave it.
  Status ErrorFrom(int rc, std::string_view sql, bool positions, bool compiling) const {
    // A table or the authorizer knows the error's real kind.
    if (!source_.error.ok()) return source_.error;
    if (!guard_.refusal.ok()) return guard_.refusal;
    SqliteFailure failure;
    failure.code = rc;
    failure.message = sqlite3_errmsg(db_);
    failure.sql = sql;
    failure.error_offset = sqlite3_error_offset(db_);
    failure.positions = positions;
    failure.compiling = compiling;
    return StatusFromSqlite(failure);
  }

  Status Prepare(std::u16string_view sql, sqlite3_stmt** out, std::string* text) {
    HERBAL_RETURN_IF_ERROR(CheckText(sql));
    const std::string access = Utf16ToUtf8(sql);
    HERBAL_RETURN_IF_ERROR(RefuseWritingKeyword(access));
    std::string translated;
    HERBAL_RETURN_IF_ERROR(TranslateAccessSql(access, &translated));
    HERBAL_RETURN_IF_ERROR(RefuseWritingKeyword(translated));
    HERBAL_RETURN_IF_ERROR(Sync());
    const bool positions = translated == access;
    BeginCall(0);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (translated.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
      return Status::InvalidArgument("the SQL text is too long");
    }
    int rc = sqlite3_prepare_v3(db_, translated.data(), static_cast<int>(translated.size()),
                                SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) {
      Status s = ErrorFrom(rc, translated, positions, true);
      sqlite3_finalize(stmt);
      return s;
    }
    if (stmt == nullptr) return Status::SyntaxError("empty SQL statement");
    const size_t used = static_cast<size_t>(tail - translated.data());
    if (!OnlyBlanksFollow(translated, used)) {
      sqlite3_finalize(stmt);
      std::string at;
      if (positions) at = " at character " + std::to_string(Utf16Position(translated, used));
      return Status::SyntaxError("only one statement can be run at a time: another one starts" +
                                 at);
    }
    if (!sqlite3_stmt_readonly(stmt)) {
      sqlite3_finalize(stmt);
      return WritingStatement(translated);
    }
    *out = stmt;
    *text = std::move(translated);
    return Status::OK();
  }

  // The table column a result column is taken from, if any.
  const ColumnInfo* Origin(sqlite3_stmt* stmt, int column) const {
    const void* table = sqlite3_column_table_name16(stmt, column);
    const void* name = sqlite3_column_origin_name16(stmt, column);
    if (table == nullptr || name == nullptr) return nullptr;
    const std::u16string_view table_name(static_cast<const char16_t*>(table));
    const std::u16string_view column_name(static_cast<const char16_t*>(name));
    for (const TableSchema& schema : source_.schemas) {
      if (schema.table.name != table_name) continue;
      for (const ColumnInfo& c : schema.columns) {
        if (c.name == column_name) return &c;
      }
    }
    return nullptr;
  }

 private:
  static int Progress(void* arg) {
    auto* self = static_cast<Connection*>(arg);
    return self->deadline_active_ && Clock::now() > self->deadline_ ? 1 : 0;
  }

  Status Run(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      return Status::InvalidArgument("SQLite refused \"" + sql + "\": " + message);
    }
    return Status::OK();
  }

  // Replaces the declared tables with `now`.
  Status Declare(std::vector<TableSchema> now) {
    guard_.internal = true;
    Status status;
    for (const std::u16string& name : created_) {
      status = Run("DROP TABLE main." + QuoteIdentifier(name));
      if (!status.ok()) break;
    }
    created_.clear();
    source_.schemas = std::move(now);
    for (size_t i = 0; status.ok() && i < source_.schemas.size(); ++i) {
      const std::u16string& name = source_.schemas[i].table.name;
      // SQLite keeps names starting "sqlite_" for itself; a name holding
      // NUL cannot be written in SQL. Such tables stay unreachable.
      const bool reserved =
          sqlite3_strnicmp(Utf16ToUtf8(name.substr(0, 7)).c_str(), "sqlite_", 7) == 0;
      if (reserved || name.find(u'\0') != std::u16string::npos) continue;
      // A second table whose name differs only in ASCII case (which SQLite
      // does not tell apart) is unreachable too.
      if (Run(CreateTableStatement(source_, i)).ok()) created_.push_back(name);
    }
    guard_.internal = false;
    return status;
  }

  std::unique_ptr<Database> file_;
  sqlite3* db_ = nullptr;
  TableSource source_;
  ReadOnlyGuard guard_;
  const Collation* collation_ = nullptr;
  std::vector<std::u16string> created_;
  bool declared_ = false;
  uint64_t generation_ = 0;
  bool deadline_active_ = false;
  Clock::time_point deadline_;
};

// How a result column's type is found from its values.
struct ValueKinds {
  bool integer = false, wide = false, real = false, text = false, blob = false;
  size_t longest_text = 0, longest_blob = 0;

  ColumnInfo Decide(std::u16string name) const {
    ColumnInfo info{std::move(name), ColumnType::kText, kShortValueLimit, true};
    if (text) {
      if (longest_text > kShortValueLimit) info = {info.name, ColumnType::kMemo, 0, true};
    } else if (blob) {
      info = longest_blob > kShortValueLimit
                 ? ColumnInfo{info.name, ColumnType::kOle, 0, true}
                 : ColumnInfo{info.name, ColumnType::kBinary, kShortValueLimit, true};
    } else if (real) {
      info = {info.name, ColumnType::kDouble, 0, true};
    } else if (integer) {
      info = {info.name, wide ? ColumnType::kBigInt : ColumnType::kLong, 0, true};
    }
    return info;
  }
};

class StatementImpl : public PreparedStatement {
 public:
  StatementImpl(std::shared_ptr<Connection> connection, sqlite3_stmt* stmt, std::string sql)
      : connection_(std::move(connection)), stmt_(stmt), sql_(std::move(sql)) {
    columns_ = Describe(nullptr);
  }
  ~StatementImpl() override { sqlite3_finalize(stmt_); }

  size_t parameter_count() const override {
    return static_cast<size_t>(sqlite3_bind_parameter_count(stmt_));
  }
  const std::vector<ColumnInfo>& columns() const override { return columns_; }

  Status Execute(const std::vector<Parameter>& params, const ExecuteLimits& limits,
                 std::unique_ptr<ResultSet>* out) override {
    if (params.size() != parameter_count()) {
      return Status::InvalidArgument("the statement has " + std::to_string(parameter_count()) +
                                     " parameters, " + std::to_string(params.size()) + " given");
    }
    HERBAL_RETURN_IF_ERROR(connection_->Sync());
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    HERBAL_RETURN_IF_ERROR(Bind(params));
    connection_->BeginCall(limits.timeout_ms);
    std::vector<Cell> cells;
    std::vector<ValueKinds> kinds;
    std::vector<const ColumnInfo*> origins;
    size_t bytes = 0;
    int rc;
    bool first = true;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
      if (first) {
        // Known only now: a statement compiled again may have new columns.
        origins = Origins();
        kinds.assign(origins.size(), ValueKinds());
        first = false;
      }
      for (size_t c = 0; c < origins.size(); ++c) {
        cells.push_back(Render(static_cast<int>(c), origins[c], &kinds[c]));
        bytes += sizeof(Cell) + cells.back().text.size() * 2 + cells.back().bytes.size();
      }
      if (bytes > limits.max_result_bytes) {
        sqlite3_reset(stmt_);
        connection_->EndCall();
        return Status::NotSupported("the result holds more than " +
                                    std::to_string(limits.max_result_bytes >> 20) +
                                    " MB, more than this driver keeps at once");
      }
    }
    connection_->EndCall();
    if (rc != SQLITE_DONE) {
      Status s = connection_->ErrorFrom(rc, sql_, false, false);
      sqlite3_reset(stmt_);
      return s;
    }
    std::vector<ColumnInfo> columns = Describe(first ? nullptr : &kinds);
    if (!first) {
      // A blob in a column that ends up as text shows as hex digits.
      for (size_t c = 0; c < columns.size(); ++c) {
        if (IsBytes(columns[c].type)) continue;
        for (size_t i = c; i < cells.size(); i += columns.size()) {
          if (!cells[i].bytes.empty() && cells[i].text.empty()) {
            cells[i].text = HexText(cells[i].bytes);
          }
        }
      }
    }
    sqlite3_reset(stmt_);
    columns_ = columns;
    *out = std::make_unique<MaterializedResult>(std::move(columns), std::move(cells));
    return Status::OK();
  }

 private:
  std::vector<const ColumnInfo*> Origins() const {
    std::vector<const ColumnInfo*> origins(static_cast<size_t>(sqlite3_column_count(stmt_)));
    for (size_t c = 0; c < origins.size(); ++c) {
      origins[c] = connection_->Origin(stmt_, static_cast<int>(c));
    }
    return origins;
  }

  // The result's columns: from their table when they come from one, else
  // from `kinds` (nullptr before any row: Text).
  std::vector<ColumnInfo> Describe(const std::vector<ValueKinds>* kinds) const {
    std::vector<const ColumnInfo*> origins = Origins();
    std::vector<ColumnInfo> columns;
    for (size_t c = 0; c < origins.size(); ++c) {
      const void* name = sqlite3_column_name16(stmt_, static_cast<int>(c));
      std::u16string label =
          name ? std::u16string(static_cast<const char16_t*>(name)) : std::u16string();
      if (origins[c] != nullptr) {
        ColumnInfo info = *origins[c];
        info.name = std::move(label);
        columns.push_back(std::move(info));
      } else if (kinds != nullptr && c < kinds->size()) {
        columns.push_back((*kinds)[c].Decide(std::move(label)));
      } else {
        columns.push_back({std::move(label), ColumnType::kText, kShortValueLimit, true});
      }
    }
    return columns;
  }

  Status Bind(const std::vector<Parameter>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
      const Parameter& p = params[i];
      const int n = static_cast<int>(i + 1);
      int rc = SQLITE_OK;
      switch (p.kind) {
        case Parameter::Kind::kNull:
          rc = sqlite3_bind_null(stmt_, n);
          break;
        case Parameter::Kind::kInteger:
          rc = sqlite3_bind_int64(stmt_, n, p.integer);
          break;
        case Parameter::Kind::kReal:
          rc = sqlite3_bind_double(stmt_, n, p.real);
          break;
        case Parameter::Kind::kText:
          rc = sqlite3_bind_text64(stmt_, n, reinterpret_cast<const char*>(p.text.data()),
                                   p.text.size() * 2, SQLITE_TRANSIENT, SQLITE_UTF16);
          break;
        case Parameter::Kind::kBytes:
          rc = sqlite3_bind_blob64(stmt_, n, p.bytes.data(), p.bytes.size(), SQLITE_TRANSIENT);
          break;
      }
      if (rc != SQLITE_OK) {
        return Status::InvalidArgument("parameter " + std::to_string(n) + ": " +
                                       sqlite3_errstr(rc));
      }
    }
    return Status::OK();
  }

  Cell Render(int column, const ColumnInfo* origin, ValueKinds* kinds) const {
    Cell cell;
    switch (sqlite3_column_type(stmt_, column)) {
      case SQLITE_NULL:
        return cell;
      case SQLITE_INTEGER: {
        const int64_t v = sqlite3_column_int64(stmt_, column);
        kinds->integer = true;
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
          kinds->wide = true;
        }
        cell.text = origin && origin->type == ColumnType::kBoolean ? (v != 0 ? u"1" : u"0")
                                                                   : IntegerText(v);
        break;
      }
      case SQLITE_FLOAT: {
        kinds->real = true;
        const double v = sqlite3_column_double(stmt_, column);
        const std::u16string* exact = origin && (origin->type == ColumnType::kCurrency ||
                                                 origin->type == ColumnType::kNumeric)
                                          ? connection_->ExactDecimal(v)
                                          : nullptr;
        cell.text = exact ? *exact : NumberText(v, origin && origin->type == ColumnType::kSingle);
        break;
      }
      case SQLITE_TEXT: {
        const void* data = sqlite3_column_text16(stmt_, column);
        cell.text = Text16(data, sqlite3_column_bytes16(stmt_, column));
        kinds->text = true;
        kinds->longest_text = std::max(kinds->longest_text, cell.text.size());
        if (origin && IsBytes(origin->type)) cell.bytes = Utf16ToUtf8(cell.text);
        break;
      }
      case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        cell.bytes.assign(static_cast<const char*>(data), static_cast<size_t>(size));
        kinds->blob = true;
        kinds->longest_blob = std::max(kinds->longest_blob, cell.bytes.size());
        if (origin && !IsBytes(origin->type)) cell.text = HexText(cell.bytes);
        break;
      }
    }
    cell.is_null = false;
    return cell;
  }

  std::shared_ptr<Connection> connection_;
  sqlite3_stmt* stmt_;
  std::string sql_;
  std::vector<ColumnInfo> columns_;
};

class EngineImpl : public Engine {
 public:
  explicit EngineImpl(std::shared_ptr<Connection> connection)
      : connection_(std::move(connection)) {}

  Database& file() override { return connection_->file(); }

  Status Prepare(std::u16string_view sql, std::unique_ptr<PreparedStatement>* out) override {
    sqlite3_stmt* stmt = nullptr;
    std::string text;
    HERBAL_RETURN_IF_ERROR(connection_->Prepare(sql, &stmt, &text));
    *out = std::make_unique<StatementImpl>(connection_, stmt, std::move(text));
    return Status::OK();
  }

 private:
  std::shared_ptr<Connection> connection_;
};

}  // namespace

Status Engine::Open(const OpenOptions& options, std::unique_ptr<Engine>* out) {
  auto connection = std::make_shared<Connection>();
  HERBAL_RETURN_IF_ERROR(connection->Open(options));
  *out = std::make_unique<EngineImpl>(std::move(connection));
  return Status::OK();
}

}  // namespace herbal::driver::sql
