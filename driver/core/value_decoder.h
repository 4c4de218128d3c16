// Turns the raw bytes of one field into a Cell, rendered as engine.h states:
// numbers in C notation, Boolean "1"/"0", DateTime "YYYY-MM-DD hh:mm:ss",
// GUID "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", text and memo decoded whole
// (long values followed to their end), Binary and OLE as bytes.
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

// Borrows `file` and `text`, which must outlive it.
class ValueDecoder {
 public:
  ValueDecoder(const JetFile& file, const jet::TextDecoder& text) : file_(file), text_(text) {}
  // `field` lies in `page`. Corruption when a fixed-size value has the wrong
  // size or a long value is damaged.
  herbal::Status Decode(const jet::ColumnDef& column, std::string_view page, const RawField& field,
                        Cell* out) const;

 private:
  const JetFile& file_;
  const jet::TextDecoder& text_;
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
