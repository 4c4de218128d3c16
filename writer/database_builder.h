// Builds a database from CSV text: the path from a schema description (or
// from tables given in code) to a committed .mdb file. Either the whole file
// is written and committed, or nothing appears at the target path.
#ifndef HERBAL_WRITER_DATABASE_BUILDER_H_
#define HERBAL_WRITER_DATABASE_BUILDER_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "writer/database_writer.h"
#include "writer/output_file.h"
#include "writer/schema_file.h"

namespace herbal::writer {

// Appends the rows of `csv` to table `table_index` of `writer`. The first
// record must name the table's columns, in order, exactly as `definition` does. A
// UTF-8 byte-order mark at the start is skipped. Errors are InvalidArgument
// "<label>:<line>: column <n> (<name>): <what>" (or "<label>:<line>: <what>"
// for a whole record); IOError from the writer passes through.
herbal::Status LoadCsvRows(std::string_view csv, const std::string& label,
                           const TableDefinition& definition, size_t table_index,
                           DatabaseWriter* writer);

// A table whose CSV text is already in memory.
struct CsvTable {
  TableDefinition definition;
  std::string label;  // names the CSV in messages
  std::string csv;
};

// Writes the tables to `path` through a file from `opener` and commits it.
// On any error nothing is committed and the error is returned.
herbal::Status BuildDatabase(const std::vector<CsvTable>& tables, const DatabaseOptions& options,
                             const std::string& path, const OutputFileOpener& opener);

// Reads each table's CSV file of `schema`, then as above. A CSV file that
// cannot be read gives IOError "cannot read <path>: <reason>".
herbal::Status BuildDatabase(const DatabaseSchema& schema, const std::string& path,
                             const OutputFileOpener& opener);

// Reads a whole file. Returns IOError "cannot read <path>: <reason>".
herbal::Status ReadFileToString(const std::string& path, std::string* contents);

// Reads a database password kept in a file (so that it stays off command
// lines): the file's first line, without its line end. Errors as
// ReadFileToString.
herbal::Status ReadPasswordFile(const std::string& path, std::string* password);

}  // namespace herbal::writer

#endif  // HERBAL_WRITER_DATABASE_BUILDER_H_
