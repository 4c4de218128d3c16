#include "driver/sql/engine/errors.h"

#include <sqlite3.h>

#include <string>

#include "common/unicode.h"

namespace herbal::driver::sql {

Status StatusFromSqlite(const SqliteFailure& f) {
  const std::string message(f.message);
  switch (f.code & 0xFF) {
    case SQLITE_INTERRUPT:
      return Status::Timeout("the statement ran past its time limit and was stopped");
    case SQLITE_NOMEM:
      return Status::ResourceLimit("out of memory while running the statement");
    case SQLITE_TOOBIG:
      return Status::ResourceLimit(message +
                                   ": a value is longer than the connection allows (MaxValueSize)");
    case SQLITE_AUTH:
      return Status::ReadOnly("the database is read-only: " + message);
    default:
      break;
  }
  // SQLite reports every compile error as SQLITE_ERROR; only its text tells
  // a missing table from a missing column or a syntax error. (A compile error
  // can also come from sqlite3_step: a statement compiled again after the
  // file changed.)
  auto starts = [&](std::string_view prefix) { return message.rfind(prefix, 0) == 0; };
  if (starts("no such table: ")) return Status::UnknownTable(message);
  if (starts("no such column: ")) return Status::UnknownColumn(message);
  if (starts("incomplete input")) return Status::SyntaxError("incomplete SQL statement");
  if (starts("near \"") || starts("unrecognized token: ")) {
    std::string at;
    if (f.positions && f.error_offset >= 0) {
      at = " at character " +
           std::to_string(Utf16Position(f.sql, static_cast<size_t>(f.error_offset)));
    }
    return Status::SyntaxError(message + at);
  }
  return f.compiling ? Status::SyntaxError(message) : Status::InvalidArgument(message);
}

}  // namespace herbal::driver::sql
