// Reads a table back through libmdb (Debian's mdbtools library), the way the
// driver does, for round-trip tests of the writer. Besides libmdb's text it
// reports whether each value is NULL and the raw stored bytes of Text values,
// which libmdb's own conversion cannot show losslessly.
#ifndef HERBAL_TESTING_LIBMDB_READER_H_
#define HERBAL_TESTING_LIBMDB_READER_H_

#include <string>
#include <vector>

#include "common/status.h"

namespace herbal::testing {

struct ReadValue {
  bool is_null = true;
  std::string text;  // libmdb's UTF-8 rendering
  std::string raw;   // Text columns: the bytes stored in the row
};

struct ReadTable {
  std::vector<std::string> column_names;
  std::vector<int> column_types;  // libmdb column types (MDB_TEXT = 10, MDB_MEMO = 12, ...)
  unsigned row_count_in_definition = 0;
  std::vector<std::vector<ReadValue>> rows;
};

// Opens `path` with libmdb and reads every row of `table`. `bind_size` bounds
// a value's text (libmdb cuts longer ones silently). Returns NotFound for a
// missing table, IOError when libmdb cannot open the file.
herbal::Status ReadTableWithLibmdb(const std::string& path, const std::string& table,
                                   ReadTable* out, size_t bind_size = 4 << 20);

}  // namespace herbal::testing

#endif  // HERBAL_TESTING_LIBMDB_READER_H_
