#include "writer/database_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "writer/csv_reader.h"

namespace herbal::writer {

herbal::Status LoadCsvRows(std::string_view csv, const std::string& label,
                           const TableDefinition& definition, size_t table_index,
                           DatabaseWriter* writer) {
  if (csv.substr(0, 3) == "\xEF\xBB\xBF") csv.remove_prefix(3);
  CsvReader reader(csv);
  CsvRecord record;
  bool done = false;
  auto at = [&](size_t line) { return label + ":" + std::to_string(line) + ": "; };
  const size_t columns = definition.columns.size();

  Status s = reader.Next(&record, &done);
  if (!s.ok()) {
    return Status::InvalidArgument(at(reader.error_line()) + "column " +
                                   std::to_string(reader.error_field()) + ": " + s.message());
  }
  if (done) return Status::InvalidArgument(at(1) + "no header row");
  for (size_t i = 0; i < std::max(columns, record.size()); ++i) {
    const std::string* found = i < record.size() && record[i] ? &*record[i] : nullptr;
    if (i >= columns) {
      return Status::InvalidArgument(at(reader.field_line(i)) + "column " + std::to_string(i + 1) +
                                     ": header names more columns than the " +
                                     std::to_string(columns) + " of table " + definition.name);
    }
    const std::string& expected = definition.columns[i].name;
    if (i >= record.size()) {
      return Status::InvalidArgument(at(reader.record_line()) + "header has " +
                                     std::to_string(record.size()) + " columns, table " +
                                     definition.name + " has " + std::to_string(columns));
    }
    if (!found || *found != expected) {
      return Status::InvalidArgument(at(reader.field_line(i)) + "column " + std::to_string(i + 1) +
                                     ": header says \"" + (found ? *found : std::string()) +
                                     "\", expected \"" + expected + "\"");
    }
  }

  RowValues values(columns);
  while (true) {
    s = reader.Next(&record, &done);
    if (!s.ok()) {
      return Status::InvalidArgument(at(reader.error_line()) + "column " +
                                     std::to_string(reader.error_field()) + ": " + s.message());
    }
    if (done) return Status::OK();
    if (record.size() > columns) {
      return Status::InvalidArgument(at(reader.field_line(columns)) + "column " +
                                     std::to_string(columns + 1) + ": more fields than the " +
                                     std::to_string(columns) + " columns of the header");
    }
    if (record.size() < columns) {
      return Status::InvalidArgument(at(reader.record_line()) + "row has " +
                                     std::to_string(record.size()) + " fields, the header has " +
                                     std::to_string(columns));
    }
    for (size_t i = 0; i < columns; ++i) {
      values[i] = record[i] ? std::optional<std::string_view>(*record[i]) : std::nullopt;
    }
    s = writer->AddRow(table_index, values);
    if (s.code() == Status::Code::kInvalidArgument) {
      // "column N (...): ..." messages point at that field's line.
      size_t line = reader.record_line();
      if (s.message().rfind("column ", 0) == 0) {
        size_t n = std::strtoul(s.message().c_str() + 7, nullptr, 10);
        if (n >= 1 && n <= columns) line = reader.field_line(n - 1);
      }
      return Status::InvalidArgument(at(line) + s.message());
    }
    if (!s.ok()) return s;
  }
}

herbal::Status BuildDatabase(const std::vector<CsvTable>& tables, const DatabaseOptions& options,
                             const std::string& path, const OutputFileOpener& opener) {
  std::vector<TableDefinition> definitions;
  for (const CsvTable& t : tables) definitions.push_back(t.definition);
  std::unique_ptr<OutputFile> file;
  // Check the input before touching the file system.
  std::unique_ptr<DatabaseWriter> writer;
  {
    OutputFile* none = nullptr;
    HERBAL_RETURN_IF_ERROR(DatabaseWriter::Create(definitions, options, none, &writer));
  }
  HERBAL_RETURN_IF_ERROR(opener(path, &file));
  HERBAL_RETURN_IF_ERROR(DatabaseWriter::Create(definitions, options, file.get(), &writer));
  for (size_t i = 0; i < tables.size(); ++i) {
    HERBAL_RETURN_IF_ERROR(
        LoadCsvRows(tables[i].csv, tables[i].label, tables[i].definition, i, writer.get()));
  }
  HERBAL_RETURN_IF_ERROR(writer->Finish());
  return file->Commit();
}

herbal::Status ReadFileToString(const std::string& path, std::string* contents) {
  auto fail = [&](int error) {
    return Status::IOError("cannot read " + path + ": " + std::strerror(error));
  };
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    close(fd);
    return fail(error);
  }
  std::string data;
  char buffer[1 << 16];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      close(fd);
      return fail(error);
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  *contents = std::move(data);
  return Status::OK();
}

herbal::Status ReadPasswordFile(const std::string& path, std::string* password) {
  std::string contents;
  HERBAL_RETURN_IF_ERROR(ReadFileToString(path, &contents));
  contents = contents.substr(0, contents.find('\n'));
  if (!contents.empty() && contents.back() == '\r') contents.pop_back();
  *password = std::move(contents);
  return Status::OK();
}

herbal::Status BuildDatabase(const DatabaseSchema& schema, const std::string& path,
                             const OutputFileOpener& opener) {
  std::vector<CsvTable> tables;
  for (const TableSource& source : schema.tables) {
    CsvTable table;
    table.definition = source.definition;
    table.label = source.csv_path;
    HERBAL_RETURN_IF_ERROR(ReadFileToString(source.csv_path, &table.csv));
    tables.push_back(std::move(table));
  }
  return BuildDatabase(tables, schema.options, path, opener);
}

}  // namespace herbal::writer
