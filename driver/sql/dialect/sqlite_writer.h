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
//     over EXISTS, TRANSFORM agg SELECT ... PIVOT p [IN (v, ...)] the SELECT
//     with one more column per pivot value (agg over the group's rows whose
//     p is that value, named by it; the IN list's values in its order, else
//     every value p takes, in order);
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
#include <vector>

#include "common/status.h"
#include "driver/sql/dialect/syntax_tree.h"

namespace herbal::driver::sql {

// The collation the engine registers for Access's comparison of text.
inline constexpr char kAccessCollation[] = "ACCESS";

// A value of a crosstab's PIVOT column found by running the query: its SQL
// literal and the name of its column.
struct PivotValue {
  std::string literal;  // 'text', 12, NULL
  std::string name;     // the value as text; "<>" for Null, as Access names it
};

// `pivot_values`: for TRANSFORM ... PIVOT without IN, the values found (null:
// not yet, and then *pivot_query receives the query that finds them, SELECT
// DISTINCT pivot FROM ... WHERE ... ORDER BY 1, instead of the statement).
herbal::Status WriteSqlite(const syntax::Statement& statement, size_t budget,
                           const std::vector<PivotValue>* pivot_values, std::string* out,
                           std::string* pivot_query);

// The name of a result column Access gives an expression written without an
// alias: Expr1000, Expr1001 ... in the order of the select list.
std::string AccessExpressionName(int index);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_DIALECT_SQLITE_WRITER_H_
