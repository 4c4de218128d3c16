// The Access SQL dialect, translated into SQL that SQLite runs.
//
// TranslateAccessSql reads one statement (or several, separated by ';') in
// three passes: the parser (parser.h) builds the statement's tree
// (syntax_tree.h), and the writer (sqlite_writer.h) writes the tree as the
// SQL SQLite runs, with Access's meaning of its operators, literals and
// clauses:
//   - [name] and `name` are names, "text" is text, t!col is t.col; #date#
//     literals (US m/d/yyyy, yyyy-mm-dd, either with a time, or a time
//     alone) and {d ...}, {t ...}, {ts ...} are the engine's date text
//     'YYYY-MM-DD HH:MM:SS'; True/Yes are -1 and False/No 0;
//   - a & b, a Mod b, a \ b and a ^ b, bound as Access binds them, become
//     calls of access_concat, access_mod, access_intdiv and access_power
//     (access_functions.h); x ALIKE y becomes x REGEXP y (the engine's ANSI
//     matcher);
//   - TOP n [PERCENT] becomes LIMIT: n rows, or n percent of them rounded
//     up, and with ORDER BY also the rows that tie with the last, as Access
//     returns them; in a subquery of an expression, which may refer to the
//     query around it, the rows are ranked by a window function instead; in
//     a UNION a member with TOP becomes a subquery. DISTINCTROW over one
//     table means nothing and is dropped;
//   - IIf(c, a, b), Switch(c1, v1, ...) and Nz(x[, d]) become CASE and
//     coalesce, so that only the value taken is evaluated, as in Access;
//     x op ALL|ANY|SOME (subquery), which SQLite lacks, becomes CASE over
//     EXISTS with SQL's Null rules;
//   - {fn f(...)} becomes the function this driver defines for ODBC's f;
//     {oj ...} and {escape '...'} lose their braces.
// The text written is the tree's: one blank between words, no comments.
// Where a part of the statement is repeated (TOP, ALL/ANY/SOME), bare ?
// parameters become ?1, ?2 ... in the order written, so that binding by
// number still means what the client meant. The time taken grows linearly
// with the statement (a run of one operator is one node).
//
// On success stores the SQLite text in *sqlite_sql_utf8 and returns OK. On
// failure leaves *sqlite_sql_utf8 unchanged and returns SyntaxError in the
// driver's words ("near \"X\": syntax error at character N", "unrecognized
// token: ...", "incomplete SQL statement", an invalid date literal ...),
// positions counted from 1 in UTF-16 code units; NotSupported for what it
// refuses (DISTINCTROW over several tables, TOP with LIMIT, TOP with
// ORDER BY or PERCENT over * in a subquery, {call ...});
// ReadOnly for SELECT ... INTO (a make-table query); InvalidArgument for
// text that is not UTF-8.
#ifndef HERBAL_DRIVER_SQL_ACCESS_DIALECT_H_
#define HERBAL_DRIVER_SQL_ACCESS_DIALECT_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "driver/sql/dialect/resolver.h"
#include "driver/sql/dialect/sqlite_writer.h"
#include "driver/sql/dialect/syntax_tree.h"

namespace herbal::driver::sql {

// REQUIRES: sqlite_sql_utf8 != nullptr; access_sql_utf8 is UTF-8.
herbal::Status TranslateAccessSql(std::string_view access_sql_utf8, std::string* sqlite_sql_utf8);

// The translation with what the engine needs besides the text.
struct AccessTranslation {
  std::string sql;
  // Where each statement starts in the Access text (bytes).
  std::vector<size_t> statement_offsets;
  // The type of each result column of the first statement as its
  // expression gives it (a date expression is a date, Min of a Currency
  // column Currency), up to the first *; kUnknown where the values decide.
  std::vector<syntax::ValueType> column_types;
  // TRANSFORM ... PIVOT without IN: the query that finds the pivot values,
  // to run before translating again with them (`sql` is then empty).
  std::string pivot_query;
};
// The same, with names resolved through `catalog` (resolver.h; null: as
// written); on failure leaves *translation unchanged.
herbal::Status TranslateAccessSql(std::string_view access_sql_utf8, const Catalog* catalog,
                                  AccessTranslation* translation,
                                  const std::vector<PivotValue>* pivot_values = nullptr);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_ACCESS_DIALECT_H_
