// Reads CSV text as RFC 4180 describes it: fields separated by commas,
// records ended by CRLF or LF, a field in double quotes may hold commas,
// quotes (doubled) and line breaks, which are kept byte for byte. An empty
// field without quotes is NULL; "" is an empty text. A blank line is a record
// with one NULL field. The last record may lack its line end.
//
// Bytes are passed through unchanged: checking UTF-8 is the caller's business.
#ifndef HERBAL_WRITER_CSV_READER_H_
#define HERBAL_WRITER_CSV_READER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace herbal::writer {

using CsvRecord = std::vector<std::optional<std::string>>;

class CsvReader {
 public:
  // REQUIRES: `text` outlives the reader.
  explicit CsvReader(std::string_view text) : text_(text) {}

  // Reads the next record into *record. Returns OK with *done = true at the
  // end of the text (and *record empty), OK with *done = false after a record,
  // or InvalidArgument for malformed CSV; error_line() and error_field() then
  // say where. After an error the reader stays at the error.
  herbal::Status Next(CsvRecord* record, bool* done);

  // 1-based line on which the last record began, and on which each of its
  // fields began (fields in quotes can span lines).
  size_t record_line() const { return record_line_; }
  size_t field_line(size_t field) const { return field_lines_.at(field); }

  // Where the last error was found: 1-based line and field number.
  size_t error_line() const { return error_line_; }
  size_t error_field() const { return error_field_; }

 private:
  herbal::Status Fail(std::string message, size_t field);

  std::string_view text_;
  size_t pos_ = 0;
  size_t line_ = 1;
  size_t record_line_ = 0;
  std::vector<size_t> field_lines_;
  size_t error_line_ = 0;
  size_t error_field_ = 0;
};

}  // namespace herbal::writer

#endif  // HERBAL_WRITER_CSV_READER_H_
