// Builds one Jet 4 data page (type 0x01): rows packed downward from the end of
// the page in row-number order, their offsets after the 14-byte header. Used
// for table data, long values ("LVAL"), usage maps and the catalog alike.
#ifndef HERBAL_WRITER_PAGE_BUILDER_H_
#define HERBAL_WRITER_PAGE_BUILDER_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace herbal::writer {

class PageBuilder {
 public:
  // A page owned by `owner`: a table definition page, 0, or jet::kLvalOwner.
  explicit PageBuilder(uint32_t owner);

  // Whether a row of `size` bytes still fits (space and the 255-row limit).
  bool Fits(size_t size) const;
  // Appends a row and returns its row number. REQUIRES: Fits(row.size()).
  uint32_t Add(std::string_view row);

  uint32_t row_count() const { return rows_; }
  bool empty() const { return rows_ == 0; }
  // The largest row an empty page holds.
  static size_t MaxRowSize();

  // The finished 4096-byte page.
  const std::string& bytes() const { return page_; }

 private:
  std::string page_;
  uint32_t rows_ = 0;
  size_t free_;  // bytes between the offset table and the lowest row
  size_t top_;   // start of the lowest row
};

}  // namespace herbal::writer

#endif  // HERBAL_WRITER_PAGE_BUILDER_H_
