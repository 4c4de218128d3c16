// Locating and splitting rows on data pages, and reading long values (memo
// and OLE data kept outside the row). Every offset read from the file is
// checked against the page and the row before it is used; a violation is a
// Corruption status naming the page and row.
#ifndef HERBAL_DRIVER_CORE_ROW_READER_H_
#define HERBAL_DRIVER_CORE_ROW_READER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "driver/core/jet_file.h"
#include "jet/format.h"

namespace herbal::driver {

// Where one row lies on its page: bytes [start, end) and the offset's flags.
struct RowSpan {
  uint32_t start = 0;
  uint32_t end = 0;
  uint16_t flags = 0;
};

// One column's bytes inside a row: page[offset, offset + length).
struct RawField {
  bool is_null = true;
  uint32_t offset = 0;
  uint32_t length = 0;
};

// The number of rows on data page `page` (checked against the page size).
herbal::Status RowCount(const jet::JetLayout& layout, std::string_view page, uint32_t page_no,
                        uint16_t* out);

// Finds row `row` of a data page. REQUIRES: row < RowCount(...).
herbal::Status FindRow(const jet::JetLayout& layout, std::string_view page, uint32_t page_no,
                       uint16_t row, RowSpan* out);

// Splits a row into one field per column of `table` (same order). A Boolean
// column's value is its null-mask bit: is_null false and length 1 when set,
// length 0 when clear.
herbal::Status CrackRow(const jet::JetLayout& layout, const jet::TableDef& table,
                        std::string_view page, uint32_t page_no, uint16_t row, const RowSpan& span,
                        std::vector<RawField>* fields);

// Decodes a pg_row (row byte, then a 3-byte page number).

// Reads the value of a memo or OLE field whose 12-byte header (and inline
// data) is `field`. The length must match exactly what the chain holds; the
// chain is followed at most once per page of the file, so a loop is an error.
herbal::Status ReadLongValue(const JetFile& file, std::string_view field, std::string* out);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_ROW_READER_H_
