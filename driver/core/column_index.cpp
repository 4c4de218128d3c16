#include "driver/core/column_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace herbal::driver {
namespace {

int CompareBytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareNumbers(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The first eight bytes of a key as a big-endian integer (zeros past its
// end): orders as memcmp does wherever two keys differ in those bytes.
uint64_t Prefix(std::string_view key) {
  uint64_t prefix = 0;
  for (size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  }
  return prefix;
}

}  // namespace

ColumnIndex ColumnIndex::OfNumbers(const std::vector<std::optional<double>>& keys) {
  ColumnIndex index;
  index.kind_ = KeyKind::kNumber;
  for (size_t r = 0; r < keys.size(); ++r) {
    if (keys[r] && !std::isnan(*keys[r])) {
      index.rows_.push_back(static_cast<uint32_t>(r));
    } else {
      index.nulls_.push_back(static_cast<uint32_t>(r));
    }
  }
  std::stable_sort(index.rows_.begin(), index.rows_.end(),
                   [&](uint32_t a, uint32_t b) { return *keys[a] < *keys[b]; });
  index.numbers_.reserve(index.rows_.size());
  index.ranks_.assign(keys.size(), 0);
  for (uint32_t r : index.rows_) {
    if (index.numbers_.empty() || index.numbers_.back() != *keys[r]) ++index.distinct_;
    index.numbers_.push_back(*keys[r]);
    index.ranks_[r] = static_cast<uint32_t>(index.distinct_);
  }
  return index;
}

ColumnIndex ColumnIndex::OfBytes(const std::vector<std::optional<std::string_view>>& keys) {
  ColumnIndex index;
  index.kind_ = KeyKind::kBytes;
  for (size_t r = 0; r < keys.size(); ++r) {
    (keys[r] ? index.rows_ : index.nulls_).push_back(static_cast<uint32_t>(r));
  }
  // A column that repeats its keys (a category, say) sorts its distinct
  // keys and places the rows by them, in row order; one whose keys are
  // mostly distinct is sorted by each key's first eight bytes (one integer
  // compare), the whole keys compared only where those agree.
  std::unordered_map<std::string_view, uint32_t> groups;
  std::vector<uint32_t> group_of;
  bool repeats = true;
  for (size_t i = 0; repeats && i < index.rows_.size(); ++i) {
    auto [it, added] = groups.emplace(*keys[index.rows_[i]], static_cast<uint32_t>(groups.size()));
    group_of.push_back(it->second);
    if (groups.size() > 64 && groups.size() * 4 > i + 1) repeats = false;
  }
  if (repeats) {
    std::vector<std::string_view> distinct(groups.size());
    for (const auto& [key, group] : groups) distinct[group] = key;
    std::vector<uint32_t> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return distinct[a] < distinct[b]; });
    std::vector<uint32_t> place(distinct.size());  // group -> its rank
    for (size_t i = 0; i < order.size(); ++i) place[order[i]] = static_cast<uint32_t>(i);
    std::vector<size_t> start(distinct.size() + 1, 0);
    for (uint32_t g : group_of) ++start[place[g] + 1];
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<uint32_t> sorted(index.rows_.size());
    for (size_t i = 0; i < index.rows_.size(); ++i) {
      sorted[start[place[group_of[i]]]++] = index.rows_[i];
    }
    index.rows_ = std::move(sorted);
  } else {
    struct Entry {
      uint64_t prefix;
      uint32_t row;
    };
    std::vector<Entry> entries(index.rows_.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const uint32_t r = index.rows_[i];
      entries[i] = {Prefix(*keys[r]), r};
    }
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      const int c = keys[a.row]->compare(*keys[b.row]);
      return c != 0 ? c < 0 : a.row < b.row;
    });
    for (size_t i = 0; i < entries.size(); ++i) index.rows_[i] = entries[i].row;
  }
  index.bytes_.reserve(index.rows_.size());
  index.ranks_.assign(keys.size(), 0);
  for (uint32_t r : index.rows_) {
    if (index.bytes_.empty() || index.bytes_.back() != *keys[r]) ++index.distinct_;
    index.bytes_.push_back(*keys[r]);
    index.ranks_[r] = static_cast<uint32_t>(index.distinct_);
  }
  return index;
}

int ColumnIndex::Compare(size_t position, const Key& key) const {
  return kind_ == KeyKind::kNumber ? CompareNumbers(numbers_[position], key.number)
                                   : CompareBytes(bytes_[position], key.bytes);
}

int ColumnIndex::CompareKeys(const Key& a, const Key& b) const {
  return kind_ == KeyKind::kNumber ? CompareNumbers(a.number, b.number)
                                   : CompareBytes(a.bytes, b.bytes);
}

std::pair<size_t, size_t> ColumnIndex::Range(const std::optional<Bound>& lower,
                                             const std::optional<Bound>& upper) const {
  // The first position whose key is past the bound: >= key (or > key).
  auto first_after = [&](const Bound& bound, bool strictly) {
    size_t lo = 0, hi = rows_.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      const int c = Compare(mid, bound.key);
      if (c < 0 || (strictly && c == 0)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  };
  size_t first = 0, last = rows_.size();
  if (lower) first = first_after(*lower, !lower->inclusive);
  if (upper) last = first_after(*upper, upper->inclusive);
  if (last < first) last = first;
  return {first, last};
}

}  // namespace herbal::driver
