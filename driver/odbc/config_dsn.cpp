#include "driver/odbc/config_dsn.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "common/ascii.h"
#include "common/unicode.h"
#include "driver/odbc/text.h"

namespace herbal::odbc {
namespace {

bool Post(DWORD code, const std::string& message) {
  SQLPostInstallerError(code, message.c_str());
  return false;
}

bool WritesUserFile() {
  UWORD mode = ODBC_BOTH_DSN;
  SQLGetConfigMode(&mode);
  return mode != ODBC_SYSTEM_DSN;
}

// Creates the file with mode 0600 when missing and tightens it otherwise, so
// the password never lands in a file others can read.
bool ProtectUserFile() {
  if (!WritesUserFile()) return true;
  const std::string path = UserOdbcIniPath();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  return ok;
}

bool DataSourceExists(const std::string& dsn) {
  std::vector<char> names(1 << 16);
  int n = SQLGetPrivateProfileString(nullptr, nullptr, "", names.data(),
                                     static_cast<int>(names.size()), "odbc.ini");
  for (int i = 0; i < n && names[i] != '\0';) {
    std::string name(&names[i]);
    if (EqualsIgnoringAsciiCase(name, dsn)) return true;
    i += static_cast<int>(name.size()) + 1;
  }
  return false;
}

bool WriteKeys(const std::string& dsn, const KeywordList& attributes) {
  for (const KeywordValue& pair : attributes.pairs()) {
    if (EqualsIgnoringAsciiCase(pair.keyword, "DSN") ||
        EqualsIgnoringAsciiCase(pair.keyword, "Driver"))
      continue;
    if (!SQLWritePrivateProfileString(dsn.c_str(), pair.keyword.c_str(), pair.value.c_str(),
                                      "odbc.ini")) {
      return Post(ODBC_ERROR_REQUEST_FAILED,
                  "cannot write key " + pair.keyword + " of data source " + dsn);
    }
  }
  return true;
}

}  // namespace

std::string UserOdbcIniPath() {
  if (const char* env = std::getenv("ODBCINI"); env != nullptr && *env != '\0') return env;
  std::string home = "/home";
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir) {
    home = found->pw_dir;
  }
  return home + "/.odbc.ini";
}

bool ConfigureDataSource(WORD request, const std::string& driver, const KeywordList& attributes) {
  const std::string* dsn_value = attributes.Find("DSN");
  if (dsn_value == nullptr || dsn_value->empty()) {
    return Post(ODBC_ERROR_INVALID_KEYWORD_VALUE, "the attributes name no data source (DSN=)");
  }
  const std::string dsn = *dsn_value;
  switch (request) {
    case ODBC_ADD_DSN:
      if (!SQLValidDSN(dsn.c_str())) {
        return Post(ODBC_ERROR_INVALID_NAME, "invalid data source name: " + dsn);
      }
      if (driver.empty()) return Post(ODBC_ERROR_INVALID_NAME, "no driver name given");
      if (!ProtectUserFile()) {
        return Post(ODBC_ERROR_REQUEST_FAILED,
                    "cannot restrict " + UserOdbcIniPath() + " to its owner");
      }
      // SQLWriteDSNToIni removes a data source of that name first.
      if (!SQLWriteDSNToIni(dsn.c_str(), driver.c_str())) {
        return Post(ODBC_ERROR_REQUEST_FAILED, "cannot write data source " + dsn);
      }
      return WriteKeys(dsn, attributes);
    case ODBC_CONFIG_DSN:
      if (!DataSourceExists(dsn))
        return Post(ODBC_ERROR_INVALID_DSN, "no data source named " + dsn);
      if (!ProtectUserFile()) {
        return Post(ODBC_ERROR_REQUEST_FAILED,
                    "cannot restrict " + UserOdbcIniPath() + " to its owner");
      }
      return WriteKeys(dsn, attributes);
    case ODBC_REMOVE_DSN:
      if (!DataSourceExists(dsn))
        return Post(ODBC_ERROR_INVALID_DSN, "no data source named " + dsn);
      // Deleting the section through SQLWritePrivateProfileString also drops
      // the installer's cache of it (SQLRemoveDSNFromIni does not), so a
      // connection made right after cannot see the removed source.
      if (!SQLWritePrivateProfileString(dsn.c_str(), nullptr, nullptr, "odbc.ini")) {
        return Post(ODBC_ERROR_REQUEST_FAILED, "cannot remove data source " + dsn);
      }
      return true;
    default:
      return Post(ODBC_ERROR_INVALID_REQUEST_TYPE, "unknown request " + std::to_string(request));
  }
}

}  // namespace herbal::odbc
