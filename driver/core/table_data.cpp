#include "driver/core/table_data.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>

#include "common/call_control.h"
#include "driver/core/row_reader.h"
#include "driver/core/table_definition.h"
#include "jet/coding.h"

namespace herbal::driver {

using jet::JetLayout;
using jet::LayoutFor;
using jet::PgRowPage;
using jet::PgRowRow;
using jet::TableDef;
namespace {

// An overflow pointer leads to the moved row; Access never chains more than
// one, a few more are tolerated, a loop is not.
constexpr int kMaxOverflowHops = 8;

// Pages read at once when a table's pages follow each other.
constexpr uint32_t kPagesPerRead = 32;

// Reads the pages of an ascending list in runs of consecutive pages, one
// read per run; a page outside the list is read on its own.
class PageRuns {
 public:
  PageRuns(const JetFile& file, const std::vector<uint32_t>& pages) : file_(file), pages_(pages) {}

  // The view stays valid until the next call.
  Status Get(uint32_t page_no, std::string_view* out) {
    const size_t size = file_.page_size();
    if (count_ != 0 && page_no >= first_ && page_no - first_ < count_) {
      *out = std::string_view(run_).substr(size_t{page_no - first_} * size, size);
      return Status::OK();
    }
    auto it = std::lower_bound(pages_.begin(), pages_.end(), page_no);
    uint32_t n = 1;
    if (it != pages_.end() && *it == page_no) {
      while (n < kPagesPerRead && it + n < pages_.end() && *(it + n) == page_no + n) ++n;
    }
    HERBAL_RETURN_IF_ERROR(file_.ReadPages(page_no, n, &run_));
    first_ = page_no;
    count_ = n;
    *out = std::string_view(run_).substr(0, size);
    return Status::OK();
  }

 private:
  const JetFile& file_;
  const std::vector<uint32_t>& pages_;
  std::string run_;
  uint32_t first_ = 0;
  uint32_t count_ = 0;
};

}  // namespace

std::unique_ptr<TableData> TableData::Create(const JetFile& file, const ValueDecoder& values,
                                             const Collation& collation, TableDef def,
                                             std::vector<uint32_t> data_pages) {
  std::unique_ptr<TableData> t(new TableData(file, values, collation));
  t->def_ = std::move(def);
  t->data_pages_ = std::move(data_pages);
  const size_t n = t->def_.columns.size();
  t->columns_.resize(n);
  t->sort_keys_.resize(n);
  t->indexes_.resize(n);
  t->texts_.resize(n);
  return t;
}

Status TableData::WalkRows(const RowVisitor& found) {
  const JetLayout& layout = LayoutFor(file_.jet3());
  PageRuns runs(file_, data_pages_);
  std::string_view page;
  for (uint32_t page_no : data_pages_) {
    if (ShouldStopCall()) return Status::Timeout(kCallStoppedMessage);
    HERBAL_RETURN_IF_ERROR(runs.Get(page_no, &page));
    HERBAL_RETURN_IF_ERROR(CheckDataPage(def_, page_no, page));
    uint16_t count = 0;
    HERBAL_RETURN_IF_ERROR(RowCount(layout, page, page_no, &count));
    for (uint16_t r = 0; r < count; ++r) {
      RowSpan span;
      HERBAL_RETURN_IF_ERROR(FindRow(layout, page, page_no, r, &span));
      // 0x8000: deleted, or moved here from an overflow pointer that is
      // visited in its own place.
      if (span.flags & jet::kRowDeletedOrMoved) continue;
      if (span.flags & jet::kRowOverflow) {
        HERBAL_RETURN_IF_ERROR(FollowOverflow(page, page_no, r, span, found));
        continue;
      }
      if (span.end == span.start) continue;
      rows_.push_back({page_no, r});
      HERBAL_RETURN_IF_ERROR(found(page, page_no, r, span));
    }
  }
  return Status::OK();
}

Status TableData::FollowOverflow(std::string_view page, uint32_t page_no, uint16_t row,
                                 const RowSpan& first, const RowVisitor& found) {
  const JetLayout& layout = LayoutFor(file_.jet3());
  std::string target;
  RowSpan span = first;
  std::string_view current = page;
  uint32_t at_page = page_no;
  uint16_t at_row = row;
  for (int hop = 0; hop < kMaxOverflowHops; ++hop) {
    if (span.end - span.start < 4) {
      return Status::Corruption("damaged Access file: page " + std::to_string(at_page) + " row " +
                                std::to_string(at_row) + ": overflow pointer too short");
    }
    const uint32_t pg_row = jet::GetU32(current.data() + span.start);
    at_page = PgRowPage(pg_row);
    at_row = PgRowRow(pg_row);
    HERBAL_RETURN_IF_ERROR(file_.ReadPage(at_page, &target));
    if (static_cast<uint8_t>(target[0]) != jet::kPageTypeData ||
        jet::GetU32(target.data() + jet::kDataOwner) != def_.tdef_page) {
      return Status::Corruption("damaged Access file: page " + std::to_string(page_no) + " row " +
                                std::to_string(row) + ": overflow pointer to page " +
                                std::to_string(at_page) + ", which is not the table's");
    }
    uint16_t count = 0;
    HERBAL_RETURN_IF_ERROR(RowCount(layout, target, at_page, &count));
    if (at_row >= count) {
      return Status::Corruption("damaged Access file: page " + std::to_string(page_no) + " row " +
                                std::to_string(row) + ": overflow pointer to row " +
                                std::to_string(at_row) + " of page " + std::to_string(at_page) +
                                ", which does not exist");
    }
    HERBAL_RETURN_IF_ERROR(FindRow(layout, target, at_page, at_row, &span));
    const bool deleted = (span.flags & jet::kRowDeletedOrMoved) && (span.flags & jet::kRowOverflow);
    if (deleted) return Status::OK();
    if (!(span.flags & jet::kRowOverflow) || (span.flags & jet::kRowDeletedOrMoved)) {
      if (span.end == span.start) return Status::OK();
      rows_.push_back({at_page, at_row});
      return found(target, at_page, at_row, span);
    }
    current = target;
  }
  return Status::Corruption("damaged Access file: page " + std::to_string(page_no) + " row " +
                            std::to_string(row) + ": overflow pointers form a loop");
}

Status TableData::DecodeRow(size_t row, const std::vector<size_t>& columns,
                            std::vector<Cell>* out) const {
  const JetLayout& layout = LayoutFor(file_.jet3());
  const RowRef ref = rows_[row];
  std::string page;
  HERBAL_RETURN_IF_ERROR(file_.ReadPage(ref.page, &page));
  RowSpan span;
  HERBAL_RETURN_IF_ERROR(FindRow(layout, page, ref.page, ref.row, &span));
  std::vector<RawField> fields;
  HERBAL_RETURN_IF_ERROR(CrackRow(layout, def_, page, ref.page, ref.row, span, &fields));
  out->resize(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const size_t c = columns[i];
    HERBAL_RETURN_IF_ERROR(values_.Decode(def_.columns[c], page, fields[c], &(*out)[i]));
  }
  return Status::OK();
}

Status TableData::EnsureColumns(const std::vector<size_t>& columns) {
  std::vector<size_t> missing;
  for (size_t c : columns) {
    if (!columns_[c] && std::find(missing.begin(), missing.end(), c) == missing.end()) {
      missing.push_back(c);
    }
  }
  if (walked_ && missing.empty()) return Status::OK();
  const JetLayout& layout = LayoutFor(file_.jet3());
  std::vector<std::unique_ptr<std::vector<Cell>>> decoded(missing.size());
  for (auto& d : decoded) d = std::make_unique<std::vector<Cell>>();
  std::vector<RawField> fields;
  auto decode = [&](std::string_view page, uint32_t page_no, uint16_t row,
                    const RowSpan& span) -> Status {
    if (missing.empty()) return Status::OK();
    HERBAL_RETURN_IF_ERROR(CrackRow(layout, def_, page, page_no, row, span, &fields));
    for (size_t i = 0; i < missing.size(); ++i) {
      const size_t c = missing[i];
      decoded[i]->emplace_back();
      HERBAL_RETURN_IF_ERROR(values_.Decode(def_.columns[c], page, fields[c], &decoded[i]->back()));
    }
    return Status::OK();
  };
  if (!walked_) {
    Status s = WalkRows(decode);
    if (!s.ok()) {
      rows_.clear();
      return s;
    }
    walked_ = true;
  } else {
    PageRuns runs(file_, data_pages_);
    std::string_view page;
    for (const RowRef& ref : rows_) {
      if (ShouldStopCall()) return Status::Timeout(kCallStoppedMessage);
      HERBAL_RETURN_IF_ERROR(runs.Get(ref.page, &page));
      RowSpan span;
      HERBAL_RETURN_IF_ERROR(FindRow(layout, page, ref.page, ref.row, &span));
      HERBAL_RETURN_IF_ERROR(decode(page, ref.page, ref.row, span));
    }
  }
  for (size_t i = 0; i < missing.size(); ++i) columns_[missing[i]] = std::move(decoded[i]);
  return Status::OK();
}

const std::vector<std::string>& TableData::SortKeys(size_t column) {
  if (!sort_keys_[column]) {
    auto keys = std::make_unique<std::vector<std::string>>(rows_.size());
    const std::vector<Cell>& cells = *columns_[column];
    // A column that repeats its values (a category, say) computes each key
    // once; one whose values are mostly distinct soon stops looking them up.
    std::unordered_map<std::u16string_view, size_t> seen;
    bool repeats = true;
    for (size_t r = 0; r < rows_.size(); ++r) {
      if (cells[r].is_null) continue;
      if (repeats) {
        auto [it, added] = seen.emplace(cells[r].text, r);
        if (!added) {
          (*keys)[r] = (*keys)[it->second];
          continue;
        }
        if (seen.size() == 1024 && r < 2048) repeats = false;
      }
      (*keys)[r] = collation_.SortKey(cells[r].text);
    }
    sort_keys_[column] = std::move(keys);
  }
  return *sort_keys_[column];
}

const std::vector<std::u16string>& TableData::Texts(size_t column) {
  if (!texts_[column]) {
    const std::vector<Cell>& cells = *columns_[column];
    auto texts = std::make_unique<std::vector<std::u16string>>(cells.size());
    for (size_t r = 0; r < cells.size(); ++r) (*texts)[r] = CellText(cells[r]);
    texts_[column] = std::move(texts);
  }
  return *texts_[column];
}

const ColumnIndex& TableData::Index(size_t column) {
  if (!indexes_[column]) {
    const std::vector<Cell>& cells = *columns_[column];
    const size_t n = rows_.size();
    const ColumnType type = ColumnTypeFor(def_.columns[column].jet_type);
    switch (type) {
      case ColumnType::kBoolean:
      case ColumnType::kByte:
      case ColumnType::kInteger:
      case ColumnType::kLong:
      case ColumnType::kBigInt:
      case ColumnType::kCurrency:
      case ColumnType::kSingle:
      case ColumnType::kDouble:
      case ColumnType::kNumeric: {
        std::vector<std::optional<double>> keys(n);
        for (size_t r = 0; r < n; ++r) keys[r] = CellNumber(cells[r]);
        indexes_[column] = std::make_unique<ColumnIndex>(ColumnIndex::OfNumbers(keys));
        break;
      }
      case ColumnType::kText:
      case ColumnType::kMemo: {
        const std::vector<std::string>& sort_keys = SortKeys(column);
        std::vector<std::optional<std::string_view>> keys(n);
        for (size_t r = 0; r < n; ++r) {
          if (!cells[r].is_null) keys[r] = sort_keys[r];
        }
        indexes_[column] = std::make_unique<ColumnIndex>(ColumnIndex::OfBytes(keys));
        break;
      }
      case ColumnType::kDateTime:
      case ColumnType::kGuid:
      case ColumnType::kBinary:
      case ColumnType::kOle: {
        const bool text = type == ColumnType::kDateTime || type == ColumnType::kGuid;
        const std::vector<std::u16string>* texts = text ? &Texts(column) : nullptr;
        std::vector<std::optional<std::string_view>> keys(n);
        for (size_t r = 0; r < n; ++r) {
          if (cells[r].is_null) continue;
          keys[r] = text ? std::string_view(reinterpret_cast<const char*>((*texts)[r].data()),
                                            (*texts)[r].size() * sizeof(char16_t))
                         : std::string_view(cells[r].bytes);
        }
        indexes_[column] = std::make_unique<ColumnIndex>(ColumnIndex::OfBytes(keys));
        break;
      }
    }
  }
  return *indexes_[column];
}

}  // namespace herbal::driver
