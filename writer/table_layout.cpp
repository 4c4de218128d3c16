#include "writer/table_layout.h"

#include <cassert>
#include <cstring>

#include "jet/coding.h"
#include "jet/layout.h"

namespace herbal::writer {

using namespace jet;
using namespace jet::jet4;

namespace {

bool IsTextLike(uint8_t type) { return type == kTypeText || type == kTypeMemo; }

size_t NullMaskSize(size_t columns) { return (columns + 7) / 8; }

}  // namespace

TableLayout::TableLayout(std::vector<PhysicalColumn> columns, uint16_t sort_order)
    : columns_(std::move(columns)), sort_order_(sort_order) {
  uint16_t number = 0;
  for (PhysicalColumn& c : columns_) {
    c.number = number++;
    if (c.fixed) {
      c.fixed_offset = static_cast<uint16_t>(fixed_size_);
      fixed_size_ += c.length;
    } else {
      c.var_index = static_cast<uint16_t>(variable_count_++);
    }
  }
}

size_t TableLayout::DefinitionSize() const {
  size_t size = kTdefHeaderSize + kColDescriptorSize * columns_.size() + 2;
  for (const PhysicalColumn& c : columns_) size += 2 + 2 * c.name.size();
  return size;
}

std::string TableLayout::EncodeDefinition(bool system_table, uint32_t row_count, uint32_t owned_map,
                                          uint32_t free_map) const {
  const size_t size = DefinitionSize();
  assert(size <= kTdefMaxSize);
  std::string page(kPageSize, '\0');
  char* p = page.data();
  p[kPageType] = static_cast<char>(kPageTypeTableDef);
  p[kTdefUnknown1] = 0x01;
  // As Access counts it: the page less the definition less 8 bytes.
  PutU16(p + kTdefFreeSpace, static_cast<uint16_t>(kPageSize - 8 - size));
  PutU32(p + kTdefNextPage, 0);
  PutU32(p + kTdefLength, static_cast<uint32_t>(size));
  PutU32(p + kTdefMagic, kTdefMagicValue);
  PutU32(p + kTdefRowCount, row_count);
  p[kTdefFlag24] = 0x01;
  p[kTdefTableType] = static_cast<char>(system_table ? kTableTypeSystem : kTableTypeUser);
  PutU16(p + kTdefMaxColumns, static_cast<uint16_t>(columns_.size()));
  PutU16(p + kTdefVarColumns, static_cast<uint16_t>(variable_count_));
  PutU16(p + kTdefColumns, static_cast<uint16_t>(columns_.size()));
  PutU32(p + kTdefOwnedMap, owned_map);
  PutU32(p + kTdefFreeMap, free_map);

  char* d = p + kTdefHeaderSize;
  for (const PhysicalColumn& c : columns_) {
    d[kColType] = static_cast<char>(c.type);
    PutU32(d + kColMagic, kTdefMagicValue);
    PutU16(d + kColNumber, c.number);
    PutU16(d + kColVarIndex, c.fixed ? 0 : c.var_index);
    PutU16(d + kColNumber2, c.number);
    PutU32(d + kColSortOrder, IsTextLike(c.type) ? sort_order_ : 0);
    d[kColFlags] = static_cast<char>(kColFlagAlways | (c.fixed ? kColFlagFixed : 0));
    d[kColCompress] = IsTextLike(c.type) ? 0x01 : 0x00;
    PutU16(d + kColFixedOffset, c.fixed ? c.fixed_offset : 0);
    PutU16(d + kColLength, c.length);
    d += kColDescriptorSize;
  }
  for (const PhysicalColumn& c : columns_) {
    PutU16(d, static_cast<uint16_t>(2 * c.name.size()));
    d += 2;
    for (char16_t unit : c.name) {
      PutU16(d, unit);
      d += 2;
    }
  }
  PutU16(d, 0xFFFF);
  return page;
}

size_t TableLayout::RowSize(size_t variable_bytes) const {
  size_t size = kRowColumnCountSize + fixed_size_ + 2 /* V */ + NullMaskSize(columns_.size());
  if (variable_count_ > 0) size += variable_bytes + 2 /* eod */ + 2 * variable_count_;
  return size;
}

std::string TableLayout::EncodeRow(const std::vector<Cell>& cells) const {
  assert(cells.size() == columns_.size());
  size_t variable_bytes = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!columns_[i].fixed && cells[i]) variable_bytes += cells[i]->size();
  }
  std::string row(RowSize(variable_bytes), '\0');
  char* p = row.data();
  PutU16(p, static_cast<uint16_t>(columns_.size()));
  std::vector<uint16_t> offsets(variable_count_ + 1, 0);
  size_t pos = kRowColumnCountSize + fixed_size_;
  char* mask = p + row.size() - NullMaskSize(columns_.size());
  // Variable data goes in variable-index order; columns are numbered so that
  // this is column order too.
  for (size_t i = 0; i < cells.size(); ++i) {
    const PhysicalColumn& c = columns_[i];
    if (cells[i])
      mask[c.number / 8] = static_cast<char>(mask[c.number / 8] | (1 << (c.number % 8)));
    if (c.fixed) {
      if (cells[i]) {
        assert(cells[i]->size() == c.length);
        std::memcpy(p + kRowColumnCountSize + c.fixed_offset, cells[i]->data(), c.length);
      }
    } else {
      offsets[c.var_index] = static_cast<uint16_t>(pos);
      if (cells[i]) {
        std::memcpy(p + pos, cells[i]->data(), cells[i]->size());
        pos += cells[i]->size();
      }
    }
  }
  char* tail = mask - 2;  // V
  PutU16(tail, static_cast<uint16_t>(variable_count_));
  if (variable_count_ > 0) {
    offsets[variable_count_] = static_cast<uint16_t>(pos);
    PutU16(p + pos, static_cast<uint16_t>(pos));  // end of data
    // Offsets are stored from the last variable column down to the first.
    for (size_t k = 0; k < variable_count_; ++k) {
      PutU16(tail - 2 - 2 * k, offsets[k]);
    }
  }
  return row;
}

}  // namespace herbal::writer
