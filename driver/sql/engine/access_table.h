// The tables of an Access file as SQLite virtual tables (module
// "access_table"). Each table is declared with its own name and columns:
// Yes/No, Byte, Integer and Long as INTEGER (Yes -1, No 0, as Access), Single,
// Double, Currency and Decimal as REAL, Text and Memo as TEXT COLLATE ACCESS,
// Date/Time and GUID as TEXT ('YYYY-MM-DD hh:mm:ss', '{...}'), Binary and OLE
// as BLOB. Values cross typed, never as number text: integers as INTEGER,
// Single (as the double of its shortest decimal form), Double, Currency and
// Decimal (the nearest double) as REAL. A Currency value is its double
// rounded to four places when it has fewer than 2^50 digits; a larger one,
// and every Decimal value, is remembered with its exact value
// (TableSource::exact), so a result that shows the value unchanged shows it
// exactly.
//
// Rows come from the driver core's reader, one state of the file at a time.
// The planner's =, IN, IS, IS NULL, <, <=, > and >= constraints (BETWEEN is
// two of them) on any column but Memo, OLE and Binary are answered from the
// core's index on that column (column_index.h), with estimates from the real
// row counts, so that SQLite orders joins and chooses lookups. ORDER BY on
// the table's own columns is done by the table (collation keys for text,
// numbers numerically, NULL first). SQLite still checks every constraint
// itself, so a plan only narrows. Memo and OLE values are decoded only for
// the rows whose values SQLite asks for (all that the statement uses at once,
// for such a row); other columns a query uses are decoded once for every row
// when more than a few hundred rows are read, else row by row.
#ifndef HERBAL_DRIVER_SQL_ACCESS_TABLE_H_
#define HERBAL_DRIVER_SQL_ACCESS_TABLE_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "common/status.h"
#include "driver/core/database.h"

struct sqlite3;

namespace herbal::driver::sql {

// What the virtual tables of one connection read. The engine owns it and
// keeps `file` current; `schemas` are the tables as declared, by index.
struct TableSource {
  Database* file = nullptr;
  std::vector<TableSchema> schemas;
  // The first error a table method met since the engine last cleared it:
  // SQLite only passes on its text, this keeps its kind.
  herbal::Status error;
  // Currency and Decimal values of the current state that their double does
  // not give back by rounding to their scale (kExactBelow): the double, with
  // the exact value (a kNull cell when two values have the same double).
  std::unordered_map<double, Cell> exact;
  // Rows the tables have offered SQLite since the connection opened (a
  // lookup offers the rows it narrowed to, a scan all): for tests and
  // benchmarks that check a plan's reach.
  uint64_t rows_offered = 0;
};

inline constexpr char kModuleName[] = "access_table";

// A Currency or Decimal value whose digits (without the point) are below
// this is exactly its double rounded to its scale: 2^50, so that the
// double's error times 10^scale stays under a quarter of the last digit.
inline constexpr double kExactBelow = 1125899906842624.0;

// Registers the module on `db`; `source` must outlive the connection.
herbal::Status RegisterAccessTables(sqlite3* db, TableSource* source);

// "name" with every " doubled: an SQL identifier for any name.
std::string QuoteIdentifier(std::u16string_view name);

// The statement that declares table `index` of source.schemas.
std::string CreateTableStatement(const TableSource& source, size_t index);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_ACCESS_TABLE_H_
