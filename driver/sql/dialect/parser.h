// The parser of Access SQL: the statement's text to a tree (syntax_tree.h).
//
// A recursive-descent parser over the tokenizer's tokens, with one table of
// binary operators and their binding strengths (Access's: Imp < Eqv < Xor <
// Or < And < Not < comparisons < & < + - < Mod < \ < * / < negation < ^;
// SQLite's || -> ->> above * /). It takes SELECT with joins (Access's nested
// ones too), subqueries, UNION/INTERSECT/EXCEPT, WITH, TOP n [PERCENT],
// DISTINCTROW, PARAMETERS ...; before a query, TRANSFORM ... PIVOT, #date#
// literals, "text", [names], t!col, ODBC's escapes ({fn}, {d}, {t}, {ts},
// {oj}, {escape}) and SQLite's own expression syntax. Any other statement
// (PRAGMA, or one the engine refuses) is kept as its tokens.
//
// On success fills *statements (one per statement between ';') and returns
// OK. On failure returns SyntaxError with SQLite's wording and the position
// of the offending token, counted from 1 in UTF-16 code units ("near \"X\":
// syntax error at character N", "unrecognized token: ...", "incomplete SQL
// statement"), NotSupported for what the driver refuses ({call ...}),
// ReadOnly for SELECT ... INTO. `sql` is UTF-8 (REQUIRES: valid).
#ifndef HERBAL_DRIVER_SQL_DIALECT_PARSER_H_
#define HERBAL_DRIVER_SQL_DIALECT_PARSER_H_

#include <string_view>
#include <vector>

#include "common/status.h"
#include "driver/sql/dialect/syntax_tree.h"

namespace herbal::driver::sql {

herbal::Status ParseAccessSql(std::string_view sql, std::vector<syntax::Statement>* statements);

// The statement's error for a node at byte `offset`: "<what> at character N".
std::string AtCharacter(std::string_view sql, size_t offset);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_DIALECT_PARSER_H_
