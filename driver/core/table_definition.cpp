#include "driver/core/table_definition.h"

#include <algorithm>
#include <cstdint>
#include <set>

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
using jet::TextDecoder;
namespace {

Status TdefError(uint32_t page, const std::string& what) {
  return Status::Corruption("damaged Access file: table definition on page " +
                            std::to_string(page) + ": " + what);
}

// Finds the row a map pg_row names and returns its bytes in *row.
Status ReadMapRow(const JetFile& file, uint32_t tdef_page, uint32_t pg_row, const char* which,
                  std::string* page, std::string_view* row) {
  const uint32_t page_no = PgRowPage(pg_row);
  const uint16_t row_no = PgRowRow(pg_row);
  if (page_no == 0 || page_no >= file.page_count()) {
    return TdefError(tdef_page, std::string("its ") + which + " map points at page " +
                                    std::to_string(page_no) + ", outside the file");
  }
  HERBAL_RETURN_IF_ERROR(file.ReadPage(page_no, page));
  const JetLayout& layout = LayoutFor(file.jet3());
  if (static_cast<uint8_t>((*page)[0]) != jet::kPageTypeData) {
    return TdefError(tdef_page, std::string("its ") + which + " map points at page " +
                                    std::to_string(page_no) + ", which is not a data page");
  }
  uint16_t rows = 0;
  HERBAL_RETURN_IF_ERROR(RowCount(layout, *page, page_no, &rows));
  if (row_no >= rows) {
    return TdefError(tdef_page, std::string("its ") + which + " map row " + std::to_string(row_no) +
                                    " on page " + std::to_string(page_no) + " does not exist");
  }
  RowSpan span;
  HERBAL_RETURN_IF_ERROR(FindRow(layout, *page, page_no, row_no, &span));
  if (span.end == span.start) {
    return TdefError(tdef_page, std::string("its ") + which + " map row on page " +
                                    std::to_string(page_no) + " is empty");
  }
  *row = std::string_view(*page).substr(span.start, span.end - span.start);
  return Status::OK();
}

// Reads one name stored as column names are (a length, then the bytes).
bool ReadName(const JetLayout& layout, const TextDecoder& text, std::string_view def, size_t* pos,
              std::u16string* out) {
  size_t length;
  if (layout.name_length_size == 1) {
    if (*pos + 1 > def.size()) return false;
    length = static_cast<uint8_t>(def[*pos]);
  } else {
    if (*pos + 2 > def.size()) return false;
    length = GetU16(def.data() + *pos);
  }
  *pos += layout.name_length_size;
  if (*pos + length > def.size()) return false;
  *out = text.Decode(def.substr(*pos, length));
  *pos += length;
  return true;
}

// The index definitions that follow the column names at `pos`: the real
// indexes (their columns and flags), then the logical ones (each naming its
// real index and its kind), then the logical indexes' names. False when
// they do not fit the definition or name what is not there.
bool ReadIndexes(const JetLayout& layout, const TextDecoder& text, std::string_view def, size_t pos,
                 uint32_t real_count, uint32_t logical_count, const std::vector<ColumnDef>& columns,
                 std::vector<jet::IndexDef>* out) {
  if (real_count > def.size() / layout.real_idx_def ||
      logical_count > def.size() / layout.logical_idx_def) {
    return false;
  }
  struct Real {
    std::vector<jet::IndexColumnDef> columns;
    uint8_t flags;
  };
  std::vector<Real> reals;
  for (uint32_t i = 0; i < real_count; ++i, pos += layout.real_idx_def) {
    if (pos + layout.real_idx_def > def.size()) return false;
    Real real;
    for (size_t k = 0; k < jet::kIndexColumnSlots; ++k) {
      const char* slot = def.data() + pos + layout.real_idx_def_columns + 3 * k;
      const uint16_t number = GetU16(slot);
      if (number == jet::kIndexNoColumn) continue;
      const bool known = std::any_of(columns.begin(), columns.end(),
                                     [&](const ColumnDef& c) { return c.number == number; });
      if (!known) return false;
      real.columns.push_back(
          {number, (static_cast<uint8_t>(slot[2]) & jet::kIndexColumnAscending) != 0});
    }
    real.flags = static_cast<uint8_t>(def[pos + layout.real_idx_def_flags]);
    reals.push_back(std::move(real));
  }
  std::vector<jet::IndexDef> indexes;
  for (uint32_t i = 0; i < logical_count; ++i, pos += layout.logical_idx_def) {
    if (pos + layout.logical_idx_def > def.size()) return false;
    const uint32_t real = GetU32(def.data() + pos + layout.logical_idx_def_real);
    if (real >= reals.size()) return false;
    const uint8_t kind = static_cast<uint8_t>(def[pos + layout.logical_idx_def_kind]);
    jet::IndexDef index;
    index.columns = reals[real].columns;
    index.unique = (reals[real].flags & jet::kIndexUnique) != 0;
    index.ignore_nulls = (reals[real].flags & jet::kIndexIgnoreNulls) != 0;
    index.required = (reals[real].flags & jet::kIndexRequired) != 0;
    index.primary_key = kind == jet::kIndexKindPrimaryKey;
    index.foreign_key = kind == jet::kIndexKindForeignKey;
    indexes.push_back(std::move(index));
  }
  for (jet::IndexDef& index : indexes) {
    if (!ReadName(layout, text, def, &pos, &index.name)) return false;
  }
  *out = std::move(indexes);
  return true;
}

}  // namespace

Status ReadTableDef(const JetFile& file, const TextDecoder& text, uint32_t tdef_page,
                    TableDef* out) {
  const JetLayout& layout = LayoutFor(file.jet3());
  if (tdef_page == 0 || tdef_page >= file.page_count()) {
    return TdefError(tdef_page, "the page lies outside the file");
  }
  // The definition as one buffer: the first page whole, then each
  // continuation page from byte 8, as libmdb concatenates them.
  std::string def;
  HERBAL_RETURN_IF_ERROR(file.ReadPage(tdef_page, &def));
  if (static_cast<uint8_t>(def[0]) != jet::kPageTypeTableDef) {
    return TdefError(tdef_page, "not a table definition page (first byte " +
                                    std::to_string(static_cast<uint8_t>(def[0])) + ")");
  }
  std::set<uint32_t> seen{tdef_page};
  std::string page;
  for (uint32_t next = GetU32(def.data() + jet::kTdefNextPage); next != 0;) {
    if (next >= file.page_count() || !seen.insert(next).second) {
      return TdefError(tdef_page, "bad continuation page " + std::to_string(next));
    }
    HERBAL_RETURN_IF_ERROR(file.ReadPage(next, &page));
    if (static_cast<uint8_t>(page[0]) != jet::kPageTypeTableDef) {
      return TdefError(tdef_page, "continuation page " + std::to_string(next) +
                                      " is not a table definition page");
    }
    def.append(page, jet::kTdefContinuationHeader, std::string::npos);
    next = GetU32(page.data() + jet::kTdefNextPage);
  }

  TableDef t;
  t.tdef_page = tdef_page;
  t.num_var_cols = GetU16(def.data() + layout.tdef_num_var_cols);
  const uint16_t num_cols = GetU16(def.data() + layout.tdef_num_cols);
  const uint32_t num_real_idx = GetU32(def.data() + layout.tdef_num_real_idx);
  const uint32_t num_logical_idx = GetU32(def.data() + layout.tdef_num_logical_idx);
  t.usage_map = GetU32(def.data() + layout.tdef_usage_map);
  t.free_map = GetU32(def.data() + layout.tdef_free_map);
  if (num_real_idx > def.size() / layout.real_idx_entry) {
    return TdefError(tdef_page, "index count " + std::to_string(num_real_idx) + " too large");
  }
  size_t pos = layout.tdef_cols_start + static_cast<size_t>(num_real_idx) * layout.real_idx_entry;
  if (pos + static_cast<size_t>(num_cols) * layout.col_entry > def.size()) {
    return TdefError(tdef_page,
                     std::to_string(num_cols) + " column descriptors do not fit the definition");
  }
  for (uint16_t i = 0; i < num_cols; ++i, pos += layout.col_entry) {
    const char* d = def.data() + pos;
    ColumnDef c;
    c.jet_type = static_cast<uint8_t>(d[0]);
    c.number = GetU16(d + layout.col_num);
    c.var_index = GetU16(d + layout.col_var_index);
    c.scale = static_cast<uint8_t>(d[layout.col_scale]);
    c.precision = static_cast<uint8_t>(d[layout.col_precision]);
    c.fixed = (static_cast<uint8_t>(d[layout.col_flags]) & 0x01) != 0;
    c.fixed_offset = GetU16(d + layout.col_fixed_offset);
    if (!file.jet3() && c.jet_type == jet::kTypeComplex) {
      c.complex_id = GetU32(d + jet::jet4::kColComplexId);
    }
    c.calculated = !file.jet3() && (static_cast<uint8_t>(d[jet::jet4::kColCompress]) &
                                    jet::jet4::kColExtCalculated) == jet::jet4::kColExtCalculated;
    c.size = c.jet_type == jet::kTypeBool ? 0 : GetU16(d + layout.col_size);
    if (c.fixed && c.fixed_offset + static_cast<uint32_t>(c.size) > layout.page_size) {
      return TdefError(tdef_page, "column " + std::to_string(i) + " lies outside a row");
    }
    if (c.number >= 0x800) {
      return TdefError(tdef_page, "column number " + std::to_string(c.number) + " too large");
    }
    t.columns.push_back(std::move(c));
  }
  for (uint16_t i = 0; i < num_cols; ++i) {
    if (!ReadName(layout, text, def, &pos, &t.columns[i].name)) {
      return TdefError(tdef_page, "column names cut short");
    }
  }
  // The rows never depend on the indexes: damaged index definitions are
  // noted for the catalog calls that list them, and the table reads as ever.
  t.indexes_damaged =
      !ReadIndexes(layout, text, def, pos, num_real_idx, num_logical_idx, t.columns, &t.indexes);
  std::stable_sort(t.columns.begin(), t.columns.end(),
                   [](const ColumnDef& a, const ColumnDef& b) { return a.number < b.number; });

  // libmdb copies both map rows when it reads the table and walks the owned
  // map for every row scan; an empty or missing row crashes libmdb 1.0.0.
  std::string map_page;
  std::string_view map;
  HERBAL_RETURN_IF_ERROR(ReadMapRow(file, tdef_page, t.usage_map, "owned-pages", &map_page, &map));
  const uint8_t type = static_cast<uint8_t>(map[0]);
  if (type == jet::kMapInline) {
    if (map.size() < jet::kMapInlineBitmap) {
      return TdefError(tdef_page, "its owned-pages map row is too short");
    }
    // libmdb returns the pages of this map as signed 32-bit numbers and, on
    // a negative one, falls back to reading every page of the file as the
    // table's, property blocks and all.
    const uint32_t first = GetU32(map.data() + jet::kMapInlineStart);
    if (static_cast<uint64_t>(first) + (map.size() - jet::kMapInlineBitmap) * 8 > INT32_MAX) {
      return TdefError(tdef_page, "its owned-pages map starts at page " + std::to_string(first) +
                                      ", past every page number");
    }
  } else if (type == jet::kMapReference) {
    for (size_t k = jet::kMapReferencePages; k + 4 <= map.size(); k += 4) {
      uint32_t bitmap_page = GetU32(map.data() + k);
      if (bitmap_page >= file.page_count()) {
        return TdefError(tdef_page, "its owned-pages map names page " +
                                        std::to_string(bitmap_page) + ", outside the file");
      }
    }
  } else {
    return TdefError(tdef_page, "unknown owned-pages map type " + std::to_string(type));
  }
  HERBAL_RETURN_IF_ERROR(ReadMapRow(file, tdef_page, t.free_map, "free-space", &map_page, &map));
  *out = std::move(t);
  return Status::OK();
}

Status ListMappedPages(const JetFile& file, const TableDef& table, std::vector<uint32_t>* pages) {
  pages->clear();
  std::string map_page;
  std::string_view map;
  HERBAL_RETURN_IF_ERROR(
      ReadMapRow(file, table.tdef_page, table.usage_map, "owned-pages", &map_page, &map));
  std::vector<uint64_t> candidates;
  if (static_cast<uint8_t>(map[0]) == jet::kMapInline) {
    if (map.size() < jet::kMapInlineBitmap) {
      return TdefError(table.tdef_page, "its owned-pages map row is too short");
    }
    const uint32_t first = GetU32(map.data() + jet::kMapInlineStart);
    for (size_t i = 0; i < (map.size() - jet::kMapInlineBitmap) * 8; ++i) {
      if ((static_cast<uint8_t>(map[jet::kMapInlineBitmap + i / 8]) >> (i % 8)) & 1) {
        candidates.push_back(static_cast<uint64_t>(first) + i);
      }
    }
  } else {
    const uint32_t bits = (file.page_size() - jet::kBitmapPageHeader) * 8;
    std::string bitmap;
    for (size_t k = jet::kMapReferencePages; k + 4 <= map.size(); k += 4) {
      uint32_t bitmap_page = GetU32(map.data() + k);
      if (bitmap_page == 0) continue;
      HERBAL_RETURN_IF_ERROR(file.ReadPage(bitmap_page, &bitmap));
      if (static_cast<uint8_t>(bitmap[0]) != jet::kPageTypeUsageBitmap) {
        return TdefError(table.tdef_page, "its owned-pages map names page " +
                                              std::to_string(bitmap_page) +
                                              ", which is not a usage bitmap");
      }
      for (uint32_t i = 0; i < bits; ++i) {
        if ((static_cast<uint8_t>(bitmap[jet::kBitmapPageHeader + i / 8]) >> (i % 8)) & 1) {
          candidates.push_back(static_cast<uint64_t>((k - jet::kMapReferencePages) / 4) * bits + i);
        }
      }
    }
  }
  // Every page the map names must be there (and, as its reader checks, be
  // one of the table's data pages): a page cut off the file, or damaged into
  // another kind or owner, would otherwise take its rows with it unnoticed.
  for (uint64_t p : candidates) {
    if (p >= file.page_count()) {
      return TdefError(table.tdef_page, "its owned-pages map names page " + std::to_string(p) +
                                            ", past the end of the file (" +
                                            std::to_string(file.page_count()) + " pages)");
    }
    pages->push_back(static_cast<uint32_t>(p));
  }
  return Status::OK();
}

Status CheckDataPage(const TableDef& table, uint32_t page_no, std::string_view page) {
  const uint8_t type = static_cast<uint8_t>(page[0]);
  const uint32_t owner = GetU32(page.data() + jet::kDataOwner);
  if (type != jet::kPageTypeData || owner != table.tdef_page) {
    return TdefError(table.tdef_page,
                     "its owned-pages map names page " + std::to_string(page_no) +
                         ", which is not one of its data pages (page type " + std::to_string(type) +
                         (type == jet::kPageTypeData ? ", owner " + std::to_string(owner) : "") +
                         ")");
  }
  return Status::OK();
}

Status ListDataPages(const JetFile& file, const TableDef& table, std::vector<uint32_t>* pages) {
  HERBAL_RETURN_IF_ERROR(ListMappedPages(file, table, pages));
  std::string page;
  for (uint32_t p : *pages) {
    HERBAL_RETURN_IF_ERROR(file.ReadPage(p, &page));
    HERBAL_RETURN_IF_ERROR(CheckDataPage(table, p, page));
  }
  return Status::OK();
}

}  // namespace herbal::driver
