// The structures of an Access file as a reader meets them: the offsets that
// differ between Jet 3 and Jet 4 gathered into one JetLayout, and the table
// and column definitions decoded from a table definition page.
#ifndef HERBAL_JET_FORMAT_H_
#define HERBAL_JET_FORMAT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "jet/layout.h"

namespace herbal::jet {

// The offsets that differ between the two versions (layout.h names each).
struct JetLayout {
  uint32_t page_size;
  uint16_t row_count;             // data page: u16 row count; offsets follow at +2
  uint16_t tdef_num_var_cols;     // u16
  uint16_t tdef_num_cols;         // u16
  uint16_t tdef_num_real_idx;     // u32
  uint16_t tdef_num_logical_idx;  // u32
  uint16_t tdef_usage_map;        // pg_row of the owned-pages map
  uint16_t tdef_free_map;         // pg_row of the free-space map
  uint16_t tdef_cols_start;       // first index entry, then the column descriptors
  uint16_t real_idx_entry;        // size of one real-index entry before the columns
  uint16_t col_entry;             // size of one column descriptor
  uint16_t col_num;               // u16 column number (null-mask bit)
  uint16_t col_var_index;         // u16 index into the variable-offset table
  uint16_t col_scale;             // u8
  uint16_t col_precision;         // u8
  uint16_t col_flags;             // u8: kColFlagFixed
  uint16_t col_fixed_offset;      // u16 offset in the fixed area
  uint16_t col_size;              // u16 length in bytes
  uint16_t row_count_size;        // 1 (Jet 3) or 2 (Jet 4): the column count at row start
  uint16_t name_length_size;      // 1 (Jet 3) or 2 (Jet 4): the length before a column name
  uint16_t real_idx_def;          // size of a real index's definition after the names
  uint16_t real_idx_def_columns;  // its ten (column number, order) pairs
  uint16_t real_idx_def_flags;    // u8 its flags
  uint16_t logical_idx_def;       // size of a logical index's definition
  uint16_t logical_idx_def_real;  // u32 the real index it uses
  uint16_t logical_idx_def_kind;  // u8 primary key, foreign key or plain
};

inline constexpr JetLayout kJet4Layout{
    .page_size = jet4::kPageSize,
    .row_count = jet4::kDataRowCount,
    .tdef_num_var_cols = jet4::kTdefVarColumns,
    .tdef_num_cols = jet4::kTdefColumns,
    .tdef_num_real_idx = jet4::kTdefRealIndexes,
    .tdef_num_logical_idx = jet4::kTdefLogicalIndexes,
    .tdef_usage_map = jet4::kTdefOwnedMap,
    .tdef_free_map = jet4::kTdefFreeMap,
    .tdef_cols_start = jet4::kTdefHeaderSize,
    .real_idx_entry = jet4::kTdefRealIndexEntry,
    .col_entry = jet4::kColDescriptorSize,
    .col_num = jet4::kColNumber,
    .col_var_index = jet4::kColVarIndex,
    .col_scale = jet4::kColScale,
    .col_precision = jet4::kColPrecision,
    .col_flags = jet4::kColFlags,
    .col_fixed_offset = jet4::kColFixedOffset,
    .col_size = jet4::kColLength,
    .row_count_size = jet4::kRowColumnCountSize,
    .name_length_size = jet4::kNameLengthSize,
    .real_idx_def = jet4::kRealIndexDefSize,
    .real_idx_def_columns = jet4::kRealIndexDefColumns,
    .real_idx_def_flags = jet4::kRealIndexDefFlags,
    .logical_idx_def = jet4::kLogicalIndexDefSize,
    .logical_idx_def_real = jet4::kLogicalIndexDefReal,
    .logical_idx_def_kind = jet4::kLogicalIndexDefKind,
};

inline constexpr JetLayout kJet3Layout{
    .page_size = jet3::kPageSize,
    .row_count = jet3::kDataRowCount,
    .tdef_num_var_cols = jet3::kTdefVarColumns,
    .tdef_num_cols = jet3::kTdefColumns,
    .tdef_num_real_idx = jet3::kTdefRealIndexes,
    .tdef_num_logical_idx = jet3::kTdefLogicalIndexes,
    .tdef_usage_map = jet3::kTdefOwnedMap,
    .tdef_free_map = jet3::kTdefFreeMap,
    .tdef_cols_start = jet3::kTdefHeaderSize,
    .real_idx_entry = jet3::kTdefRealIndexEntry,
    .col_entry = jet3::kColDescriptorSize,
    .col_num = jet3::kColNumber,
    .col_var_index = jet3::kColVarIndex,
    .col_scale = jet3::kColScale,
    .col_precision = jet3::kColPrecision,
    .col_flags = jet3::kColFlags,
    .col_fixed_offset = jet3::kColFixedOffset,
    .col_size = jet3::kColLength,
    .row_count_size = jet3::kRowColumnCountSize,
    .name_length_size = jet3::kNameLengthSize,
    .real_idx_def = jet3::kRealIndexDefSize,
    .real_idx_def_columns = jet3::kRealIndexDefColumns,
    .real_idx_def_flags = jet3::kRealIndexDefFlags,
    .logical_idx_def = jet3::kLogicalIndexDefSize,
    .logical_idx_def_real = jet3::kLogicalIndexDefReal,
    .logical_idx_def_kind = jet3::kLogicalIndexDefKind,
};

inline const JetLayout& LayoutFor(bool jet3) { return jet3 ? kJet3Layout : kJet4Layout; }

// One column as its descriptor states it.
struct ColumnDef {
  std::u16string name;
  uint8_t jet_type = 0;
  uint16_t number = 0;  // null-mask bit
  uint16_t var_index = 0;
  uint16_t fixed_offset = 0;
  uint16_t size = 0;
  uint8_t precision = 0;
  uint8_t scale = 0;
  bool fixed = false;
  // A calculated column (ACE 2010): its values are stored as layout.h's
  // kCalc* describe, of the type `result_type` (the column property
  // "ResultType"; 0 while unknown, then the descriptor's jet_type).
  bool calculated = false;
  uint8_t result_type = 0;
  // A complex column (kTypeComplex: attachments, multi-value, version
  // history): its id in MSysComplexColumns (layout.h's kColComplexId).
  uint32_t complex_id = 0;
};

// One column of an index: its column number (ColumnDef::number) and order.
struct IndexColumnDef {
  uint16_t number = 0;
  bool ascending = true;
};

// An index as the table definition states it (a logical index with the
// columns and flags of the real index it uses).
struct IndexDef {
  std::u16string name;
  std::vector<IndexColumnDef> columns;
  bool unique = false;
  bool ignore_nulls = false;
  bool required = false;
  bool primary_key = false;
  bool foreign_key = false;  // the index a relationship keeps on its side
};

// A table definition: its columns in column-number order (the order libmdb
// and Access list them), the pg_rows of its maps.
struct TableDef {
  std::u16string name;
  uint32_t tdef_page = 0;
  bool system = false;
  uint16_t num_var_cols = 0;
  uint32_t usage_map = 0;
  uint32_t free_map = 0;
  std::vector<ColumnDef> columns;
  std::vector<IndexDef> indexes;
  // The index definitions did not fit the table definition or named
  // columns it does not have; `indexes` is then empty. Rows read as ever.
  bool indexes_damaged = false;
};

}  // namespace herbal::jet

#endif  // HERBAL_JET_FORMAT_H_
