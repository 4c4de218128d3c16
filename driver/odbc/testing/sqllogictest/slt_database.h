// The data side of a sqllogictest script: its statements (CREATE TABLE,
// INSERT ...) run in an in-memory SQLite database, whose tables then become
// the tables our writer writes into an Access file.
//
// Column types follow the declared type as SQLite's affinity rules read it:
// INT -> Long (Double when a value needs more than 32 bits); CHAR, CLOB,
// TEXT -> Text(255), or Memo when a value is longer; REAL, FLOA, DOUB ->
// Double; anything else by its values. A value the Access column cannot hold
// (text in a number column, a blob, a whole number beyond 2^53 in a Double)
// is refused with NotSupported naming the table, the column and the value.
#ifndef HERBAL_DRIVER_ODBC_TESTING_SQLLOGICTEST_SLT_DATABASE_H_
#define HERBAL_DRIVER_ODBC_TESTING_SQLLOGICTEST_SLT_DATABASE_H_

#include <sqlite3.h>

#include <string>
#include <vector>

#include "common/status.h"
#include "testing/fixture_database.h"

namespace herbal::sqllogictest {

class ScriptDatabase {
 public:
  ScriptDatabase();
  ~ScriptDatabase();
  ScriptDatabase(const ScriptDatabase&) = delete;
  ScriptDatabase& operator=(const ScriptDatabase&) = delete;

  // Runs one statement. Returns InvalidArgument with SQLite's message when it fails.
  herbal::Status Execute(const std::string& sql);

  // Writes the database as it stands into a new SQLite file at `path` (which
  // must not exist): the reference run reads it through SQLite's own driver.
  herbal::Status SaveTo(const std::string& path);

  // Every table, in the order they were created, as the writer takes them.
  herbal::Status ExportTables(std::vector<herbal::testing::FixtureTable>* tables);

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace herbal::sqllogictest

#endif  // HERBAL_DRIVER_ODBC_TESTING_SQLLOGICTEST_SLT_DATABASE_H_
