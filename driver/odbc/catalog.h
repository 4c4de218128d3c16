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
#include "driver/sql/engine/engine.h"

namespace herbal::odbc {

// A catalog argument: nullopt when the application passed a null pointer.
using CatalogArgument = std::optional<std::u16string>;

// TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE, REMARKS. `table` is a
// search pattern (% _ and \ escape, letter case ignored) unless
// `metadata_id`; `types` a comma list such as "'TABLE','SYSTEM TABLE'".
// Tables are TABLE or SYSTEM TABLE (a readable linked table is a TABLE);
// saved select, union and crosstab queries without parameters are VIEW; a
// linked table that cannot be read is LINK, its REMARKS the file or ODBC
// source it comes from (without PWD and UID). The special enumeration calls
// (catalog "%", schema "%", type "%" or "'%'" with the other names empty, or
// null as DBD::ODBC sends them, but not all null) list no catalogs, no
// schemas and the four table types.
herbal::Status TablesResult(driver::Database& db, const CatalogArgument& catalog,
                            const CatalogArgument& schema, const CatalogArgument& table,
                            const CatalogArgument& types, bool metadata_id,
                            std::unique_ptr<driver::ResultSet>* out);

// The 18 columns of SQLColumns for every column of the matching tables,
// sized for the API asked (`api`, as DescribeType); with `engine`, of the
// matching views too, as a statement reading the view describes them.
herbal::Status ColumnsResult(driver::Database& db, const CatalogArgument& table,
                             const CatalogArgument& column, bool metadata_id,
                             SQLINTEGER odbc_version, Charset api,
                             std::unique_ptr<driver::ResultSet>* out,
                             driver::sql::Engine* engine = nullptr);

// The catalog calls on keys and indexes, from the table definitions' index
// descriptors (driver/core's ListIndexes) and from MSysRelationships. A
// table name is not a pattern here (compared without regard to case); a
// table that is not there gives no rows.
//
// SQLPrimaryKeys: the primary key's columns in key order (KEY_SEQ from 1).
herbal::Status PrimaryKeysResult(driver::Database& db, const CatalogArgument& table,
                                 std::unique_ptr<driver::ResultSet>* out);
// SQLStatistics: the table's own row (SQL_TABLE_STAT; CARDINALITY and PAGES
// NULL, they are not kept), then each index's columns (SQL_INDEX_OTHER),
// unique ones first, then by name and position; `unique` SQL_INDEX_UNIQUE
// lists only unique indexes. The indexes Access keeps for relationships are
// left out, as Access itself does not list them.
herbal::Status StatisticsResult(driver::Database& db, const CatalogArgument& table,
                                SQLUSMALLINT unique, std::unique_ptr<driver::ResultSet>* out);
// SQLForeignKeys: the relationships of MSysRelationships that enforce
// referential integrity (the others are joins, not keys), column by column:
// those to `primary_table`, from `foreign_table`, or between the two when
// both are given. UPDATE_RULE and DELETE_RULE from the relationship's
// cascade flags; PK_NAME the referenced table's primary key index.
herbal::Status ForeignKeysResult(driver::Database& db, const CatalogArgument& primary_table,
                                 const CatalogArgument& foreign_table,
                                 std::unique_ptr<driver::ResultSet>* out);
// SQLSpecialColumns: for SQL_BEST_ROWID the primary key's columns (a row's
// identity for the life of the session: the file is read-only); none for
// SQL_ROWVER, nothing changes a row.
herbal::Status SpecialColumnsResult(driver::Database& db, SQLUSMALLINT identifier_type,
                                    const CatalogArgument& table, SQLINTEGER odbc_version,
                                    Charset api, std::unique_ptr<driver::ResultSet>* out);
// SQLProcedures and SQLProcedureColumns: the saved queries a statement can
// call: parameter queries ({call NAME(?)}) and action queries (listed
// with no result set; calling one is refused, the database being read-only).
std::unique_ptr<driver::ResultSet> ProceduresResult(driver::Database& db,
                                                    const CatalogArgument& procedure,
                                                    bool metadata_id);
std::unique_ptr<driver::ResultSet> ProcedureColumnsResult(driver::Database& db,
                                                          const CatalogArgument& procedure,
                                                          const CatalogArgument& column,
                                                          bool metadata_id);

// The 19 columns of SQLGetTypeInfo, for one SQL type or SQL_ALL_TYPES.
std::unique_ptr<driver::ResultSet> TypeInfoResult(SQLSMALLINT data_type, SQLINTEGER odbc_version);

// Whether `name` matches the search pattern.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name);

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_CATALOG_H_
