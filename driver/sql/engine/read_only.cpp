#include "driver/sql/engine/read_only.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "common/ascii.h"
#include "driver/sql/dialect/access_tokenizer.h"

namespace herbal::driver::sql {
namespace {

Status Refused(std::string_view keyword) {
  return Status::ReadOnly("the database is read-only: " + std::string(keyword) +
                          " statements are not allowed");
}

// Pragmas that take a table or index name and only report. Any other pragma
// given a value changes a setting.
constexpr std::string_view kReportingPragmas[] = {
    "collation_list", "compile_options", "database_list", "foreign_key_list", "function_list",
    "index_info",     "index_list",      "index_xinfo",   "module_list",      "pragma_list",
    "table_info",     "table_list",      "table_xinfo",
};

int Authorize(void* arg, int action, const char* a, const char* b, const char*, const char*) {
  auto* guard = static_cast<ReadOnlyGuard*>(arg);
  if (guard->internal) return SQLITE_OK;
  // The first refusal names what the statement tried; SQLite may go on.
  if (!guard->refusal.ok()) return SQLITE_DENY;
  const std::string_view first = a ? a : "";
  const std::string_view second = b ? b : "";
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (EqualsIgnoringAsciiCase(second, "load_extension")) {
        guard->refusal = Status::NotSupported("not supported by this driver: load_extension()");
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    case SQLITE_PRAGMA:
      // Read without a value a pragma reports its setting; "optimize" alone
      // runs ANALYZE.
      if (b == nullptr && !EqualsIgnoringAsciiCase(first, "optimize")) return SQLITE_OK;
      for (std::string_view p : kReportingPragmas) {
        if (EqualsIgnoringAsciiCase(first, p)) return SQLITE_OK;
      }
      guard->refusal = Status::ReadOnly("the database is read-only: PRAGMA " + std::string(first) +
                                        " is not allowed");
      return SQLITE_DENY;
    case SQLITE_INSERT:
      guard->refusal = Refused("INSERT");
      return SQLITE_DENY;
    case SQLITE_UPDATE:
      // SQLite asks for this itself when a table-valued pragma is first
      // used; a statement that really updates its schema table is refused
      // as writing after it compiled (and defensive mode forbids it).
      if (EqualsIgnoringAsciiCase(first, "sqlite_master") ||
          EqualsIgnoringAsciiCase(first, "sqlite_temp_master")) {
        return SQLITE_OK;
      }
      guard->refusal = Refused("UPDATE");
      return SQLITE_DENY;
    case SQLITE_DELETE:
      guard->refusal = Refused("DELETE");
      return SQLITE_DENY;
    case SQLITE_ALTER_TABLE:
      guard->refusal = Refused("ALTER");
      return SQLITE_DENY;
    case SQLITE_ATTACH:
      guard->refusal = Refused("ATTACH");
      return SQLITE_DENY;
    case SQLITE_DETACH:
      guard->refusal = Refused("DETACH");
      return SQLITE_DENY;
    case SQLITE_TRANSACTION:
      guard->refusal = Refused(first.empty() ? "BEGIN" : first);
      return SQLITE_DENY;
    case SQLITE_SAVEPOINT:
      guard->refusal = Refused(EqualsIgnoringAsciiCase(first, "BEGIN") ? "SAVEPOINT" : first);
      return SQLITE_DENY;
    case SQLITE_REINDEX:
      guard->refusal = Refused("REINDEX");
      return SQLITE_DENY;
    case SQLITE_ANALYZE:
      guard->refusal = Refused("ANALYZE");
      return SQLITE_DENY;
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
      guard->refusal = Refused("DROP");
      return SQLITE_DENY;
    default:
      // CREATE of every kind, and anything SQLite adds later.
      guard->refusal = Refused("CREATE");
      return SQLITE_DENY;
  }
}

std::string FirstWord(std::string_view sql) {
  const size_t start = SkipBlanksAndComments(sql, 0);
  size_t end = start;
  while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  return AsciiUppercased(sql.substr(start, end - start));
}

}  // namespace

Status MakeReadOnly(sqlite3* db, ReadOnlyGuard* guard) {
  struct Setting {
    int option;
    int value;
  };
  for (Setting s :
       {Setting{SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
        Setting{SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0}, Setting{SQLITE_DBCONFIG_DEFENSIVE, 1},
        Setting{SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0}, Setting{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
        Setting{SQLITE_DBCONFIG_ENABLE_VIEW, 0}, Setting{SQLITE_DBCONFIG_DQS_DML, 0},
        Setting{SQLITE_DBCONFIG_DQS_DDL, 0}}) {
    if (sqlite3_db_config(db, s.option, s.value, nullptr) != SQLITE_OK) {
      return Status::InvalidArgument(std::string("cannot configure SQLite: ") + sqlite3_errmsg(db));
    }
  }
  // No other database can be attached; statements and values stay sane.
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, kMaxSqlBytes);
  sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, 32767);
  sqlite3_limit(db, SQLITE_LIMIT_WORKER_THREADS, 0);
  if (sqlite3_set_authorizer(db, Authorize, guard) != SQLITE_OK) {
    return Status::InvalidArgument(std::string("cannot configure SQLite: ") + sqlite3_errmsg(db));
  }
  return Status::OK();
}

Status RefuseWritingKeyword(std::string_view sql) {
  static constexpr std::string_view kWriting[] = {
      "INSERT", "UPDATE",   "DELETE",    "REPLACE", "CREATE",  "DROP",  "ALTER",
      "ATTACH", "DETACH",   "VACUUM",    "REINDEX", "ANALYZE", "BEGIN", "COMMIT",
      "END",    "ROLLBACK", "SAVEPOINT", "RELEASE", "UPSERT",
  };
  const std::string word = FirstWord(sql);
  for (std::string_view w : kWriting) {
    if (word == w) return Refused(w);
  }
  return Status::OK();
}

Status WritingStatement(std::string_view sql) {
  Status refused = RefuseWritingKeyword(sql);
  if (!refused.ok()) return refused;
  return Status::ReadOnly("the database is read-only: statements that write are not allowed");
}

}  // namespace herbal::driver::sql
