// The physical form of one table: its columns with their numbers, variable
// indexes and fixed offsets; the encoding of its table definition page and of
// its rows. Knows nothing of text or memo semantics: cells arrive as bytes.
#ifndef HERBAL_WRITER_TABLE_LAYOUT_H_
#define HERBAL_WRITER_TABLE_LAYOUT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"

namespace herbal::writer {

struct PhysicalColumn {
  std::u16string name;
  uint8_t type = 0;           // jet::kType...
  uint16_t length = 0;        // bytes in the definition (Text: 2 x characters)
  bool fixed = false;         // stored in the fixed area
  uint16_t number = 0;        // set by TableLayout
  uint16_t var_index = 0;     // set by TableLayout (variable columns)
  uint16_t fixed_offset = 0;  // set by TableLayout (fixed columns)
};

// One cell of a row: nullopt = NULL, else the stored bytes (a fixed column's
// bytes must be exactly its length).
using Cell = std::optional<std::string>;

class TableLayout {
 public:
  TableLayout() = default;
  // Numbers the columns in order, gives variable columns their indexes and
  // fixed columns their offsets. `sort_order` is the LCID of text columns.
  TableLayout(std::vector<PhysicalColumn> columns, uint16_t sort_order);

  const std::vector<PhysicalColumn>& columns() const { return columns_; }
  size_t variable_count() const { return variable_count_; }

  // Bytes of the definition (header, descriptors, names, terminator).
  size_t DefinitionSize() const;
  // The table definition page. REQUIRES: DefinitionSize() <= jet::jet4::kTdefMaxSize.
  std::string EncodeDefinition(bool system_table, uint32_t row_count, uint32_t owned_map,
                               uint32_t free_map) const;

  // The size of the row EncodeRow would make from cells of these sizes
  // (variable columns only; fixed and NULL cells pass 0).
  size_t RowSize(size_t variable_bytes) const;
  // Encodes a row. REQUIRES: cells.size() == columns().size().
  std::string EncodeRow(const std::vector<Cell>& cells) const;

 private:
  std::vector<PhysicalColumn> columns_;
  uint16_t sort_order_ = 0;
  size_t variable_count_ = 0;
  size_t fixed_size_ = 0;
};

}  // namespace herbal::writer

#endif  // HERBAL_WRITER_TABLE_LAYOUT_H_
