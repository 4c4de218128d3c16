// The schema description that mdbwrite reads: database options and, per
// table, its CSV file and its columns. The format is in FORMAT.md:
//
//   [database]
//   sort-order = 2052
//   creation-date = 2024-01-01
//   [table EH_QORVA_TYPE]
//   csv = EH_QORVA_TYPE.csv
//   column = TYPE Text(50)
#ifndef HERBAL_WRITER_SCHEMA_FILE_H_
#define HERBAL_WRITER_SCHEMA_FILE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "writer/database_writer.h"
#include "writer/table_schema.h"

namespace herbal::writer {

struct TableSource {
  TableDefinition definition;
  std::string csv_path;  // as written, relative paths resolved against base_dir
};

struct DatabaseSchema {
  DatabaseOptions options;
  std::vector<TableSource> tables;
};

// Parses the schema text. `file_label` names the file in messages
// ("<file_label>:<line>: ..."); relative CSV paths are joined to `base_dir`.
// Returns OK and fills *out, or InvalidArgument.
herbal::Status ParseSchema(std::string_view text, const std::string& file_label,
                           const std::string& base_dir, DatabaseSchema* out);

// "YYYY-MM-DD", optionally followed by " HH:MM" or " HH:MM:SS", as an OLE
// date (days since 1899-12-30). Returns InvalidArgument for anything else.
herbal::Status ParseCreationDate(std::string_view text, double* ole_date);

// "2052" or "1033" (other numbers are refused by the writer).
herbal::Status ParseSortOrder(std::string_view text, uint16_t* sort_order);

}  // namespace herbal::writer

#endif  // HERBAL_WRITER_SCHEMA_FILE_H_
