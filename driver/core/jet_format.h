// Byte offsets of the Jet 3 and Jet 4 structures the driver reads, and the
// table and column definitions decoded from them. All integers little-endian.
#ifndef HERBAL_DRIVER_CORE_JET_FORMAT_H_
#define HERBAL_DRIVER_CORE_JET_FORMAT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "driver/core/engine.h"
#include "writer/jet4_layout.h"

namespace herbal::driver {

// Page types (byte 0 of a page) and long-value flags, the same in Jet 3 and
// Jet 4 files; the writer's layout names them.
constexpr uint8_t kPageData = writer::jet4::kPageTypeData;
constexpr uint8_t kPageTableDef = writer::jet4::kPageTypeTableDef;
constexpr uint32_t kCatalogPage = 2;                            // MSysObjects' table definition
constexpr uint32_t kLongValueOwner = writer::jet4::kLvalOwner;  // owner of long-value pages
constexpr uint32_t kLongValueInline = writer::jet4::kMemoInline;
constexpr uint32_t kLongValueSingleRow = writer::jet4::kMemoSingleRow;

// Flags in the high bits of a row offset; the low 13 bits are the offset.
constexpr uint16_t kRowDeletedOrMoved = 0x8000;  // deleted, or the target of an overflow
constexpr uint16_t kRowOverflow = 0x4000;        // holds a pg_row pointer to the real row
constexpr uint16_t kRowOffsetMask = 0x1FFF;

// Jet column types (byte 0 of a column descriptor).
enum JetType : uint8_t {
  kJetBool = 0x01,
  kJetByte = 0x02,
  kJetInteger = 0x03,
  kJetLong = 0x04,
  kJetMoney = 0x05,
  kJetSingle = 0x06,
  kJetDouble = 0x07,
  kJetDateTime = 0x08,
  kJetBinary = 0x09,
  kJetText = 0x0A,
  kJetOle = 0x0B,
  kJetMemo = 0x0C,
  kJetGuid = 0x0F,
  kJetNumeric = 0x10,
};

// The offsets that differ between the two versions (the same values as
// libmdb's format constants).
struct JetLayout {
  uint32_t page_size;
  uint16_t row_count;          // data page: u16 row count; offsets follow at +2
  uint16_t tdef_num_var_cols;  // u16
  uint16_t tdef_num_cols;      // u16
  uint16_t tdef_num_real_idx;  // u32
  uint16_t tdef_usage_map;     // pg_row of the owned-pages map
  uint16_t tdef_free_map;      // pg_row of the free-space map
  uint16_t tdef_cols_start;    // first index entry, then the column descriptors
  uint16_t real_idx_entry;     // size of one real-index entry before the columns
  uint16_t col_entry;          // size of one column descriptor
  uint16_t col_num;            // u16 column number (null-mask bit)
  uint16_t col_var_index;      // u16 index into the variable-offset table
  uint16_t col_scale;          // u8
  uint16_t col_precision;      // u8
  uint16_t col_flags;          // u8: 0x01 fixed length
  uint16_t col_fixed_offset;   // u16 offset in the fixed area
  uint16_t col_size;           // u16 length in bytes
  uint16_t row_count_size;     // 1 (Jet 3) or 2 (Jet 4): the column count at row start
  uint16_t name_length_size;   // 1 (Jet 3) or 2 (Jet 4): the length before a column name
};

inline const JetLayout& LayoutFor(bool jet3) {
  static constexpr JetLayout kJet4{4096, 0x0C, 43, 45, 51, 55, 59, 63, 12, 25,
                                   5,    7,    11, 12, 15, 21, 23, 2,  2};
  static constexpr JetLayout kJet3{2048, 0x08, 23, 25, 31, 35, 39, 43, 8, 18,
                                   1,    3,    9,  10, 13, 14, 16, 1,  1};
  return jet3 ? kJet3 : kJet4;
}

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
};

// The column type the engine reports for a Jet type.
ColumnType ColumnTypeFor(uint8_t jet_type);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_JET_FORMAT_H_
