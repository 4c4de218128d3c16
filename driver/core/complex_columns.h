// The values of complex columns (attachments, multi-value fields, version
// history of Memo columns), which Access keeps outside their table: the
// column's u32 value is an id, and MSysComplexColumns names, for each
// complex column (its ComplexID), the hidden "flat" table (FlatTableID) whose
// rows with that id in the column "_<column name>" are the value.
//
// A complex column reads as text: the flat rows' values in their stored
// order, joined with ";": the FileName of each attachment, each value of a
// multi-value field, each stored version of a Memo (oldest first). The flat
// tables themselves stay readable as system tables, with every field
// (an attachment's FileType and FileData, a version's date).
//
// A file without MSysComplexColumns, or a column it does not list, gives
// NULL: a complex column never makes its table unreadable; a damaged flat
// table gives that table's Corruption.
#ifndef HERBAL_DRIVER_CORE_COMPLEX_COLUMNS_H_
#define HERBAL_DRIVER_CORE_COMPLEX_COLUMNS_H_

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "common/status.h"
#include "driver/core/value_decoder.h"

namespace herbal::driver {

class Snapshot;

class ComplexColumns : public ComplexValues {
 public:
  // Borrows `snapshot`, whose tables it reads on first use and keeps.
  explicit ComplexColumns(Snapshot* snapshot) : snapshot_(snapshot) {}

  herbal::Status Lookup(uint32_t complex_id, uint32_t id, std::u16string* out,
                        bool* is_null) const override;

 private:
  struct Entry {
    std::u16string column;  // the complex column's name
    uint32_t flat_tdef = 0;
  };
  struct Values {
    herbal::Status status;
    bool known = false;  // MSysComplexColumns lists it and its flat table exists
    std::unordered_map<uint32_t, std::u16string> by_id;
  };
  herbal::Status LoadIndex() const;
  herbal::Status LoadValues(const Entry& entry, Values* out) const;

  Snapshot* snapshot_;
  mutable bool index_loaded_ = false;
  mutable herbal::Status index_status_;
  mutable std::map<uint32_t, Entry> index_;
  mutable std::map<uint32_t, Values> values_;
};

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_COMPLEX_COLUMNS_H_
