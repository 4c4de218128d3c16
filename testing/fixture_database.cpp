#include "testing/fixture_database.h"

#include "writer/atomic_file.h"
#include "writer/database_builder.h"

namespace herbal::testing {

herbal::Status WriteFixtureDatabase(const std::string& path,
                                    const std::vector<FixtureTable>& tables,
                                    const FixtureOptions& options) {
  std::vector<writer::CsvTable> csv_tables;
  for (const FixtureTable& t : tables) {
    writer::CsvTable table;
    table.definition.name = t.name;
    Status s = writer::ParseColumnList(t.columns, &table.definition);
    if (!s.ok()) return Status::InvalidArgument("table \"" + t.name + "\": " + s.message());
    table.label = t.name + ".csv";
    table.csv = t.csv;
    csv_tables.push_back(std::move(table));
  }
  writer::DatabaseOptions db;
  db.password = options.password;
  db.sort_order = options.sort_order;
  return writer::BuildDatabase(csv_tables, db, path, writer::AtomicFile::Open);
}

}  // namespace herbal::testing
