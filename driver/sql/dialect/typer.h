// The typer: the pass between the parser and the writer that gives every
// expression of a statement the type Access's rules for its operators need
// (syntax::ValueType): literals by their form, operators by their operands
// (a comparison is a truth value, & text, + text only over two texts),
// functions by what Access's function returns (DateAdd a date, Len a
// number, CCur Currency, Max and Min the type of their argument), columns
// by the type the resolver found for them. What it cannot know stays
// kUnknown, and the writer then leaves the decision to the value at run
// time.
#ifndef HERBAL_DRIVER_SQL_DIALECT_TYPER_H_
#define HERBAL_DRIVER_SQL_DIALECT_TYPER_H_

#include "driver/sql/dialect/syntax_tree.h"

namespace herbal::driver::sql {

// Sets `type` on every expression of `statement`.
void TypeStatement(syntax::Statement* statement);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_DIALECT_TYPER_H_
