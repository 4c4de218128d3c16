// A private ODBC configuration for tests: a temporary directory holding
// odbcinst.ini and odbc.ini, with ODBCSYSINI and ODBCINI pointing at it, so
// that the driver manager sees only the drivers and data sources a test
// registers. unixODBC finds the user's home through the password database,
// not HOME, so ODBCINI is what keeps a test away from the real ~/.odbc.ini.
//
// unixODBC reads ODBCSYSINI once per process and caches what it read from
// the files for 20 seconds, whatever their path. So every sandbox of a
// process uses the same directory, created on first use and removed at exit;
// a new sandbox empties it. Data sources that a test writes into the files
// directly should have names of their own; writes through the installer
// refresh the cache. One sandbox at a time.
#ifndef HERBAL_TESTING_ODBC_SANDBOX_H_
#define HERBAL_TESTING_ODBC_SANDBOX_H_

#include <filesystem>
#include <string>

namespace herbal::testing {

class OdbcSandbox {
 public:
  // Empties the directory, writes empty ini files and points ODBCSYSINI and
  // ODBCINI at them.
  OdbcSandbox();
  OdbcSandbox(const OdbcSandbox&) = delete;
  OdbcSandbox& operator=(const OdbcSandbox&) = delete;

  const std::filesystem::path& directory() const { return directory_; }
  std::filesystem::path user_ini() const { return directory_ / "user-odbc.ini"; }

  // Adds a driver section to odbcinst.ini. `setup` may be empty.
  void AddDriver(const std::string& name, const std::string& library,
                 const std::string& setup = "");
  // Adds a data source section to the user odbc.ini; `attributes` are
  // "Key=Value" lines.
  void AddDataSource(const std::string& name, const std::string& driver,
                     const std::string& attributes);
  // The text of the user odbc.ini (empty when absent).
  std::string UserIniText() const;

 private:
  std::filesystem::path directory_;
};

}  // namespace herbal::testing

#endif  // HERBAL_TESTING_ODBC_SANDBOX_H_
