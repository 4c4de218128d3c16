// The Access SQL dialect, translated into SQL that SQLite runs.
//
// TranslateAccessSql rewrites one statement token by token, with SQLite's
// token classes (string literals, comments and quoted names are kept as they
// are, apart from their quotes):
//   - [name] and `name` become "name" (a " inside is doubled); Access's
//     "text" literals become 'text';
//   - TOP n becomes LIMIT n; TOP n PERCENT keeps the first ceil(n% of the
//     rows), counted by a subquery; DISTINCTROW becomes DISTINCT;
//   - a & b becomes Null-safe concatenation (Null & 'a' = 'a'); Mod, \ and ^
//     become the remainder, integer division and power;
//   - #date# literals (US m/d/yyyy and ISO yyyy-mm-dd, with or without a
//     time) become the text 'YYYY-MM-DD HH:MM:SS' that SQLite's date
//     functions take; True/Yes become -1 and False/No 0;
//   - x ALIKE y becomes x REGEXP y (the engine registers ANSI matching as
//     regexp);
//   - IIf(c, a, b), Switch(c1, v1, ...) and Nz(x[, d]) become CASE and
//     coalesce, so that only the value taken is evaluated, as in Access;
//   - x op ALL|ANY|SOME (subquery), which SQLite lacks, becomes a CASE over
//     EXISTS with SQL's Null rules;
//   - ODBC escapes {fn f(...)}, {d '...'}, {t '...'}, {ts '...'}, {oj ...}
//     and {escape '...'} are unwrapped; {call ...} is refused.
// On success stores the SQLite text in *sqlite_sql_utf8 and returns OK. On
// failure returns a SyntaxError naming the offending token and its character
// position (counted from 1, in characters), or NotSupported for valid syntax
// this translator refuses, or ReadOnly for SELECT ... INTO (a make-table
// query), and leaves *sqlite_sql_utf8 unchanged.
#ifndef HERBAL_DRIVER_SQL_ACCESS_DIALECT_H_
#define HERBAL_DRIVER_SQL_ACCESS_DIALECT_H_

#include <string>
#include <string_view>

#include "common/status.h"

namespace herbal::driver::sql {

// REQUIRES: sqlite_sql_utf8 != nullptr; access_sql_utf8 is UTF-8.
herbal::Status TranslateAccessSql(std::string_view access_sql_utf8, std::string* sqlite_sql_utf8);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_ACCESS_DIALECT_H_
