// An order over the values of one decoded column, built once per state of
// the file and kept with the table's rows: every non-NULL row sorted by its
// key (ties in row order), and the NULL rows. A key is a number (compared
// numerically) or a byte string (compared as memcmp does: collation keys for
// text, the stored bytes for everything else), so an equality and a range
// are each one binary search. The byte strings are borrowed: whoever builds
// the index keeps them alive and unchanged as long as the index.
#ifndef HERBAL_DRIVER_CORE_COLUMN_INDEX_H_
#define HERBAL_DRIVER_CORE_COLUMN_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace herbal::driver {

class ColumnIndex {
 public:
  enum class KeyKind { kNumber, kBytes };
  // One key: `number` for kNumber, `bytes` for kBytes.
  struct Key {
    double number = 0;
    std::string_view bytes;
  };
  struct Bound {
    Key key;
    bool inclusive = true;
  };

  // keys[r] is row r's key, nullopt for NULL. A NaN orders with nothing and
  // is kept apart as if it were NULL (no comparison holds for it).
  static ColumnIndex OfNumbers(const std::vector<std::optional<double>>& keys);
  static ColumnIndex OfBytes(const std::vector<std::optional<std::string_view>>& keys);

  KeyKind kind() const { return kind_; }
  // The non-NULL rows in key order, ties in row order.
  const std::vector<uint32_t>& sorted() const { return rows_; }
  // The NULL rows, ascending.
  const std::vector<uint32_t>& nulls() const { return nulls_; }
  // Each row's rank in key order: 0 for NULL, then 1, 2, ... for the keys
  // from the lowest (equal keys, equal ranks), so ranks order rows as keys do.
  const std::vector<uint32_t>& ranks() const { return ranks_; }
  // How many different keys the non-NULL rows hold.
  size_t distinct() const { return distinct_; }

  // <0, 0, >0 as key a orders before, with or after key b.
  int CompareKeys(const Key& a, const Key& b) const;

  // The positions [first, last) in sorted() of the rows whose key lies
  // within the bounds (a missing bound is open). Equality is both bounds
  // inclusive on one key.
  std::pair<size_t, size_t> Range(const std::optional<Bound>& lower,
                                  const std::optional<Bound>& upper) const;

 private:
  int Compare(size_t position, const Key& key) const;

  KeyKind kind_ = KeyKind::kNumber;
  std::vector<uint32_t> rows_;
  std::vector<double> numbers_;          // kNumber: the key at each position
  std::vector<std::string_view> bytes_;  // kBytes: the key at each position
  std::vector<uint32_t> nulls_;
  std::vector<uint32_t> ranks_;
  size_t distinct_ = 0;
};

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_COLUMN_INDEX_H_
