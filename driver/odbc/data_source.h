// What a connection needs to open an Access file, gathered from the data
// source's keys in odbc.ini (read through the installer library) with the
// connection string's keys taking precedence; an empty PWD in the
// connection string counts as none given (the data source's stays).
//
// Keys used: DBQ (the file), DefaultDir (the folder a relative DBQ is taken
// from), PWD (the database password), CodePage (our own key: overrides the
// code page of Jet 3 text) and the connection's limits (our own keys, whole
// numbers; each absent or empty key keeps its default):
//   MaxValueSize        MB, the longest text or bytes value (256)
//   MaxStatementLength  KB, the longest SQL text accepted (1024)
//   MaxCallMemory       MB, SQLite's working memory for one call (1024; 0 = no limit)
//   MaxResultSize       MB, the values one result may hold (1024)
// FIL, MaxBufferSize, PageTimeout, Description, UID and others are accepted
// and ignored.
#ifndef HERBAL_DRIVER_ODBC_DATA_SOURCE_H_
#define HERBAL_DRIVER_ODBC_DATA_SOURCE_H_

#include <string>

#include "common/status.h"
#include "driver/core/database.h"
#include "driver/odbc/keyword_list.h"
#include "driver/sql/engine/engine.h"

namespace herbal::odbc {

struct DataSource {
  std::string name;  // DSN, empty when the string named only DBQ
  driver::OpenOptions options;
  driver::sql::EngineLimits limits;
  size_t max_result_bytes = size_t{1} << 30;
};

// Resolves the connection string's keys (and those of the DSN it names) into
// open options. Errors: NotFound when neither names a database file,
// InvalidArgument for a CodePage or a limit that is not a number in its range, NotSupported when
// ICU cannot decode a GB18030 password. The password is never part of an error message.
herbal::Status ResolveDataSource(const KeywordList& connection_keys, DataSource* out);

// The file path to open for a DBQ value: the value itself when that file
// exists; else, for values written on Windows, the value with '\' read as
// '/'; else the value decoded from the program's 8-bit code page (GB18030)
// into UTF-8, with the same two tries. When nothing exists the value as
// given, so the error names what the caller wrote.
std::string ResolveDatabasePath(const std::string& dbq, const std::string& default_dir);

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_DATA_SOURCE_H_
