#include "driver/sql/engine/engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "common/call_control.h"
#include "common/unicode.h"
#include "driver/core/value_decoder.h"
#include "driver/sql/dialect/access_dialect.h"
#include "driver/sql/dialect/access_tokenizer.h"
#include "driver/sql/dialect/parser.h"
#include "driver/sql/engine/access_table.h"
#include "driver/sql/engine/access_text.h"
#include "driver/sql/engine/errors.h"
#include "driver/sql/engine/read_only.h"
#include "driver/sql/engine/saved_queries.h"
#include "driver/sql/engine/sqlite_handles.h"
#include "driver/sql/functions/access_dates.h"
#include "driver/sql/functions/access_functions.h"

namespace herbal::driver::sql {
namespace {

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

// A result read as it is fetched, which the connection reads to its end
// before anything else runs on it.
class OpenStream {
 public:
  virtual ~OpenStream() = default;
  virtual void Drain() = 0;
};

// What one engine and its statements share: the file, the SQLite connection
// over it and the tables declared on that connection. Statements keep it
// alive, so it may outlive the Engine object.
class Connection {
 public:
  // SQLite goes first: its tables and functions use the members below.
  // Every statement is finalized by now, since they hold this object.
  ~Connection() { db_.reset(); }

  Status Open(const OpenOptions& options, const EngineLimits& limits) {
    limits_ = limits;
    HERBAL_RETURN_IF_ERROR(Database::Open(options, &file_));
    source_.file = file_.get();
    collation_ = &file_->collation();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &opened, flags, nullptr);
    db_.reset(opened);
    if (rc != SQLITE_OK) {
      return Status::InvalidArgument(std::string("cannot open SQLite: ") +
                                     (opened ? sqlite3_errmsg(opened) : "out of memory"));
    }
    // Values and statements within the connection's limits. SQLite counts
    // the statement as it compiles it: the translation may lengthen it.
    constexpr int64_t kMaxInt = std::numeric_limits<int>::max();
    sqlite3_limit(db_.get(), SQLITE_LIMIT_LENGTH,
                  static_cast<int>(std::clamp<int64_t>(limits.max_value_bytes, 1, kMaxInt)));
    // Sorts, DISTINCT and temporary tables stay in memory, where the call's
    // memory budget sees them, instead of growing files under /var/tmp.
    HERBAL_RETURN_IF_ERROR(Run("PRAGMA temp_store = MEMORY"));
    // The core's text is UTF-16: SQLite keeps it so, and passes it on
    // without converting it. (Text that is no column's sorts by the bytes
    // of its UTF-16LE form then, unless it asks for COLLATE ACCESS.)
    HERBAL_RETURN_IF_ERROR(Run("PRAGMA encoding = 'UTF-16le'"));
    HERBAL_RETURN_IF_ERROR(MakeReadOnly(db_.get(), &guard_));
    HERBAL_RETURN_IF_ERROR(RegisterAccessTables(db_.get(), &source_));
    // {fn DATABASE()} names the file, as SQLGetInfo(SQL_DATABASE_NAME) does.
    HERBAL_RETURN_IF_ERROR(RegisterAccessFunctions(
        db_.get(), Utf8ToUtf16(options.path) ? options.path : std::string()));
    // After the dialect's functions, so that like() is Access's.
    HERBAL_RETURN_IF_ERROR(RegisterAccessText(db_.get(), &collation_));
    sqlite3_progress_handler(db_.get(), 1000, &Connection::Progress, this);
    // The state just read, without statting the file again: a file renamed
    // over the path meanwhile is the next call's.
    std::vector<TableSchema> tables;
    file_->Tables(&tables);
    HERBAL_RETURN_IF_ERROR(Declare(std::move(tables)));
    LoadSavedQueries();
    catalog_built_ = false;
    generation_ = file_->generation();
    declared_ = true;
    return Status::OK();
  }

  sqlite3* db() const { return db_.get(); }
  Database& file() { return *file_; }
  const TableSource& source() const { return source_; }

  // The exact text of a Currency or Decimal value the tables gave as `value`.
  const Cell* ExactDecimal(double value) const {
    auto it = source_.exact.find(value);
    return it == source_.exact.end() || it->second.kind != ValueKind::kDecimal ? nullptr
                                                                               : &it->second;
  }

  // Streamed results register while they read; DrainStreams reads them all
  // to their end, so that nothing else runs while a statement is stepped
  // part way (a new state of the file would free the rows it reads).
  void AddStream(OpenStream* stream) { streams_.push_back(stream); }
  void RemoveStream(OpenStream* stream) {
    streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
  }
  void DrainStreams() {
    const std::vector<OpenStream*> open = streams_;
    for (OpenStream* stream : open) stream->Drain();
  }
  bool in_call() const { return in_call_; }

  // Brings the declared tables up to the file's current state.
  Status Sync() {
    DrainStreams();
    uint64_t generation = 0;
    HERBAL_RETURN_IF_ERROR(file_->Refresh(&generation));
    collation_ = &file_->collation();
    if (declared_ && generation == generation_) return Status::OK();
    source_.exact.clear();
    std::vector<TableSchema> now;
    file_->Tables(&now);
    if (!declared_ || now != source_.schemas) HERBAL_RETURN_IF_ERROR(Declare(std::move(now)));
    LoadSavedQueries();
    catalog_built_ = false;
    generation_ = generation;
    declared_ = true;
    return Status::OK();
  }

  // Starts a call into SQLite: forgets what the callbacks remember of an
  // earlier call, runs it under the thread's CallControl or, when there is
  // none, under the connection's own with `timeout_ms`, and measures
  // SQLite's memory from here. EndCall (or the Call guard) ends it.
  void BeginCall(int64_t timeout_ms) {
    source_.error = Status::OK();
    guard_.refusal = Status::OK();
    memory_exceeded_ = false;
    active_ = CurrentCallControl();
    if (active_ == nullptr) {
      own_control_.Begin(timeout_ms);
      own_scope_.emplace(&own_control_);
      active_ = &own_control_;
    }
    memory_base_ = sqlite3_memory_used();
    in_call_ = true;
  }
  void EndCall() {
    if (!in_call_) return;
    stop_reason_ = active_->StopReason();
    own_scope_.reset();
    in_call_ = false;
  }
  // Ends the call it was made for when it goes out of scope.
  struct Call {
    Call(Connection* c, int64_t timeout_ms) : connection(c) { c->BeginCall(timeout_ms); }
    ~Call() { connection->EndCall(); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    Connection* connection;
  };

  const EngineLimits& limits() const { return limits_; }

  // Why the current or the last call stopped early, if it did: its
  // control's reason, or the memory budget.
  Status StopStatus() const {
    if (memory_exceeded_) {
      return Status::ResourceLimit("the statement needed more than " +
                                   std::to_string(limits_.max_call_memory_bytes >> 20) +
                                   " MB of working memory, the connection's limit "
                                   "(MaxCallMemory)");
    }
    switch (in_call_ ? active_->StopReason() : stop_reason_) {
      case CallControl::Reason::kTimeout:
        return Status::Timeout("the statement ran past its time limit and was stopped");
      case CallControl::Reason::kCancel:
        return Status::Cancelled("the statement was cancelled");
      case CallControl::Reason::kNone:
        break;
    }
    return Status::OK();
  }

  // The error of a failed SQLite call, with its kind. `sql` is the text
  // SQLite compiled; `positions` says whether its character positions are
  // those of the statement as the application gave it.
  Status ErrorFrom(int rc, std::string_view sql, bool positions, bool compiling) const {
    // A call stopped early fails for that reason, whatever SQLite or a
    // function made of it.
    Status stopped = StopStatus();
    if (!stopped.ok()) return stopped;
    // A table or the authorizer knows the error's real kind.
    if (!source_.error.ok()) return source_.error;
    if (!guard_.refusal.ok()) return guard_.refusal;
    SqliteFailure failure;
    failure.code = rc;
    failure.message = sqlite3_errmsg(db_.get());
    failure.sql = sql;
    failure.error_offset = sqlite3_error_offset(db_.get());
    failure.positions = positions;
    failure.compiling = compiling;
    return StatusFromSqlite(failure);
  }

  // `types`: the result columns' types as their expressions give them.
  Status Prepare(std::u16string_view sql, SqliteStatement* out, std::string* text,
                 std::vector<syntax::ValueType>* types) {
    HERBAL_RETURN_IF_ERROR(CheckText(sql));
    std::string access = Utf16ToUtf8(sql);
    // Measured before the translation, whose work grows with the text.
    if (static_cast<int64_t>(access.size()) > limits_.max_statement_bytes) {
      return Status::ResourceLimit("the statement is " + std::to_string(access.size()) +
                                   " bytes long, more than the " +
                                   std::to_string(limits_.max_statement_bytes) +
                                   " this connection accepts (MaxStatementLength)");
    }
    Call call(this, 0);
    HERBAL_RETURN_IF_ERROR(Sync());
    // {call Query(...)}: the saved query's own SQL, its parameters bound.
    bool is_call = false;
    std::string called;
    HERBAL_RETURN_IF_ERROR(saved_.Call(access, &is_call, &called));
    if (is_call) access = std::move(called);
    HERBAL_RETURN_IF_ERROR(RefuseWritingKeyword(access));
    AccessTranslation translation;
    Status translated_ok = TranslateAccessSql(access, &Names(), &translation);
    if (!translated_ok.ok()) {
      Status stopped = StopStatus();
      return stopped.ok() ? translated_ok : stopped;
    }
    if (!translation.pivot_query.empty()) {
      // TRANSFORM ... PIVOT without IN: its columns are the values the
      // pivot takes, found first.
      std::vector<PivotValue> values;
      HERBAL_RETURN_IF_ERROR(PivotValues(translation.pivot_query, &values));
      translated_ok = TranslateAccessSql(access, &Names(), &translation, &values);
      if (!translated_ok.ok()) return translated_ok;
    }
    if (translation.statement_offsets.size() > 1) {
      return Status::SyntaxError("only one statement can be run at a time: another one starts" +
                                 AtCharacter(access, translation.statement_offsets[1]));
    }
    std::string translated = std::move(translation.sql);
    if (types) *types = std::move(translation.column_types);
    HERBAL_RETURN_IF_ERROR(RefuseWritingKeyword(translated));
    // The saved queries it reads, as common table expressions.
    translated = saved_.Expand(translated);
    const bool positions = translated == access;
    if (translated.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
      return Status::ResourceLimit("the SQL text is too long");
    }
    sqlite3_stmt* compiled = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db_.get(), translated.data(), static_cast<int>(translated.size()),
                                SQLITE_PREPARE_PERSISTENT, &compiled, &tail);
    SqliteStatement stmt(compiled);
    if (rc != SQLITE_OK) return Explained(ErrorFrom(rc, translated, positions, true));
    if (stmt == nullptr) return Status::SyntaxError("empty SQL statement");
    const size_t used = static_cast<size_t>(tail - translated.data());
    if (!OnlyBlanksFollow(translated, used)) {
      std::string at;
      if (positions) at = " at character " + std::to_string(Utf16Position(translated, used));
      return Status::SyntaxError("only one statement can be run at a time: another one starts" +
                                 at);
    }
    if (!sqlite3_stmt_readonly(stmt.get())) return WritingStatement(translated);
    *out = std::move(stmt);
    *text = std::move(translated);
    return Status::OK();
  }

  // Runs a crosstab's query of its pivot values; at most 254 of them, the
  // columns Access allows besides one row heading.
  Status PivotValues(const std::string& query, std::vector<PivotValue>* values) {
    sqlite3_stmt* compiled = nullptr;
    const std::string sql = saved_.Expand(query);
    int rc = sqlite3_prepare_v3(db_.get(), sql.data(), static_cast<int>(sql.size()), 0, &compiled,
                                nullptr);
    SqliteStatement stmt(compiled);
    if (rc != SQLITE_OK) return ErrorFrom(rc, sql, false, true);
    if (stmt == nullptr || !sqlite3_stmt_readonly(stmt.get())) {
      return Status::SyntaxError("TRANSFORM: the pivot values cannot be read");
    }
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      if (values->size() >= 254) {
        return Status::NotSupported(
            "not supported by this driver: a crosstab with more than 254 pivot values; name them "
            "with PIVOT ... IN (...)");
      }
      PivotValue v;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
      switch (sqlite3_column_type(stmt.get(), 0)) {
        case SQLITE_NULL:
          v = {"NULL", "<>"};
          break;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
          v = {text, text};
          break;
        case SQLITE_TEXT: {
          std::string literal = "'";
          for (const char* p = text; *p; ++p) {
            if (*p == '\'') literal += '\'';
            literal += *p;
          }
          v = {literal + "'", text};
          break;
        }
        default:
          return Status::NotSupported("not supported by this driver: binary pivot values");
      }
      values->push_back(std::move(v));
    }
    if (rc != SQLITE_DONE) return ErrorFrom(rc, sql, false, false);
    return Status::OK();
  }

  // The tables, columns and saved queries statements can name, for the
  // dialect's resolver; built again when the file's tables change.
  const Catalog& Names() {
    if (catalog_generation_ == generation_ && catalog_built_) return catalog_;
    catalog_ = Catalog();
    for (const TableSchema& schema : source_.schemas) {
      Catalog::Table t;
      t.name = Utf16ToUtf8(schema.table.name);
      for (const ColumnInfo& c : schema.columns) {
        t.columns.push_back({Utf16ToUtf8(c.name), ValueTypeOf(c.type)});
      }
      catalog_.tables.push_back(std::move(t));
    }
    for (const SavedQuery& q : saved_.queries()) {
      Catalog::Table t;
      t.name = Utf16ToUtf8(q.name);
      t.columns_known = false;
      catalog_.tables.push_back(std::move(t));
    }
    catalog_generation_ = generation_;
    catalog_built_ = true;
    return catalog_;
  }

  static syntax::ValueType ValueTypeOf(ColumnType type) {
    switch (type) {
      case ColumnType::kBoolean:
        return syntax::ValueType::kBoolean;
      case ColumnType::kByte:
      case ColumnType::kInteger:
      case ColumnType::kLong:
      case ColumnType::kSingle:
      case ColumnType::kDouble:
      case ColumnType::kNumeric:
      case ColumnType::kBigInt:
        return syntax::ValueType::kNumber;
      case ColumnType::kCurrency:
        return syntax::ValueType::kCurrency;
      case ColumnType::kDateTime:
        return syntax::ValueType::kDate;
      case ColumnType::kText:
      case ColumnType::kMemo:
        return syntax::ValueType::kText;
      default:
        return syntax::ValueType::kUnknown;
    }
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
  // Stops SQLite's work when the call should stop or has used up its
  // memory. The count of every allocation is SQLite's own, for the whole
  // process: other connections' work may count against this call too.
  static int Progress(void* arg) {
    auto* self = static_cast<Connection*>(arg);
    if (!self->in_call_) return 0;
    if (ShouldStopCall()) return 1;
    const int64_t budget = self->limits_.max_call_memory_bytes;
    if (budget > 0 && sqlite3_memory_used() - self->memory_base_ > budget) {
      self->memory_exceeded_ = true;
      return 1;
    }
    return 0;
  }

  // The file's saved queries as they are now; a damaged MSysQueries leaves
  // the tables readable, with no queries.
  void LoadSavedQueries() {
    std::vector<SavedQuery> queries;
    if (!file_->Queries(&queries).ok()) queries.clear();
    if (queries != saved_.queries()) saved_.Load(std::move(queries));
  }

  // An unknown table the file lists as something unreadable (a linked table
  // whose file is missing, a parameter or action query): why it cannot be read.
  Status Explained(Status status) const {
    constexpr std::string_view kPrefix = "no such table: ";
    if (status.code() != Status::Code::kUnknownTable ||
        status.message().compare(0, kPrefix.size(), kPrefix) != 0) {
      return status;
    }
    std::string_view name = std::string_view(status.message()).substr(kPrefix.size());
    if (name.substr(0, 5) == "main.") name.remove_prefix(5);
    std::optional<std::u16string> wide = Utf8ToUtf16(name);
    if (!wide) return status;
    Status why = saved_.Unavailable(*wide);
    if (why.ok()) why = file_->Unavailable(*wide);
    return why.ok() ? status : why;
  }

  Status Run(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errmsg(db_.get());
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
  SqliteConnection db_;
  TableSource source_;
  ReadOnlyGuard guard_;
  const Collation* collation_ = nullptr;
  std::vector<std::u16string> created_;
  SavedQueries saved_;
  Catalog catalog_;  // see Names()
  uint64_t catalog_generation_ = 0;
  bool catalog_built_ = false;
  bool declared_ = false;
  uint64_t generation_ = 0;
  EngineLimits limits_;
  std::vector<OpenStream*> streams_;
  // The call now running (see BeginCall).
  bool in_call_ = false;
  CallControl* active_ = nullptr;
  CallControl own_control_;
  std::optional<CallScope> own_scope_;
  CallControl::Reason stop_reason_ = CallControl::Reason::kNone;
  int64_t memory_base_ = 0;
  bool memory_exceeded_ = false;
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

class StreamedResult;

// A prepared statement's state, shared with the result it streams.
class StatementCore : public std::enable_shared_from_this<StatementCore> {
 public:
  StatementCore(std::shared_ptr<Connection> connection, SqliteStatement stmt, std::string sql,
                std::vector<syntax::ValueType> types)
      : connection_(std::move(connection)),
        owned_(std::move(stmt)),
        sql_(std::move(sql)),
        types_(std::move(types)) {
    stmt_ = owned_.get();
    columns_ = Describe(nullptr);
  }

  size_t parameter_count() const {
    return static_cast<size_t>(sqlite3_bind_parameter_count(stmt_));
  }
  const std::vector<ColumnInfo>& columns() const { return columns_; }

  Status Execute(const std::vector<Parameter>& params, const ExecuteLimits& limits,
                 std::unique_ptr<ResultSet>* out);

 private:
  friend class StreamedResult;

  // Reads a result still streaming from this statement to its end.
  void DrainReader();
  // Hands the result, from the row SQLite is on, to a StreamedResult.
  Status Stream(const ExecuteLimits& limits, const std::vector<const ColumnInfo*>& origins,
                std::unique_ptr<ResultSet>* out);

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
      } else if (c < types_.size() && types_[c] == syntax::ValueType::kDate) {
        // A date expression is a date (Max of dates, DateAdd, #2024-01-02#).
        columns.push_back({std::move(label), ColumnType::kDateTime, 0, true});
      } else if (c < types_.size() && types_[c] == syntax::ValueType::kCurrency &&
                 (kinds == nullptr || c >= kinds->size() || !(*kinds)[c].text)) {
        columns.push_back({std::move(label), ColumnType::kCurrency, 0, true});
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

  // The bytes a value takes once copied into a Cell, from its size in
  // SQLite alone (a zeroblob stays unexpanded).
  size_t ValueBytes(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
      case SQLITE_TEXT:
        return static_cast<size_t>(sqlite3_column_bytes16(stmt_, column));
      case SQLITE_BLOB:
        // Shown as hex text in a column of another type: four bytes a byte.
        return static_cast<size_t>(sqlite3_column_bytes(stmt_, column)) * 5;
      default:
        return 0;
    }
  }

  // One value of the current row, typed by SQLite's storage class and the
  // column it comes from (values.md in the plan explains the crossing).
  Cell Render(int column, const ColumnInfo* origin, ValueKinds* kinds) const {
    Cell cell;
    const ColumnType type = origin ? origin->type : ColumnType::kText;
    switch (sqlite3_column_type(stmt_, column)) {
      case SQLITE_NULL:
        return cell;
      case SQLITE_INTEGER: {
        const int64_t v = sqlite3_column_int64(stmt_, column);
        kinds->integer = true;
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
          kinds->wide = true;
        }
        cell.kind =
            origin && type == ColumnType::kBoolean ? ValueKind::kBoolean : ValueKind::kInteger;
        cell.integer = cell.kind == ValueKind::kBoolean ? (v != 0 ? 1 : 0) : v;
        break;
      }
      case SQLITE_FLOAT: {
        kinds->real = true;
        const double v = sqlite3_column_double(stmt_, column);
        if (origin && (type == ColumnType::kCurrency || type == ColumnType::kNumeric)) {
          cell = DecimalOf(v, type == ColumnType::kCurrency ? 4 : origin->scale);
        } else if (!origin && static_cast<size_t>(column) < types_.size() &&
                   types_[column] == syntax::ValueType::kCurrency) {
          cell = DecimalOf(v, 4);  // a Currency expression (CCur, Min of Currency ...)
        } else {
          cell.kind =
              origin && type == ColumnType::kSingle ? ValueKind::kSingle : ValueKind::kDouble;
          cell.real = v;
        }
        break;
      }
      case SQLITE_TEXT: {
        const void* data = sqlite3_column_text16(stmt_, column);
        cell.text = Text16(data, sqlite3_column_bytes16(stmt_, column));
        kinds->text = true;
        kinds->longest_text = std::max(kinds->longest_text, cell.text.size());
        cell.kind = ValueKind::kText;
        if (origin && IsBytes(type)) {
          cell.kind = ValueKind::kBytes;
          cell.bytes = Utf16ToUtf8(cell.text);
          cell.text.clear();
        } else if (origin && type == ColumnType::kDateTime) {
          TypedDate(&cell);
        } else if (origin && type == ColumnType::kGuid) {
          TypedGuid(&cell);
        }
        break;
      }
      case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        cell.bytes.assign(static_cast<const char*>(data), static_cast<size_t>(size));
        kinds->blob = true;
        kinds->longest_blob = std::max(kinds->longest_blob, cell.bytes.size());
        cell.kind = ValueKind::kBytes;
        break;
      }
    }
    cell.is_null = false;
    return cell;
  }

  // A Currency or Decimal column's value: the table's exact value for its
  // double when it kept one, else the double rounded to the scale when that
  // is exact (access_table.h), else the double.
  Cell DecimalOf(double v, int scale) const {
    if (const Cell* exact = connection_->ExactDecimal(v)) return *exact;
    Cell cell;
    double power = 1;
    for (int i = 0; i < scale && i < 18; ++i) power *= 10;
    const double scaled = std::fabs(v) * power;
    if (scale <= 18 && scaled < kExactBelow) {
      cell.SetDecimal(v < 0, static_cast<unsigned __int128>(std::llround(scaled)), scale);
      return cell;
    }
    cell.kind = ValueKind::kDouble;
    cell.real = v;
    return cell;
  }

  // A Date/Time column's text as its OLE date, when it reads back the same.
  static void TypedDate(Cell* cell) {
    const std::string text = Utf16ToUtf8(cell->text);
    std::optional<AccessDateTime> date = ParseAccessDate(text);
    if (!date || EngineDateText(*date) != text) return;
    cell->kind = ValueKind::kDateTime;
    cell->real = SerialFromDate(*date);
    cell->text.clear();
  }

  // A GUID column's text '{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}' as its 16
  // stored bytes, when it reads back the same.
  static void TypedGuid(Cell* cell) {
    const std::u16string& t = cell->text;
    if (t.size() != 38 || t.front() != u'{' || t.back() != u'}') return;
    std::string hex;
    for (char16_t c : t.substr(1, 36)) {
      if (c != u'-') hex += static_cast<char>(c < 128 ? c : '?');
    }
    if (hex.size() != 32) return;
    uint8_t b[16];
    for (size_t i = 0; i < 16; ++i) {
      unsigned value = 0;
      auto [end, error] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, value, 16);
      if (error != std::errc() || end != hex.data() + 2 * i + 2) return;
      b[i] = static_cast<uint8_t>(value);
    }
    // As stored: the first three groups little-endian.
    const uint8_t stored[16] = {b[3], b[2], b[1],  b[0],  b[5],  b[4],  b[7],  b[6],
                                b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
    std::string bytes(reinterpret_cast<const char*>(stored), 16);
    if (GuidText(bytes) != t) return;
    cell->kind = ValueKind::kGuid;
    cell->bytes = std::move(bytes);
    cell->text.clear();
  }

  std::shared_ptr<Connection> connection_;
  SqliteStatement owned_;
  sqlite3_stmt* stmt_;                // owned_.get()
  StreamedResult* reader_ = nullptr;  // the result streaming from stmt_, if any
  std::string sql_;
  std::vector<syntax::ValueType> types_;  // the translation's types of the result columns
  std::vector<ColumnInfo> columns_;
};

// Rows a streamed result reads beyond those asked for, so that fetching row
// by row does not enter the engine for each.
constexpr size_t kReadAhead = 128;

// A statement's result read from SQLite as it is fetched. It holds the rows
// read and not yet released; the statement stays stepped part way until the
// result ends, is drained (DrainStreams, another Execute) or is destroyed.
class StreamedResult : public ResultSet, public OpenStream {
 public:
  StreamedResult(std::shared_ptr<StatementCore> core, const ExecuteLimits& limits,
                 std::vector<const ColumnInfo*> origins, std::vector<ColumnInfo> columns)
      : core_(std::move(core)),
        limits_(limits),
        origins_(std::move(origins)),
        columns_(std::move(columns)),
        kinds_(origins_.size()) {
    core_->reader_ = this;
    core_->connection_->AddStream(this);
  }
  ~StreamedResult() override {
    if (!done_) Finish(Status::OK());
  }

  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  size_t row_count() const override { return read_; }
  const Cell& cell(size_t row, size_t column) const override {
    return cells_[(row - base_) * columns_.size() + column];
  }
  bool complete() const override { return done_; }

  Status ReadTo(size_t rows) override {
    if (read_ >= rows) return Status::OK();
    if (done_) return error_;
    Connection& connection = *core_->connection_;
    std::optional<Connection::Call> call;
    if (!connection.in_call()) call.emplace(&connection, limits_.timeout_ms);
    // Read ahead in batches: one call into the engine serves many fetches.
    const size_t target = std::max(rows, read_ + kReadAhead);
    while (!done_ && read_ < target) Step();
    // An error past the rows asked for waits for the read that reaches it.
    return read_ >= rows ? Status::OK() : error_;
  }

  void Release(size_t row) override {
    row = std::min(row, read_);
    if (row <= base_) return;
    const size_t drop = row - base_;
    // Dropped in batches, so that a long forward read moves rows rarely.
    if (drop < 256 && drop * 2 < row_bytes_.size()) return;
    for (size_t i = 0; i < drop; ++i) bytes_ -= row_bytes_[i];
    row_bytes_.erase(row_bytes_.begin(), row_bytes_.begin() + static_cast<std::ptrdiff_t>(drop));
    cells_.erase(cells_.begin(),
                 cells_.begin() + static_cast<std::ptrdiff_t>(drop * columns_.size()));
    base_ = row;
  }

  // The error, if any, stays for the reader's next ReadTo.
  void Drain() override { static_cast<void>(ReadTo(SIZE_MAX)); }

  // Takes the row SQLite is on.
  void AddCurrentRow() {
    size_t bytes = 0;
    for (size_t c = 0; c < origins_.size(); ++c) {
      bytes += sizeof(Cell) + core_->ValueBytes(static_cast<int>(c));
    }
    if (bytes_ + bytes > limits_.max_result_bytes) {
      Finish(Status::NotSupported("the result holds more than " +
                                  std::to_string(limits_.max_result_bytes >> 20) +
                                  " MB, more than this driver keeps at once"));
      return;
    }
    for (size_t c = 0; c < origins_.size(); ++c) {
      cells_.push_back(core_->Render(static_cast<int>(c), origins_[c], &kinds_[c]));
    }
    bytes_ += bytes;
    row_bytes_.push_back(bytes);
    ++read_;
  }

 private:
  void Step() {
    if (limits_.max_rows != 0 && read_ >= limits_.max_rows) {
      Finish(Status::OK());
      return;
    }
    const int rc = sqlite3_step(core_->stmt_);
    if (rc == SQLITE_ROW) {
      AddCurrentRow();
    } else if (rc == SQLITE_DONE) {
      Finish(Status::OK());
    } else {
      Status stopped = core_->connection_->StopStatus();
      Finish(stopped.ok() ? core_->connection_->ErrorFrom(rc, core_->sql_, false, false) : stopped);
    }
  }

  void Finish(Status status) {
    done_ = true;
    error_ = std::move(status);
    sqlite3_reset(core_->stmt_);
    if (core_->reader_ == this) core_->reader_ = nullptr;
    core_->connection_->RemoveStream(this);
  }

  std::shared_ptr<StatementCore> core_;
  ExecuteLimits limits_;
  std::vector<const ColumnInfo*> origins_;
  std::vector<ColumnInfo> columns_;
  std::vector<ValueKinds> kinds_;
  std::vector<Cell> cells_;        // rows base_ .. read_-1, row by row
  std::vector<size_t> row_bytes_;  // what each of them holds
  size_t base_ = 0, read_ = 0, bytes_ = 0;
  bool done_ = false;
  Status error_;
};

void StatementCore::DrainReader() {
  if (reader_ != nullptr) reader_->Drain();
}

Status StatementCore::Stream(const ExecuteLimits& limits,
                             const std::vector<const ColumnInfo*>& origins,
                             std::unique_ptr<ResultSet>* out) {
  columns_ = Describe(nullptr);
  auto result = std::make_unique<StreamedResult>(shared_from_this(), limits, origins, columns_);
  result->AddCurrentRow();
  Status first = result->ReadTo(1);
  if (!first.ok()) return first;
  *out = std::move(result);
  return Status::OK();
}

Status StatementCore::Execute(const std::vector<Parameter>& params, const ExecuteLimits& limits,
                              std::unique_ptr<ResultSet>* out) {
  if (params.size() != parameter_count()) {
    return Status::InvalidArgument("the statement has " + std::to_string(parameter_count()) +
                                   " parameters, " + std::to_string(params.size()) + " given");
  }
  Connection::Call call(connection_.get(), limits.timeout_ms);
  DrainReader();
  Status synced = connection_->Sync();
  if (!synced.ok()) {
    Status stopped = connection_->StopStatus();
    return stopped.ok() ? synced : stopped;
  }
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  HERBAL_RETURN_IF_ERROR(Bind(params));
  std::vector<Cell> cells;
  std::vector<ValueKinds> kinds;
  std::vector<const ColumnInfo*> origins;
  size_t bytes = 0;
  int rc = SQLITE_DONE;
  bool first = true;
  size_t rows = 0;
  while ((limits.max_rows == 0 || rows < limits.max_rows) &&
         (rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    ++rows;
    if (first) {
      // Known only now: a statement compiled again may have new columns.
      origins = Origins();
      kinds.assign(origins.size(), ValueKinds());
      first = false;
      if (limits.stream && std::find(origins.begin(), origins.end(), nullptr) == origins.end()) {
        return Stream(limits, origins, out);
      }
    }
    for (size_t c = 0; c < origins.size(); ++c) {
      // Measured before it is copied: a value the result cannot hold is
      // never made.
      bytes += sizeof(Cell) + ValueBytes(static_cast<int>(c));
      if (bytes > limits.max_result_bytes) {
        sqlite3_reset(stmt_);
        return Status::NotSupported("the result holds more than " +
                                    std::to_string(limits.max_result_bytes >> 20) +
                                    " MB, more than this driver keeps at once");
      }
      cells.push_back(Render(static_cast<int>(c), origins[c], &kinds[c]));
    }
  }
  connection_->EndCall();
  if (rc == SQLITE_ROW) rc = SQLITE_DONE;  // stopped at max_rows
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
        if (cells[i].kind == ValueKind::kBytes) {
          cells[i].text = CellText(cells[i]);
          cells[i].bytes.clear();
          cells[i].kind = ValueKind::kText;
        }
      }
    }
  }
  sqlite3_reset(stmt_);
  columns_ = columns;
  *out = std::make_unique<MaterializedResult>(std::move(columns), std::move(cells));
  return Status::OK();
}

class StatementImpl : public PreparedStatement {
 public:
  explicit StatementImpl(std::shared_ptr<StatementCore> core) : core_(std::move(core)) {}
  size_t parameter_count() const override { return core_->parameter_count(); }
  const std::vector<ColumnInfo>& columns() const override { return core_->columns(); }
  Status Execute(const std::vector<Parameter>& params, const ExecuteLimits& limits,
                 std::unique_ptr<ResultSet>* out) override {
    return core_->Execute(params, limits, out);
  }

 private:
  std::shared_ptr<StatementCore> core_;
};

class EngineImpl : public Engine {
 public:
  explicit EngineImpl(std::shared_ptr<Connection> connection)
      : connection_(std::move(connection)) {}

  Database& file() override {
    connection_->DrainStreams();  // the caller may read a new state of the file
    return connection_->file();
  }

  Status Prepare(std::u16string_view sql, std::unique_ptr<PreparedStatement>* out) override {
    SqliteStatement stmt;
    std::string text;
    std::vector<syntax::ValueType> types;
    HERBAL_RETURN_IF_ERROR(connection_->Prepare(sql, &stmt, &text, &types));
    *out = std::make_unique<StatementImpl>(std::make_shared<StatementCore>(
        connection_, std::move(stmt), std::move(text), std::move(types)));
    return Status::OK();
  }

 private:
  std::shared_ptr<Connection> connection_;
};

}  // namespace

Status Engine::Open(const OpenOptions& options, std::unique_ptr<Engine>* out,
                    const EngineLimits& limits) {
  auto connection = std::make_shared<Connection>();
  HERBAL_RETURN_IF_ERROR(connection->Open(options, limits));
  *out = std::make_unique<EngineImpl>(std::move(connection));
  return Status::OK();
}

}  // namespace herbal::driver::sql
