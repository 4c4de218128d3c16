// Feeds the input, read as UTF-16LE, to the SQL parser and, when it parses,
// prepares and runs it against the database named by HERBAL_FUZZ_SQL_DB (if
// set), every parameter bound to "1".
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/core/engine.h"
#include "driver/core/sql_parser.h"

using herbal::driver::Database;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Database* db = [] {
    const char* path = std::getenv("HERBAL_FUZZ_SQL_DB");
    if (path == nullptr) return static_cast<Database*>(nullptr);
    herbal::driver::OpenOptions options;
    options.path = path;
    std::unique_ptr<Database> opened;
    if (!Database::Open(options, &opened).ok()) return static_cast<Database*>(nullptr);
    return opened.release();
  }();
  std::u16string sql;
  for (size_t i = 0; i + 1 < size; i += 2) {
    sql.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  herbal::driver::SelectStatement statement;
  if (!herbal::driver::ParseSelect(sql, &statement).ok() || db == nullptr) return 0;
  std::unique_ptr<herbal::driver::PreparedStatement> prepared;
  if (!db->Prepare(sql, &prepared).ok()) return 0;
  std::vector<herbal::driver::Parameter> params(prepared->parameter_count(),
                                                herbal::driver::Parameter(u"1"));
  std::unique_ptr<herbal::driver::ResultSet> result;
  (void)prepared->Execute(params, &result);
  return 0;
}
