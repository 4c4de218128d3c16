// Keeps a SQLite connection from writing anything or reaching outside its
// own memory: extension loading off (no load_extension()), the two-argument
// fts3_tokenizer() off, defensive mode on, ATTACH impossible, conservative
// limits, and an authorizer that allows reading only. Writing statements are
// refused as ReadOnly "the database is read-only: DELETE statements are not
// allowed", naming the statement's keyword.
#ifndef HERBAL_DRIVER_SQL_READ_ONLY_H_
#define HERBAL_DRIVER_SQL_READ_ONLY_H_

#include <string_view>

#include "common/status.h"

struct sqlite3;

namespace herbal::driver::sql {

// The longest SQL text a statement may have, in bytes of UTF-8.
inline constexpr int kMaxSqlBytes = 10'000'000;

// The authorizer's state for one connection.
struct ReadOnlyGuard {
  // True while the engine itself declares or drops its tables.
  bool internal = false;
  // Why the authorizer last refused something (OK when it did not).
  herbal::Status refusal;
};

// Configures `db`; `guard` must outlive it.
herbal::Status MakeReadOnly(sqlite3* db, ReadOnlyGuard* guard);

// ReadOnly when the statement's first keyword is one that writes (INSERT,
// UPDATE, DELETE, REPLACE, CREATE, DROP, ALTER, ATTACH, DETACH, VACUUM,
// REINDEX, ANALYZE, BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT, RELEASE),
// whatever follows; OK otherwise. Leading blanks and comments are skipped.
herbal::Status RefuseWritingKeyword(std::string_view sql);

// The refusal for a statement SQLite compiled but reports as writing.
herbal::Status WritingStatement(std::string_view sql);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_READ_ONLY_H_
