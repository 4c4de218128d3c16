// A result set built by the boundary itself (catalog functions, type list):
// columns and rows held in memory, same interface as the core's results.
#ifndef HERBAL_DRIVER_ODBC_MEMORY_RESULT_SET_H_
#define HERBAL_DRIVER_ODBC_MEMORY_RESULT_SET_H_

#include <optional>
#include <string>
#include <vector>

#include "driver/core/database.h"

namespace herbal::odbc {

class MemoryResultSet : public driver::ResultSet {
 public:
  explicit MemoryResultSet(std::vector<driver::ColumnInfo> columns)
      : columns_(std::move(columns)) {}

  // A value per column: nullopt is NULL.
  using Row = std::vector<std::optional<std::u16string>>;
  // REQUIRES: row.size() == columns().size().
  void AddRow(const Row& row);

  const std::vector<driver::ColumnInfo>& columns() const override { return columns_; }
  size_t row_count() const override {
    return rows_.size() / (columns_.empty() ? 1 : columns_.size());
  }
  const driver::Cell& cell(size_t row, size_t column) const override {
    return rows_[row * columns_.size() + column];
  }

 private:
  std::vector<driver::ColumnInfo> columns_;
  std::vector<driver::Cell> rows_;  // row-major
};

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_MEMORY_RESULT_SET_H_
