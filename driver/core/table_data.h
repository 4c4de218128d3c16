// The rows of one table, read once and kept: where each live row lies (in
// Access's order: page by page, an overflowed row in the place of its
// pointer), and, decoded on first use, whole columns, their collation sort
// keys and an index per column (column_index.h). The rows are found together with
// the first columns asked for, in one pass over the table's pages (read in
// runs of consecutive pages). Only the columns a query filters or sorts on
// are decoded for every row; other values are decoded per row from their
// page.
//
// Borrows the file, decoder and collation, which must outlive it. Not
// thread-safe (one Database is used by one thread at a time).
#ifndef HERBAL_DRIVER_CORE_TABLE_DATA_H_
#define HERBAL_DRIVER_CORE_TABLE_DATA_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/status.h"
#include "driver/core/collation.h"
#include "driver/core/column_index.h"
#include "driver/core/database.h"
#include "driver/core/jet_file.h"
#include "driver/core/value_decoder.h"
#include "jet/format.h"

namespace herbal::driver {

class TableData {
 public:
  // Keeps `def` and the pages its map names (ascending); reads nothing yet.
  // Each page is checked to be one of the table's data pages when it is read.
  static std::unique_ptr<TableData> Create(const JetFile& file, const ValueDecoder& values,
                                           const Collation& collation, jet::TableDef def,
                                           std::vector<uint32_t> data_pages);

  const jet::TableDef& def() const { return def_; }
  // Known before the rows are found: a measure of the table's size.
  size_t page_count() const { return data_pages_.size(); }

  // Finds the rows if that is not done yet, and decodes the given columns
  // (none is fine) for every row, all in one pass over the pages. Corruption
  // on a damaged row, overflow pointer or value; the table is then as before.
  herbal::Status EnsureColumns(const std::vector<size_t>& columns);
  // Whether the rows were found (EnsureColumns succeeded once).
  bool HasRows() const { return walked_; }
  // REQUIRES: HasRows().
  size_t row_count() const { return rows_.size(); }
  bool HasColumn(size_t column) const { return columns_[column] != nullptr; }
  // REQUIRES: HasColumn(column).
  const Cell& Value(size_t row, size_t column) const { return (*columns_[column])[row]; }

  // Decodes the given columns of one row from its page into *out.
  herbal::Status DecodeRow(size_t row, const std::vector<size_t>& columns,
                           std::vector<Cell>* out) const;

  // Sort keys of a decoded text column (empty string for NULL).
  // REQUIRES: HasColumn(column).
  const std::vector<std::string>& SortKeys(size_t column);
  // The text of each row of a decoded column (CellText; empty for NULL),
  // made on first use and kept: what Date/Time and GUID values are in SQL.
  // REQUIRES: HasColumn(column).
  const std::vector<std::u16string>& Texts(size_t column);

  // The index of a decoded column, built on first use and kept. Keys:
  // numbers for Yes/No (Yes as -1), Byte, Integer, Long, Currency, Single,
  // Double and Decimal (as the nearest double); the collation's sort keys for
  // Text and Memo; for Date/Time and GUID the bytes of the rendered text's
  // UTF-16 code units, little-endian ('YYYY-MM-DD hh:mm:ss' orders as time
  // does); the bytes themselves for Binary and OLE. REQUIRES: HasColumn(column).
  const ColumnIndex& Index(size_t column);

 private:
  struct RowRef {
    uint32_t page;
    uint16_t row;
  };
  TableData(const JetFile& file, const ValueDecoder& values, const Collation& collation)
      : file_(file), values_(values), collation_(collation) {}
  // Calls `found` for each live row, in order, with the page it lies on.
  using RowVisitor = std::function<herbal::Status(std::string_view page, uint32_t page_no,
                                                  uint16_t row, const struct RowSpan& span)>;
  herbal::Status WalkRows(const RowVisitor& found);
  herbal::Status FollowOverflow(std::string_view page, uint32_t page_no, uint16_t row,
                                const struct RowSpan& span, const RowVisitor& found);

  const JetFile& file_;
  const ValueDecoder& values_;
  const Collation& collation_;
  jet::TableDef def_;
  std::vector<uint32_t> data_pages_;
  bool walked_ = false;
  std::vector<RowRef> rows_;
  std::vector<std::unique_ptr<std::vector<Cell>>> columns_;
  std::vector<std::unique_ptr<std::vector<std::string>>> sort_keys_;
  std::vector<std::unique_ptr<ColumnIndex>> indexes_;
  std::vector<std::unique_ptr<std::vector<std::u16string>>> texts_;
};

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_TABLE_DATA_H_
