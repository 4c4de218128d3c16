#include "writer/page_builder.h"

#include <cassert>
#include <cstring>

#include "jet/coding.h"
#include "jet/layout.h"

namespace herbal::writer {

using namespace jet;
using namespace jet::jet4;

PageBuilder::PageBuilder(uint32_t owner)
    : page_(kPageSize, '\0'), free_(kPageSize - kDataHeaderSize), top_(kPageSize) {
  page_[kPageType] = static_cast<char>(kPageTypeData);
  page_[kDataUnknown1] = 0x01;
  PutU16(page_.data() + kDataFreeSpace, static_cast<uint16_t>(free_));
  PutU32(page_.data() + kDataOwner, owner);
}

size_t PageBuilder::MaxRowSize() { return kPageSize - kDataHeaderSize - 2; }

bool PageBuilder::Fits(size_t size) const { return rows_ < kMaxRowsPerPage && size + 2 <= free_; }

uint32_t PageBuilder::Add(std::string_view row) {
  assert(Fits(row.size()));
  top_ -= row.size();
  std::memcpy(page_.data() + top_, row.data(), row.size());
  PutU16(page_.data() + kDataRowOffsets + 2 * rows_, static_cast<uint16_t>(top_));
  free_ -= row.size() + 2;
  ++rows_;
  PutU16(page_.data() + kDataFreeSpace, static_cast<uint16_t>(free_));
  PutU16(page_.data() + kDataRowCount, static_cast<uint16_t>(rows_));
  return rows_ - 1;
}

}  // namespace herbal::writer
