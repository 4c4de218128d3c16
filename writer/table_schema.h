// The logical description of a table the writer creates: its name and its
// columns (Text(n) with n from 1 to 255, Memo, and the number, date and
// Yes/No types of column_value.h), and the rules Access puts on names.
// Everything is UTF-8 here; the writer converts.
#ifndef HERBAL_WRITER_TABLE_SCHEMA_H_
#define HERBAL_WRITER_TABLE_SCHEMA_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace herbal::writer {

enum class ColumnType {
  kText,      // Text(n)
  kMemo,      // Memo
  kByte,      // Byte: 0 to 255
  kInteger,   // Integer: 16-bit
  kLong,      // Long: Long Integer, 32-bit
  kSingle,    // Single: 32-bit floating point
  kDouble,    // Double: 64-bit floating point
  kCurrency,  // Currency: 64-bit, 4 decimal places
  kDateTime,  // Date/Time
  kYesNo,     // Yes/No
};

struct ColumnDefinition {
  std::string name;
  ColumnType type = ColumnType::kText;
  int max_chars = 255;  // Text only: the n of Text(n), in UTF-16 code units
};

struct TableDefinition {
  std::string name;
  std::vector<ColumnDefinition> columns;
};

// "Text(50)", "Memo", "Byte", "Integer", "Long", "Single", "Double",
// "Currency", "Date/Time" or "Yes/No" (keywords in any letter case, blanks
// allowed around the parentheses of Text). Returns InvalidArgument naming the
// token otherwise.
herbal::Status ParseColumnType(std::string_view text, ColumnDefinition* column);

// The type as it is written: "Text(50)", "Memo", "Long", "Date/Time", ...
std::string ColumnTypeName(const ColumnDefinition& column);

// Checks an object name (table or column) as Access does: 1 to 64
// characters, valid UTF-8, no leading blank, no control character and none of
// . ! ` [ ]. Returns InvalidArgument with the reason; `what` ("table name",
// "column name") starts the message.
herbal::Status CheckName(std::string_view name, std::string_view what);

// Appends `column` to `table` after checking its name and that no earlier
// column has the same name (as jet/names.h compares names). On error `table` is unchanged.
herbal::Status AddColumn(TableDefinition* table, ColumnDefinition column);

// Parses a column list "TYPE Text(50); 药物名称 Text(50); 附注 Memo; N Long":
// entries separated by ';', each a name and a type separated by the last run
// of blanks. Errors name the entry ("column 3: ...").
herbal::Status ParseColumnList(std::string_view text, TableDefinition* table);

}  // namespace herbal::writer

#endif  // HERBAL_WRITER_TABLE_SCHEMA_H_
