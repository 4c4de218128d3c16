#include "driver/sql/access_dialect.h"

namespace herbal::driver::sql {

herbal::Status TranslateAccessSql(std::string_view access_sql_utf8, std::string* sqlite_sql_utf8) {
  *sqlite_sql_utf8 = std::string(access_sql_utf8);
  return Status::OK();
}

}  // namespace herbal::driver::sql
