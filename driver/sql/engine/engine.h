// The driver's query engine: SQL over one Access file, run by SQLite.
//
// Each Engine owns one in-memory SQLite connection on which every table of
// the file is a virtual table (access_table.h) with Access's text rules
// (access_text.h), Access's dialect translated before SQLite sees it
// (access_dialect.h) and Access's functions registered (access_functions.h).
// Nothing is ever written: a statement that would write is refused, SQLite
// cannot load extensions or attach files.
//
// What the ODBC boundary can rely on:
// - Prepare and Execute stat the file first and read it anew when it changed
//   (driver/core/database.h), so a prepared statement sees the current content;
//   when the tables or columns changed it is compiled again, and fails then
//   as Prepare would (a column that is gone: UnknownColumn).
// - Errors and their kinds: SyntaxError for SQL that does not compile
//   (`near "X": syntax error at character N`, "incomplete SQL statement",
//   "empty SQL statement", an unknown function, a misused aggregate, ...);
//   UnknownTable "no such table: X", UnknownColumn "no such column: X";
//   ReadOnly "the database
//   is read-only: DELETE statements are not allowed" (INSERT, UPDATE, CREATE,
//   DROP, ALTER, ATTACH, PRAGMA settings, ...); the file's own errors with
//   their kinds (Corruption, NotFound, ...); InvalidArgument for an error
//   while running (a bad function argument); Timeout when the statement ran
//   longer than its limit, Cancelled when another thread cancelled it;
//   ResourceLimit past one of the connection's EngineLimits. Character positions count
//   UTF-16 code units from 1 in the text as given.
// - Result columns: a column taken from a table keeps that column's name
//   (or its alias), type, size and nullability; any other column's type
//   comes from its values: all integers Long (BigInt beyond 32 bits), any
//   fraction Double, text Text (Memo beyond 255 characters), bytes Binary
//   (OLE beyond 255). Before the first Execute such a column is Text.
// - Cells as driver/core/database.h renders them: integers in decimal, doubles
//   in the shortest text that reads back the same (Single columns as floats),
//   Yes/No "1"/"0", dates 'YYYY-MM-DD hh:mm:ss', text unchanged.
// - Stopping: Prepare and Execute run under the CallControl the calling
//   thread installed (common/call_control.h), or, when it installed none,
//   under one of their own with ExecuteLimits::timeout_ms. Another thread
//   stops a running call through that control; the call then returns within
//   milliseconds, and the statement and the engine stay usable.
// - Threading: one Engine and its statements are used by one thread at a
//   time. A PreparedStatement keeps what it needs alive: it may outlive its
//   Engine.
#ifndef HERBAL_DRIVER_SQL_ENGINE_H_
#define HERBAL_DRIVER_SQL_ENGINE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "driver/core/database.h"

namespace herbal::driver::sql {

// A parameter value as the application bound it.
struct Parameter {
  enum class Kind { kNull, kInteger, kReal, kText, kBytes };
  Kind kind = Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  std::u16string text;
  std::string bytes;

  static Parameter Null() { return {}; }
  static Parameter Integer(int64_t v) { return {Kind::kInteger, v, 0, {}, {}}; }
  static Parameter Real(double v) { return {Kind::kReal, 0, v, {}, {}}; }
  static Parameter Text(std::u16string v) { return {Kind::kText, 0, 0, std::move(v), {}}; }
  static Parameter Bytes(std::string v) { return {Kind::kBytes, 0, 0, {}, std::move(v)}; }
};

struct ExecuteLimits {
  // Stop the statement (Timeout) after this long; 0 = no limit. Used only
  // when the calling thread installed no CallControl.
  int64_t timeout_ms = 0;
  // Refuse a result holding more than this many bytes of values at once.
  // Each value is measured before it is copied.
  size_t max_result_bytes = size_t{1} << 30;
  // Stop after this many rows (SQL_ATTR_MAX_ROWS); 0 = all of them.
  size_t max_rows = 0;
  // The caller reads the result forward only: when every result column is
  // a table's column (so its type is known before its values), the result
  // is read from SQLite as it is fetched (ResultSet::ReadTo) instead of in
  // full at Execute. Any other call into the engine (Prepare, Execute, file())
  // first reads such open results to their end, so they stay valid.
  bool stream = false;
};

// The limits of one engine's connection, each with its connection-string
// attribute (see the driver's README).
struct EngineLimits {
  // The longest text or bytes value a statement may read or make, in bytes
  // (UTF-16 for text): longer ones are refused.
  int64_t max_value_bytes = int64_t{256} << 20;
  // The longest statement accepted, in bytes of UTF-8, before translation.
  int64_t max_statement_bytes = int64_t{1} << 20;
  // What SQLite may allocate for one call (sorts, DISTINCT, temporary
  // tables, all held in memory, never on disk) beyond what it held when the
  // call began; the call stops with ResourceLimit past it. 0 = no limit.
  int64_t max_call_memory_bytes = int64_t{1} << 30;
};

class PreparedStatement {
 public:
  virtual ~PreparedStatement() = default;
  // The number of parameter markers.
  virtual size_t parameter_count() const = 0;
  // The result's columns as known before executing (see above).
  virtual const std::vector<ColumnInfo>& columns() const = 0;
  // Runs the statement; stores the result in *out (whole, or its first row
  // when streamed; see ExecuteLimits::stream), or returns an error and leaves
  // *out untouched. Executing again first reads an earlier streamed result
  // of this statement to its end. InvalidArgument when params.size() differs
  // from parameter_count().
  virtual herbal::Status Execute(const std::vector<Parameter>& params, const ExecuteLimits& limits,
                                 std::unique_ptr<ResultSet>* out) = 0;
};

class Engine {
 public:
  // Opens the file (errors as Database::Open) and sets up the connection.
  static herbal::Status Open(const OpenOptions& options, std::unique_ptr<Engine>* out,
                             const EngineLimits& limits = EngineLimits());
  virtual ~Engine() = default;

  // The file itself, for listing its tables and columns.
  virtual Database& file() = 0;
  // Compiles one statement (a trailing ';' allowed).
  virtual herbal::Status Prepare(std::u16string_view sql,
                                 std::unique_ptr<PreparedStatement>* out) = 0;
};

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_ENGINE_H_
