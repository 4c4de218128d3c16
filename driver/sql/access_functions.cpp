#include "driver/sql/access_functions.h"

namespace herbal::driver::sql {

herbal::Status RegisterAccessFunctions(sqlite3* db) {
  (void)db;
  return Status::OK();
}

}  // namespace herbal::driver::sql
