// Writes a Jet 4 (.mdb) database: the tables are declared up front, then rows
// are appended (to any table, in any order) and Finish() completes the file.
// Pages are written to the OutputFile as they fill up, so memory stays small
// whatever the number of rows; the same input always gives the same bytes.
//
// What is written: page 0 (with the database password and sort order), the
// catalog MSysObjects with the "Tables" container, one table definition per
// table (no indexes), data pages, long-value pages for memos, usage maps.
// FORMAT.md describes the pages.
#ifndef HERBAL_WRITER_DATABASE_WRITER_H_
#define HERBAL_WRITER_DATABASE_WRITER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "writer/output_file.h"
#include "writer/table_schema.h"

namespace herbal::writer {

// 2024-01-01 00:00 as an OLE date: the creation date unless one is given, so
// that the output depends on the input alone.
inline constexpr double kDefaultCreationDate = 45292.0;

struct DatabaseOptions {
  std::string password;        // UTF-8, at most 20 UTF-16 code units; empty = none
  uint16_t sort_order = 2052;  // 2052 Chinese (PRC) or 1033 General
  double creation_date = kDefaultCreationDate;
};

// One row's values in table column order, UTF-8; nullopt is NULL. A Long
// column takes its value in decimal ("-12"); "" in a Long column is an error.
using RowValues = std::vector<std::optional<std::string_view>>;

class DatabaseWriter {
 public:
  // Checks the options and the tables (names, duplicate names ignoring letter
  // case, column limits) and prepares the file. Returns OK and stores the
  // writer in *writer, or InvalidArgument ("table \"X\": ...").
  // REQUIRES: `file` outlives the writer; the writer never commits it.
  static herbal::Status Create(std::vector<TableDefinition> tables, const DatabaseOptions& options,
                               OutputFile* file, std::unique_ptr<DatabaseWriter>* writer);

  ~DatabaseWriter();
  DatabaseWriter(const DatabaseWriter&) = delete;
  DatabaseWriter& operator=(const DatabaseWriter&) = delete;

  // Appends one row to table `table_index` (the position in Create's list).
  // Returns InvalidArgument for a value the column cannot hold, with a
  // message "column N (name): ..." (or "row ..." for the whole row), and
  // writes nothing of that row; IOError when the file refuses a write.
  // After an IOError the writer is unusable.
  herbal::Status AddRow(size_t table_index, const RowValues& values);

  // Writes the remaining pages: table definitions, catalog, usage maps and
  // page 0. The caller then commits the file. No row can be added afterwards.
  herbal::Status Finish();

  // Rows added to table `table_index` so far.
  uint32_t row_count(size_t table_index) const;

 private:
  struct Impl;
  explicit DatabaseWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace herbal::writer

#endif  // HERBAL_WRITER_DATABASE_WRITER_H_
