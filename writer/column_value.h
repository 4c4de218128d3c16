// The CSV text of one value of a number, date or Yes/No column, and the bytes
// Jet 4 stores for it. Every form is exact and strict: no blanks, no thousands
// separators, no locale. Errors are InvalidArgument naming the value and the
// forms the type takes ("\"12x\" is not a Long Integer (-2147483648 to
// 2147483647)"); the caller adds the file, line and column.
//
//   Byte       whole number 0 to 255                      1 byte
//   Integer    whole number -32768 to 32767               2 bytes
//   Long       whole number -2147483648 to 2147483647     4 bytes
//   Single     decimal number, e.g. -1.5, 2.5E-3          4 bytes, IEEE single, nearest
//   Double     decimal number                             8 bytes, IEEE double, nearest
//   Currency   decimal number, at most 4 decimal places   8 bytes, value x 10000
//   Date/Time  YYYY-MM-DD[ HH:MM[:SS]], years 100-9999    8 bytes, OLE date (jet/ole_date.h)
//   Yes/No     Yes, No, True, False, 1 or 0               the null-mask bit, no bytes
//
// Whole numbers take an optional sign. Decimal numbers take an optional sign,
// digits with an optional '.' and fraction, and for Single and Double an
// optional exponent; "inf", "nan" and values outside the type's range are
// refused, as is a Single or Double so small that it would be stored as 0.
#ifndef HERBAL_WRITER_COLUMN_VALUE_H_
#define HERBAL_WRITER_COLUMN_VALUE_H_

#include <string>
#include <string_view>

#include "common/status.h"
#include "writer/table_schema.h"

namespace herbal::writer {

// The stored bytes of `text` in a column of `type`, which is neither Text nor
// Memo. A Yes/No value gives *bytes = "" for Yes and sets *yes; every other
// type leaves *yes alone. On error *bytes is unchanged.
herbal::Status EncodeColumnValue(ColumnType type, std::string_view text, std::string* bytes,
                                 bool* yes);

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (a 'T' may stand
// for the blank), years 100 to 9999, as an OLE date. Returns false for
// anything else, blanks included.
bool ParseDateTime(std::string_view text, double* ole_date);

}  // namespace herbal::writer

#endif  // HERBAL_WRITER_COLUMN_VALUE_H_
