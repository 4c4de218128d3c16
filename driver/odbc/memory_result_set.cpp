#include "driver/odbc/memory_result_set.h"

namespace herbal::odbc {

void MemoryResultSet::AddRow(const Row& row) {
  for (const auto& value : row) {
    driver::Cell cell;
    cell.is_null = !value.has_value();
    if (value) cell.text = *value;
    rows_.push_back(std::move(cell));
  }
}

}  // namespace herbal::odbc
