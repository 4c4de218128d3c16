// Access's rules for text on a SQLite connection:
// - the collation ACCESS orders and compares text as the file's sort order
//   does (driver/core/collation.h: pinyin for Chinese PRC, letter case
//   ignored, accents counted); every text column of an Access table is
//   declared with it;
// - like(pattern, text [, escape]) replaces SQLite's LIKE with the patterns
//   the Access ODBC driver accepts: ODBC's % (any run of characters) and _
//   (one character), which that driver translates to Jet's * and ?, and Jet's
//   own * ? # (one digit 0-9) and [...] classes ([abc], [a-z], [!abc]);
//   inside brackets every character is literal, so [%] [*] [?] [#] [[] match
//   those characters and [] matches nothing (zero characters);
// - alike(pattern, text [, escape]), also registered as regexp() so that
//   `x REGEXP y` is `x ALIKE y`: Access's ANSI-92 patterns, % and _ only,
//   [...] classes negated with ^ ([^abc]);
// both case-insensitive by the collation's rules: two characters match when
// they are equal after case folding or the collation holds them equal
// (full-width and half-width forms, for example); a range [a-z] holds the
// characters the collation orders between its ends. An ESCAPE character
// makes the next pattern character literal. A pattern with an unclosed [ is
// an error ("invalid LIKE pattern: ..."), as in Access. NULL in, NULL out.
#ifndef HERBAL_DRIVER_SQL_ACCESS_TEXT_H_
#define HERBAL_DRIVER_SQL_ACCESS_TEXT_H_

#include "common/status.h"
#include "driver/core/collation.h"
#include "driver/sql/dialect/sqlite_writer.h"

struct sqlite3;

namespace herbal::driver::sql {

// The name the dialect writes where Access compares text (sqlite_writer.h).
inline constexpr const char* kCollationName = kAccessCollation;

// Registers the collation and the three functions on `db`. `*collation` is
// read at every call, so the engine may point it at a new state's collation
// between statements; it must be non-null whenever SQLite runs them.
herbal::Status RegisterAccessText(sqlite3* db, const Collation* const* collation);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_ACCESS_TEXT_H_
