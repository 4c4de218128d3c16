// The result sets of SQLTables, SQLColumns and SQLGetTypeInfo, with the
// columns the ODBC reference lists for each, built from the core's lists.
#ifndef HERBAL_DRIVER_ODBC_CATALOG_H_
#define HERBAL_DRIVER_ODBC_CATALOG_H_

#include <memory>
#include <optional>
#include <string>

#include "common/status.h"
#include "driver/core/database.h"
#include "driver/odbc/odbc_headers.h"
#include "driver/odbc/text.h"

namespace herbal::odbc {

// A catalog argument: nullopt when the application passed a null pointer.
using CatalogArgument = std::optional<std::u16string>;

// TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE, REMARKS. `table` is a
// search pattern (% _ and \ escape, letter case ignored) unless
// `metadata_id`; `types` a comma list such as "'TABLE','SYSTEM TABLE'".
// The special enumeration calls (catalog "%", schema "%", type "%") list
// no catalogs, no schemas and the two table types.
herbal::Status TablesResult(driver::Database& db, const CatalogArgument& catalog,
                            const CatalogArgument& schema, const CatalogArgument& table,
                            const CatalogArgument& types, bool metadata_id,
                            std::unique_ptr<driver::ResultSet>* out);

// The 18 columns of SQLColumns for every column of the matching tables,
// sized for the API asked (`api`, as DescribeType).
herbal::Status ColumnsResult(driver::Database& db, const CatalogArgument& table,
                             const CatalogArgument& column, bool metadata_id,
                             SQLINTEGER odbc_version, Charset api,
                             std::unique_ptr<driver::ResultSet>* out);

// The 19 columns of SQLGetTypeInfo, for one SQL type or SQL_ALL_TYPES.
std::unique_ptr<driver::ResultSet> TypeInfoResult(SQLSMALLINT data_type, SQLINTEGER odbc_version);

// Whether `name` matches the search pattern.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name);

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_CATALOG_H_
