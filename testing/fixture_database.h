// Test fixtures: small Jet 4 databases written by our writer from tables
// given in code, for the tests of the driver and the program.
#ifndef HERBAL_TESTING_FIXTURE_DATABASE_H_
#define HERBAL_TESTING_FIXTURE_DATABASE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"

namespace herbal::testing {

struct FixtureTable {
  std::string name;     // UTF-8 table name, e.g. "EH_QORVA_TYPE"
  std::string columns;  // "TYPE Text(50); 药物名称 Text(50); 附注 Memo; N Long"
  std::string csv;      // UTF-8, RFC 4180, header row = column names; an empty
                        // UNQUOTED field is NULL, "" is empty text
};

struct FixtureOptions {
  std::string password;
  uint16_t sort_order = 2052;
};

// Writes a Jet 4 file at `path` (atomically: a temporary file renamed into
// place). Returns the writer's Status: InvalidArgument naming the table (and
// the CSV line and column) for bad input, IOError when the file cannot be
// written; on error `path` is left as it was.
herbal::Status WriteFixtureDatabase(const std::string& path,
                                    const std::vector<FixtureTable>& tables,
                                    const FixtureOptions& options = {});

}  // namespace herbal::testing

#endif  // HERBAL_TESTING_FIXTURE_DATABASE_H_
