// The resolver: the pass between the parser and the typer that finds what
// each name of a statement names, through the file's catalog, with Access's
// rule for names (jet::SameName: Unicode case folding, so [ärzte] names the
// column Ärzte and σοφια the table ΣΟΦΙΑ):
//   - a table gets the catalog's spelling, and so does a column of a table
//     in scope, with the column's type for the typer;
//   - a name PARAMETERS declares becomes that parameter (numbered in the
//     order declared, typed as declared);
//   - a name in brackets that names no column, alias or parameter and holds
//     a character no bare name can ([Enter a value]) is a prompt, which
//     Access asks for as a parameter: numbered after the declared ones, one
//     number per prompt however often it is written;
// other names stay as written (SQLite then reports what it cannot find).
// With any declared or prompted parameter, bare ? come after them.
#ifndef HERBAL_DRIVER_SQL_DIALECT_RESOLVER_H_
#define HERBAL_DRIVER_SQL_DIALECT_RESOLVER_H_

#include <string>
#include <vector>

#include "driver/sql/dialect/syntax_tree.h"

namespace herbal::driver::sql {

// The tables a statement can name, in UTF-8.
struct Catalog {
  struct Column {
    std::string name;
    syntax::ValueType type = syntax::ValueType::kUnknown;
  };
  struct Table {
    std::string name;
    bool columns_known = true;  // false for a saved query
    std::vector<Column> columns;
  };
  std::vector<Table> tables;
};

// REQUIRES: statement != nullptr. `catalog` may be null (names as written;
// PARAMETERS and prompts are still parameters).
void ResolveStatement(const Catalog* catalog, syntax::Statement* statement);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_DIALECT_RESOLVER_H_
