// Turns the raw bytes of one field into a typed Cell (database.h): Yes/No a
// Boolean, Byte/Integer/Long integers, Single and Double reals, Currency and
// Decimal exact decimals, Date/Time its OLE date, GUID its 16 bytes, text and
// memo decoded whole (long values followed to their end), Binary and OLE as
// bytes (an extended Date/Time with a fraction of a second as its text). A
// calculated column's value is its result, of the column's result type. And
// the one place a value becomes text (CellText).
#ifndef HERBAL_DRIVER_CORE_VALUE_DECODER_H_
#define HERBAL_DRIVER_CORE_VALUE_DECODER_H_

#include <optional>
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
// "YYYY-MM-DD hh:mm:ss", rounded to the second (a date outside Access's
// range as its number).
std::u16string FormatOleDate(double date);

// The civil date and time of an OLE date, rounded to the second; false
// outside the range Access keeps.
struct DateParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool OleDateParts(double date, DateParts* out);

// A cell as text: integers in decimal, reals in the shortest C notation that
// reads back the same (a Single's as a float), decimals exact with the
// fraction's trailing zeros dropped ("12.5", "-0.0001"), Boolean "1"/"0",
// DateTime "YYYY-MM-DD hh:mm:ss", GUID "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// bytes as upper-case hex digits, text as it is; NULL as empty text.
std::u16string CellText(const Cell& cell);

// The value of an integer or Yes/No cell; 0 for a cell of any other kind.
inline int64_t CellInteger(const Cell& cell) {
  return cell.kind == ValueKind::kInteger || cell.kind == ValueKind::kBoolean ? cell.integer : 0;
}

// The number a Boolean (Yes as -1, as Access has it), integer, real or
// decimal cell holds, as the nearest double; nullopt for any other kind.
std::optional<double> CellNumber(const Cell& cell);

// A GUID's 16 stored bytes as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::u16string GuidText(std::string_view bytes);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_VALUE_DECODER_H_
