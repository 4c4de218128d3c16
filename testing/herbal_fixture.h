// Herbal databases for end-to-end tests: the category and herb tables as the
// program reads them, written by our Jet 4 writer, and the registration of
// our ODBC driver in a test's private ODBC configuration.
#ifndef HERBAL_TESTING_HERBAL_FIXTURE_H_
#define HERBAL_TESTING_HERBAL_FIXTURE_H_

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/fixture_database.h"
#include "testing/odbc_sandbox.h"

namespace herbal::testing {

using Value = std::optional<std::string>;  // UTF-8 text; nullopt is NULL

// One row of EH_QORVA_CONTENT: TYPE, 药物名称, then the twelve columns from
// 类别 to 附注 in table order (NULL unless given).
struct HerbRow {
  Value type;
  Value name;
  std::array<Value, 12> details{};
};

// The program's driver name, as the installer knows it.
inline constexpr char kAccessDriverName[] = "Microsoft Access Driver (*.mdb)";

// EH_QORVA_TYPE with one TYPE per row, in the order given.
FixtureTable CategoryTable(const std::vector<Value>& types);
// EH_QORVA_CONTENT with its fourteen columns; `content_columns` replaces the
// column list (to leave a column out, say) when not empty.
FixtureTable ContentTable(const std::vector<HerbRow>& rows,
                          const std::vector<std::string>& content_columns = {});
// The fourteen column names of EH_QORVA_CONTENT in table order (UTF-8).
const std::vector<std::string>& ContentColumnNames();

// Writes the database; fails the calling test on a writer error.
void WriteHerbalDatabase(const std::filesystem::path& path, const std::vector<FixtureTable>& tables,
                         const std::string& password = "");

// The path of our driver in the build tree ($HERBAL_BINARY_DIR/lib).
std::filesystem::path OurDriverLibrary();
// Registers our driver under kAccessDriverName (as driver and setup library).
void RegisterOurDriver(OdbcSandbox& sandbox);

}  // namespace herbal::testing

#endif  // HERBAL_TESTING_HERBAL_FIXTURE_H_
