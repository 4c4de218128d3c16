// The parser of the read-only SQL subset:
//   SELECT * | column [, column]... FROM table
//     [WHERE expr] [ORDER BY column [ASC|DESC] [, ...]] [;]
//   expr: operand (= | <> | != | < | <= | > | >=) operand, operand IS [NOT] NULL,
//         expr AND expr, expr OR expr, NOT expr, ( expr )
//   operand: column, 'text', number, NULL, ?
// Names are bare identifiers or [bracketed]. Errors: SyntaxError
// `near "TOKEN": syntax error at character N` (N counts UTF-16 units from 1),
// `unrecognized token: "TOKEN" at character N`, `incomplete SQL statement`;
// ReadOnly "the database is read-only: INSERT statements are not allowed";
// NotSupported "not supported by this driver: DISTINCT". Nesting deeper than
// kMaxExpressionDepth is a SyntaxError, so no input exhausts the stack.
#ifndef HERBAL_DRIVER_CORE_SQL_PARSER_H_
#define HERBAL_DRIVER_CORE_SQL_PARSER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace herbal::driver {

constexpr int kMaxExpressionDepth = 200;

enum class CompareOp { kEq, kNe, kLt, kLe, kGt, kGe };

struct Expr {
  enum class Kind {
    kColumn,
    kString,
    kNumber,
    kParameter,
    kNull,
    kCompare,
    kIsNull,
    kAnd,
    kOr,
    kNot
  };
  Kind kind = Kind::kNull;
  std::u16string text;   // column name, or literal value
  size_t parameter = 0;  // kParameter: 0-based index of the '?'
  CompareOp op = CompareOp::kEq;
  bool negated = false;        // kIsNull: IS NOT NULL
  std::vector<Expr> children;  // kCompare: 2; kIsNull, kNot: 1; kAnd, kOr: 2 or more
  size_t column = 0;           // kColumn: index in the table, set when bound
};

struct OrderItem {
  std::u16string column;
  bool descending = false;
  size_t column_index = 0;  // set when bound
};

struct SelectStatement {
  bool star = false;
  std::vector<std::u16string> columns;  // when !star
  std::u16string table;
  std::unique_ptr<Expr> where;  // null when absent
  std::vector<OrderItem> order_by;
  size_t parameter_count = 0;
};

// Parses `sql`. On success stores the statement in *out.
herbal::Status ParseSelect(std::u16string_view sql, SelectStatement* out);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_SQL_PARSER_H_
