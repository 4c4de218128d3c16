// Turns the raw bytes of one field into a Cell, rendered as engine.h states:
// numbers in C notation, Boolean "1"/"0", DateTime "YYYY-MM-DD hh:mm:ss"
// (an extended Date/Time with ".fffffff", trailing zeros dropped, when its
// fraction of a second is not zero),
// GUID "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", text and memo decoded whole
// (long values followed to their end), Binary and OLE as bytes. A calculated
// column's value is its result, of the column's result type.
#ifndef HERBAL_DRIVER_CORE_VALUE_DECODER_H_
#define HERBAL_DRIVER_CORE_VALUE_DECODER_H_

#include <string_view>

#include "common/status.h"
#include "driver/core/database.h"
#include "driver/core/jet_file.h"
#include "driver/core/row_reader.h"
#include "jet/format.h"
#include "jet/text_codec.h"

namespace herbal::driver {

// The values of complex columns, which live in other tables of the file.
class ComplexValues {
 public:
  virtual ~ComplexValues() = default;
  // The value `id` of the complex column with MSysComplexColumns id
  // `complex_id`, as text (database.h: each value of the column's flat
  // table, ";"-separated); *is_null when the file does not tell. Corruption
  // when the tables holding it are damaged.
  virtual herbal::Status Lookup(uint32_t complex_id, uint32_t id, std::u16string* out,
                                bool* is_null) const = 0;
};

// Borrows `file` and `text`, which must outlive it.
class ValueDecoder {
 public:
  ValueDecoder(const JetFile& file, const jet::TextDecoder& text) : file_(file), text_(text) {}
  // Where complex columns' values are found (borrowed; null: they are NULL).
  void set_complex_values(const ComplexValues* complex) { complex_ = complex; }
  // `field` lies in `page`. Corruption when a fixed-size value has the wrong
  // size or a long value is damaged.
  herbal::Status Decode(const jet::ColumnDef& column, std::string_view page, const RawField& field,
                        Cell* out) const;

 private:
  // A calculated column's stored form (layout.h's kCalc*).
  herbal::Status DecodeCalculated(const jet::ColumnDef& column, std::string_view v,
                                  Cell* out) const;
  // The value `v` of Jet type `type` (a stored or a calculated result).
  herbal::Status DecodeValue(const jet::ColumnDef& column, uint8_t type, std::string_view v,
                             Cell* out) const;

  const JetFile& file_;
  const jet::TextDecoder& text_;
  const ComplexValues* complex_ = nullptr;
};

// The engine's description of a column.
ColumnInfo DescribeColumn(const jet::ColumnDef& column);

// The column type the engine reports for a Jet type (layout.h's kType*); a
// type it does not know is reported as Binary.
ColumnType ColumnTypeFor(uint8_t jet_type);

// Renders an OLE date (days since 1899-12-30, fraction = time of day) as
// "YYYY-MM-DD hh:mm:ss", rounded to the second.
std::u16string FormatOleDate(double date);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_VALUE_DECODER_H_
