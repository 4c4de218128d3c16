#include "driver/core/row_reader.h"

#include "jet/coding.h"

namespace herbal::driver {

using jet::ColumnDef;
using jet::GetU16;
using jet::GetU32;
using jet::JetLayout;
using jet::LayoutFor;
using jet::PgRowPage;
using jet::PgRowRow;
using jet::TableDef;
namespace {

Status RowError(uint32_t page_no, uint16_t row, const std::string& what) {
  return Status::Corruption("damaged Access file: page " + std::to_string(page_no) + " row " +
                            std::to_string(row) + ": " + what);
}

uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

}  // namespace

Status RowCount(const JetLayout& layout, std::string_view page, uint32_t page_no, uint16_t* out) {
  uint16_t count = GetU16(page.data() + layout.row_count);
  if (layout.row_count + 2u + 2u * count > page.size()) {
    return Status::Corruption("damaged Access file: page " + std::to_string(page_no) + " claims " +
                              std::to_string(count) + " rows");
  }
  *out = count;
  return Status::OK();
}

Status FindRow(const JetLayout& layout, std::string_view page, uint32_t page_no, uint16_t row,
               RowSpan* out) {
  uint16_t raw = GetU16(page.data() + layout.row_count + 2 + 2 * row);
  uint32_t end = row == 0 ? static_cast<uint32_t>(page.size())
                          : GetU16(page.data() + layout.row_count + 2 * row) & jet::kRowOffsetMask;
  uint32_t start = raw & jet::kRowOffsetMask;
  out->flags = raw & ~jet::kRowOffsetMask;
  uint32_t header_end = layout.row_count + 2u;
  if ((out->flags & jet::kRowDeletedOrMoved) && (out->flags & jet::kRowOverflow)) {
    // A deleted row's extent is never read; its offsets may be stale.
    out->start = out->end = 0;
    return Status::OK();
  }
  if (start < header_end || start > end || end > page.size()) {
    return RowError(page_no, row, "row offset " + std::to_string(start) + " out of range");
  }
  out->start = start;
  out->end = end;
  return Status::OK();
}

Status CrackRow(const JetLayout& layout, const TableDef& table, std::string_view page,
                uint32_t page_no, uint16_t row, const RowSpan& span,
                std::vector<RawField>* fields) {
  const bool jet3 = layout.row_count_size == 1;
  const uint32_t len = span.end - span.start;
  std::string_view r = page.substr(span.start, len);
  const uint32_t count_size = layout.row_count_size;
  if (len < count_size + 1) return RowError(page_no, row, "row too short");
  const uint32_t row_cols = jet3 ? Byte(r, 0) : GetU16(r.data());
  const uint32_t mask_size = (row_cols + 7) / 8;
  if (count_size + mask_size > len) return RowError(page_no, row, "null mask outside the row");
  const uint32_t mask_at = len - mask_size;
  uint32_t row_var_cols = 0;
  // One vector per row, not a thread_local kept between calls: the driver
  // manager loads and unloads the driver library, and thread-local storage of
  // an unloaded library is what LeakSanitizer's thread scan trips over.
  std::vector<uint32_t> var_offsets;
  var_offsets.reserve(table.num_var_cols + 1);
  uint32_t var_table_start = mask_at;  // the variable data must end before this
  if (table.num_var_cols > 0) {
    if (jet3) {
      if (mask_at < count_size + 1) return RowError(page_no, row, "row too short");
      row_var_cols = Byte(r, mask_at - 1);
      // Jet 3 keeps one-byte offsets plus a "jump table" of the variable
      // column numbers at which the offsets pass each multiple of 256.
      uint32_t num_jumps = (len - 1) / 256;
      if (mask_size + num_jumps + 1 + row_var_cols + 1 + count_size > len) {
        return RowError(page_no, row, "variable column table outside the row");
      }
      // The offsets count down from col_ptr. A last jump entry that no offset
      // needs is a dummy: it is not counted, but it still takes its byte.
      const uint32_t col_ptr = len - 1 - mask_size - num_jumps - 1;
      if ((col_ptr - row_var_cols) / 256 < num_jumps) --num_jumps;
      if (col_ptr < row_var_cols + count_size) {
        return RowError(page_no, row, "variable column table outside the row");
      }
      uint32_t jumps_used = 0;
      for (uint32_t i = 0; i <= row_var_cols; ++i) {
        while (jumps_used < num_jumps && i == Byte(r, len - 1 - mask_size - jumps_used - 1)) {
          ++jumps_used;
        }
        var_offsets.push_back(Byte(r, col_ptr - i) + jumps_used * 256);
      }
      var_table_start = col_ptr - row_var_cols;
    } else {
      if (mask_at < count_size + 2) return RowError(page_no, row, "row too short");
      row_var_cols = GetU16(r.data() + mask_at - 2);
      uint32_t table_bytes = 2 + 2 * (row_var_cols + 1);
      if (count_size + table_bytes > mask_at) {
        return RowError(page_no, row, "variable column table outside the row");
      }
      for (uint32_t i = 0; i <= row_var_cols; ++i) {
        var_offsets.push_back(GetU16(r.data() + mask_at - 4 - 2 * i));
      }
      var_table_start = mask_at - table_bytes;
    }
  }
  if (row_var_cols > row_cols) return RowError(page_no, row, "more variable columns than columns");
  const uint32_t row_fixed_cols = row_cols - row_var_cols;

  fields->assign(table.columns.size(), RawField{});
  uint32_t fixed_found = 0;
  for (size_t i = 0; i < table.columns.size(); ++i) {
    const ColumnDef& col = table.columns[i];
    RawField& f = (*fields)[i];
    bool bit = false;
    if (col.number / 8u < mask_size) {
      bit = (Byte(r, mask_at + col.number / 8) >> (col.number % 8)) & 1;
    }
    if (col.jet_type == jet::kTypeBool) {
      f.is_null = false;
      f.length = bit ? 1 : 0;
      continue;
    }
    f.is_null = !bit;
    if (col.fixed && fixed_found < row_fixed_cols) {
      ++fixed_found;
      uint32_t start = count_size + col.fixed_offset;
      if (start + col.size > var_table_start) {
        if (f.is_null) continue;
        return RowError(page_no, row, "fixed column outside the row");
      }
      f.offset = span.start + start;
      f.length = col.size;
    } else if (!col.fixed && col.var_index < row_var_cols) {
      uint32_t a = var_offsets[col.var_index];
      uint32_t b = var_offsets[col.var_index + 1];
      if (a > b || b > var_table_start || a < count_size) {
        if (f.is_null) continue;
        return RowError(page_no, row, "variable column outside the row");
      }
      f.offset = span.start + a;
      f.length = b - a;
    } else {
      f.is_null = true;
    }
  }
  return Status::OK();
}

Status ReadLongValue(const JetFile& file, std::string_view field, std::string* out) {
  out->clear();
  if (field.size() < jet::kMemoHeaderSize) {
    return Status::Corruption("damaged Access file: long value header of " +
                              std::to_string(field.size()) + " bytes");
  }
  const uint32_t word = GetU32(field.data());
  const uint32_t length = word & jet::kMemoLengthMask;
  const uint32_t first = GetU32(field.data() + jet::kMemoFirstRow);
  if (word & jet::kMemoInline) {
    if (length > field.size() - jet::kMemoHeaderSize) {
      return Status::Corruption("damaged Access file: inline long value of " +
                                std::to_string(length) + " bytes in a field of " +
                                std::to_string(field.size()));
    }
    out->assign(field.substr(jet::kMemoHeaderSize, length));
    return Status::OK();
  }
  if (static_cast<int64_t>(length) > file.identity().size) {
    return Status::Corruption("damaged Access file: long value of " + std::to_string(length) +
                              " bytes is larger than the file");
  }
  const JetLayout& layout = LayoutFor(file.jet3());
  std::string page;
  uint32_t pg_row = first;
  const bool single = (word & jet::kMemoSingleRow) != 0;
  out->reserve(length);
  // Every chunk but the last carries at least one byte and the total may not
  // pass `length`, so a looping chain ends with an error after at most
  // `length` steps.
  for (;;) {
    const uint32_t page_no = PgRowPage(pg_row);
    const uint16_t row = PgRowRow(pg_row);
    HERBAL_RETURN_IF_ERROR(file.ReadPage(page_no, &page));
    if (static_cast<uint8_t>(page[0]) != jet::kPageTypeData) {
      return Status::Corruption("damaged Access file: long value points at page " +
                                std::to_string(page_no) + ", which is not a data page");
    }
    uint16_t rows = 0;
    HERBAL_RETURN_IF_ERROR(RowCount(layout, page, page_no, &rows));
    if (row >= rows) return RowError(page_no, row, "long value row does not exist");
    RowSpan span;
    HERBAL_RETURN_IF_ERROR(FindRow(layout, page, page_no, row, &span));
    if (span.flags & jet::kRowDeletedOrMoved) {
      return RowError(page_no, row, "long value row is deleted");
    }
    std::string_view data(page.data() + span.start, span.end - span.start);
    if (single) {
      if (data.size() < length) {
        return RowError(page_no, row,
                        "long value row holds " + std::to_string(data.size()) + " of " +
                            std::to_string(length) + " bytes");
      }
      out->assign(data.substr(0, length));
      return Status::OK();
    }
    if (data.size() < 4) return RowError(page_no, row, "long value row too short");
    const uint32_t next = GetU32(data.data());
    data.remove_prefix(4);
    if (out->size() + data.size() > length) {
      return RowError(page_no, row,
                      "long value chain holds more than its length " + std::to_string(length));
    }
    out->append(data);
    if (next == 0 || out->size() == length) break;
    if (data.empty()) return RowError(page_no, row, "empty long value row inside a chain");
    pg_row = next;
  }
  if (out->size() != length) {
    return Status::Corruption("damaged Access file: long value chain holds " +
                              std::to_string(out->size()) + " of " + std::to_string(length) +
                              " bytes");
  }
  return Status::OK();
}

}  // namespace herbal::driver
