// An Access SQL statement as a tree: what the parser builds from the text,
// what the resolver and the typer annotate, and what the SQLite writer writes.
// Nothing in the tree holds SQLite's spelling of anything: names are their
// values (no brackets), texts their contents (no quotes), dates their value.
//
// Every node owns its children (std::unique_ptr); `offset` is the byte in the
// statement where the node's first token starts, for messages.
#ifndef HERBAL_DRIVER_SQL_DIALECT_SYNTAX_TREE_H_
#define HERBAL_DRIVER_SQL_DIALECT_SYNTAX_TREE_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace herbal::driver::sql::syntax {

struct Select;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;
using SelectPtr = std::unique_ptr<Select>;

// How tightly an operator binds, loosest first: Access's order (Imp < Eqv <
// Xor < Or < And < Not < comparisons < & < + - < Mod < \ < * / < negation <
// ^), with SQLite's || -> ->> above * /. The parser builds runs of one
// strength; the writer puts parentheses by the same numbers.
enum Strength : int {
  kLowest = 0,
  kImp,
  kEqv,
  kXor,
  kOr,
  kAnd,
  kNot,
  kCompare,
  kConcat,
  kAdd,
  kMod,
  kIntDiv,
  kMul,
  kPipe,
  kUnary,
  kPower,
};

// The type the typer finds for an expression, as far as Access's rules for
// operators need one.
enum class ValueType {
  kUnknown,   // a column, a parameter, a function this pass does not know
  kBoolean,   // a comparison, NOT/And/Or of comparisons, True/False: -1 or 0
  kNumber,    // integers and doubles
  kCurrency,  // exact to four decimals
  kText,
  kDate,
  kNull,
};

enum class ExprKind {
  kNumber,  // text: the number as written (12, 3.5, 0x1F)
  kText,    // text: the contents
  kBlob,    // text: the hex digits
  kNull,
  kBoolean,    // number: -1 (True, Yes) or 0 (False, No)
  kDate,       // text: the engine's date text 'YYYY-MM-DD HH:MM:SS'
  kParameter,  // number: its place among the statement's parameters (1 ...)
  kColumn,     // parts: [table.]column (or schema.table.column)
  kStar,       // parts: the table before .* (empty for a bare *)
  kUnary,      // op: "-", "+", "~", "NOT"; args[0]
  kBinary,     // args[0] parts[0] args[1] parts[1] args[2] ...: operators of one binding
               // strength (number), left to right: "=", "<>", "+", "&", "MOD", "\\", "^", "AND",
               // "XOR", "||" ...; a comparison always has two operands
  kCall,  // text: the function's name as SQLite knows it; args; distinct; star (count(*)); window
  kCase,  // args: [operand], when, then, ..., [else]; has_operand, has_else
  kCast,  // args[0] AS text (the type's name)
  kCollate,     // args[0] COLLATE text
  kExists,      // select
  kSubquery,    // select: a scalar subquery
  kInList,      // args[0] [NOT] IN (args[1..]); negated
  kInSelect,    // args[0] [NOT] IN (select); negated
  kInTable,     // args[0] [NOT] IN name (a table SQLite's way); parts; negated
  kBetween,     // args[0] [NOT] BETWEEN args[1] AND args[2]; negated
  kLike,        // args[0] [NOT] op args[1] [ESCAPE args[2]]; op: LIKE GLOB REGEXP MATCH ALIKE
  kIs,          // args[0] IS [NOT] [DISTINCT FROM] args[1]; negated; op "IS" or "IS DISTINCT FROM"
  kIsNull,      // args[0] IS NULL / NOTNULL; negated
  kQuantified,  // args[0] op ALL|ANY|SOME (select); op the comparison, text "ALL" or "ANY"
  kRaise,       // RAISE(...) is not accepted; kept out
};

// Whether an expression of this kind is a test, true or false whatever its
// operands: EXISTS, IN, BETWEEN, LIKE, IS, IS NULL and quantified
// comparisons. The typer types them Boolean; the writer writes them as
// SQLite's own truth values.
constexpr bool IsTestKind(ExprKind kind) {
  switch (kind) {
    case ExprKind::kExists:
    case ExprKind::kInList:
    case ExprKind::kInSelect:
    case ExprKind::kInTable:
    case ExprKind::kBetween:
    case ExprKind::kLike:
    case ExprKind::kIs:
    case ExprKind::kIsNull:
    case ExprKind::kQuantified:
      return true;
    default:
      return false;
  }
}

struct OrderTerm {
  ExprPtr expr;
  bool desc = false;
  bool asc = false;   // written ASC
  std::string nulls;  // "", "FIRST" or "LAST"
};

// OVER (...) of a window function, or OVER name.
struct Window {
  std::string name;  // OVER name, or the base window of OVER (name ...)
  bool has_spec = false;
  std::vector<ExprPtr> partition;
  std::vector<OrderTerm> order;
  std::string frame_unit;  // ROWS RANGE GROUPS, or empty
  // Frame bounds: kind is "UNBOUNDED PRECEDING", "CURRENT ROW", "PRECEDING",
  // "FOLLOWING", "UNBOUNDED FOLLOWING"; the last two take an expression.
  std::string start_kind, end_kind;
  ExprPtr start, end;
  bool between = false;
  std::string exclude;  // NO OTHERS, CURRENT ROW, GROUP, TIES, or empty
};

struct Expr {
  ExprKind kind = ExprKind::kNull;
  size_t offset = 0;
  std::string text;
  std::string op;
  long long number = 0;
  std::vector<std::string> parts;
  std::vector<ExprPtr> args;
  SelectPtr select;
  bool negated = false;
  bool distinct = false;
  bool star = false;
  bool has_operand = false;
  bool has_else = false;
  bool parenthesized = false;    // written in ( ), which Access's names of columns count
  std::unique_ptr<Expr> filter;  // FILTER (WHERE ...)
  std::unique_ptr<Window> window;
  ValueType type = ValueType::kUnknown;  // set by the typer
};

struct SelectItem {
  ExprPtr expr;
  std::string alias;          // empty when none
  size_t begin = 0, end = 0;  // the item's bytes in the statement (Access names by them)
};

struct TableRef;
using TableRefPtr = std::unique_ptr<TableRef>;

// One member of FROM: a table, a subquery, a table-valued function, or a
// group of joins in parentheses; each but the first joined to what precedes.
struct TableRef {
  enum class Kind { kTable, kSubquery, kFunction, kGroup } kind = Kind::kTable;
  size_t offset = 0;
  std::vector<std::string> parts;    // kTable: [schema.]table; kFunction: the name
  std::vector<ExprPtr> args;         // kFunction
  SelectPtr select;                  // kSubquery
  std::vector<TableRefPtr> members;  // kGroup
  std::string alias;
  std::string join;  // before this member: "," or "LEFT OUTER JOIN" ...
  ExprPtr on;
  std::vector<std::string> using_columns;
};

struct Top {
  std::string count;  // the number as written
  bool percent = false;
  size_t offset = 0;
};

struct NamedWindow {
  std::string name;
  Window window;
};

struct SelectCore {
  size_t offset = 0;
  bool values = false;  // VALUES (...), (...)
  std::vector<std::vector<ExprPtr>> rows;
  bool distinct = false;
  bool all = false;
  bool distinctrow = false;
  std::optional<Top> top;
  std::vector<SelectItem> items;
  std::vector<TableRefPtr> from;  // empty without FROM
  ExprPtr where;
  std::vector<ExprPtr> group;
  ExprPtr having;
  std::vector<NamedWindow> windows;
  bool in_expression = false;    // a subquery of an expression (it may be correlated)
  std::vector<OrderTerm> order;  // a compound's member: its own ORDER BY (for its TOP)
};

struct CommonTable {
  std::string name;
  std::vector<std::string> columns;
  std::string materialized;  // "", "MATERIALIZED" or "NOT MATERIALIZED"
  SelectPtr select;
};

// A SELECT with its compound members, ORDER BY and LIMIT.
struct Select {
  size_t offset = 0;
  bool recursive = false;
  std::vector<CommonTable> with;
  std::vector<SelectCore> cores;
  std::vector<std::string> operators;  // between cores: UNION, UNION ALL, INTERSECT, EXCEPT
  std::vector<OrderTerm> order;
  ExprPtr limit, offset_expr;
};

// PARAMETERS name type, ...; before a query: declared prompts.
struct Parameter {
  std::string name;
  std::string type;
  size_t offset = 0;
};

// TRANSFORM aggregate SELECT ... GROUP BY ... PIVOT expr [IN (values)].
struct Crosstab {
  ExprPtr value;  // the aggregate
  ExprPtr pivot;
  std::vector<ExprPtr> pivot_values;  // IN (...): the columns, in this order
  bool has_pivot_values = false;
};

// One statement. A statement this parser does not take apart (PRAGMA,
// EXPLAIN of something else, any other SQLite statement that the engine
// refuses or answers by itself) keeps its tokens, written as they are.
struct Statement {
  size_t offset = 0;
  std::vector<Parameter> parameters;
  std::string explain;                 // "", "EXPLAIN" or "EXPLAIN QUERY PLAN"
  SelectPtr select;                    // a query
  std::unique_ptr<Crosstab> crosstab;  // with `select`: a crosstab query
  bool number_parameters = false;      // bare ? become ?1, ?2 ...: parts of the statement repeat
  bool raw = false;
  std::vector<std::string> raw_tokens;  // raw: each token as SQLite writes it
};

}  // namespace herbal::driver::sql::syntax

#endif  // HERBAL_DRIVER_SQL_DIALECT_SYNTAX_TREE_H_
