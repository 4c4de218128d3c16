// Runs a parsed SELECT against a table: binds its names to the table's
// columns, filters with three-valued logic (a comparison with NULL is
// unknown), sorts stably with NULL first in ascending order, and projects.
//
// Comparison: text with text through the collation (so 'abc' = 'ABC');
// when either side is a number (a numeric column or a number literal) and
// both parse as numbers, numerically; otherwise as text. Values are never
// trimmed. An equality between a text column and a literal or parameter is
// answered from the table's index on collation keys.
#ifndef HERBAL_DRIVER_CORE_SELECT_EXECUTOR_H_
#define HERBAL_DRIVER_CORE_SELECT_EXECUTOR_H_

#include <memory>
#include <vector>

#include "common/status.h"
#include "driver/core/collation.h"
#include "driver/core/engine.h"
#include "driver/core/sql_parser.h"
#include "driver/core/table_data.h"

namespace herbal::driver {

// Resolves the statement's column names (without regard to case) against
// `table`, storing indexes in the statement, and returns the result's
// columns and the projected column indexes. UnknownColumn "no such column: NAME".
herbal::Status BindSelect(const jet::TableDef& table, SelectStatement* statement,
                          std::vector<ColumnInfo>* columns, std::vector<size_t>* projection);

// Runs a bound statement. REQUIRES: params.size() == statement.parameter_count.
herbal::Status ExecuteSelect(const SelectStatement& statement,
                             const std::vector<size_t>& projection,
                             const std::vector<ColumnInfo>& columns,
                             const std::vector<Parameter>& params, const Collation& collation,
                             TableData* table, std::unique_ptr<ResultSet>* out);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_SELECT_EXECUTOR_H_
