// The last pass of the translation: a parsed, resolved and typed statement
// (syntax_tree.h) written as the SQL that SQLite runs on the engine's
// connection, with Access's meaning of every operator:
//   - & Mod \ ^ + / become access_concat, access_mod, access_intdiv,
//     access_power, access_add and access_divide where the operands' types
//     leave SQLite's operator wrong (functions/access_functions.h);
//   - comparisons, NOT, And, Or are SQLite's where a condition is tested
//     (WHERE, ON, HAVING, WHEN) and its operands are truth values; as values
//     they give Access's -1 for True; Xor, Eqv, Imp and NOT/And/Or of numbers
//     are Access's bitwise operators (access_xor ...);
//   - IIf, Switch and Nz become CASE and coalesce, evaluating only the value
//     taken, with Access's truth of a value (access_truth);
//   - TOP n [PERCENT] becomes LIMIT (with the rows that tie with the last
//     under ORDER BY, as Access returns them), x op ALL|ANY (subquery) a CASE
//     over EXISTS, TRANSFORM ... PIVOT one column per pivot value;
//   - names are written as SQLite reads them ("a b"), texts as 'text', dates
//     as the engine's date text.
// A part of the statement that is written twice (TOP, ALL/ANY) numbers its
// bare ? parameters (?1, ?2 ...) so that binding by number keeps its meaning.
//
// Returns OK and appends to *out, or NotSupported for what the driver
// refuses (TOP with ORDER BY a column number after *, a translation over
// `budget` bytes ...). REQUIRES: out != nullptr.
#ifndef HERBAL_DRIVER_SQL_DIALECT_SQLITE_WRITER_H_
#define HERBAL_DRIVER_SQL_DIALECT_SQLITE_WRITER_H_

#include <string>
#include <string_view>

#include "common/status.h"
#include "driver/sql/dialect/syntax_tree.h"

namespace herbal::driver::sql {

// The collation the engine registers for Access's comparison of text.
inline constexpr char kAccessCollation[] = "ACCESS";

herbal::Status WriteSqlite(const syntax::Statement& statement, size_t budget, std::string* out);

// The name of a result column Access gives an expression written without an
// alias: Expr1000, Expr1001 ... in the order of the select list.
std::string AccessExpressionName(int index);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_DIALECT_SQLITE_WRITER_H_
