#include "driver/odbc/config_dsn.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/ascii.h"
#include "common/unicode.h"
#include "driver/odbc/ini_file.h"
#include "driver/odbc/text.h"

// unixODBC's own answer to where the system files lie ($ODBCSYSINI, else the
// directory it was built with), exported by libodbcinst but declared only in
// a header meant for unixODBC's own sources.
extern "C" char* odbcinst_system_file_path(char* buffer);

namespace herbal::odbc {
namespace {

// How long a registration waits for another one to finish.
constexpr int kLockWaitMs = 10000;

bool Post(DWORD code, const std::string& message) {
  SQLPostInstallerError(code, message.c_str());
  return false;
}

bool WritesUserFile() {
  UWORD mode = ODBC_BOTH_DSN;
  SQLGetConfigMode(&mode);
  return mode != ODBC_SYSTEM_DSN;
}

std::string SystemOdbcIniPath() {
  std::vector<char> directory(FILENAME_MAX + 1, '\0');
  odbcinst_system_file_path(directory.data());
  return std::string(directory.data()) + "/odbc.ini";
}

// The keys to store, Driver first: the last value of a keyword given twice
// wins, as it would when each pair was written in turn.
herbal::Status KeysToStore(const std::string* driver, const KeywordList& attributes,
                           std::vector<KeywordValue>* keys) {
  KeywordList merged;
  if (driver != nullptr) merged.Set("Driver", *driver);
  for (const KeywordValue& pair : attributes.pairs()) {
    if (EqualsIgnoringAsciiCase(pair.keyword, "DSN") ||
        EqualsIgnoringAsciiCase(pair.keyword, "Driver"))
      continue;
    merged.Set(pair.keyword, pair.value);
  }
  for (const KeywordValue& pair : merged.pairs()) HERBAL_RETURN_IF_ERROR(CheckIniPair(pair));
  *keys = merged.pairs();
  return herbal::Status::OK();
}

// unixODBC keeps what SQLGetPrivateProfileString read for 20 seconds and
// forgets it only when one of its own writers ran; a write of nothing to
// /dev/null is one that touches no file, so a connection made right after a
// registration reads the new keys.
void ForgetInstallerCache() { SQLWritePrivateProfileString("ODBC", nullptr, nullptr, "/dev/null"); }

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
  if (request != ODBC_ADD_DSN && request != ODBC_CONFIG_DSN && request != ODBC_REMOVE_DSN) {
    return Post(ODBC_ERROR_INVALID_REQUEST_TYPE, "unknown request " + std::to_string(request));
  }
  if (request == ODBC_ADD_DSN) {
    if (!SQLValidDSN(dsn.c_str()) || dsn.find_first_of("\r\n") != std::string::npos) {
      return Post(ODBC_ERROR_INVALID_NAME, "invalid data source name: " + dsn);
    }
    if (driver.empty()) return Post(ODBC_ERROR_INVALID_NAME, "no driver name given");
  }
  std::vector<KeywordValue> keys;
  if (request != ODBC_REMOVE_DSN) {
    herbal::Status checked =
        KeysToStore(request == ODBC_ADD_DSN ? &driver : nullptr, attributes, &keys);
    if (!checked.ok()) return Post(ODBC_ERROR_INVALID_KEYWORD_VALUE, checked.message());
  }

  // A user data source holds its PWD: its file is for its owner only.
  const bool user_file = WritesUserFile();
  const std::string path = user_file ? UserOdbcIniPath() : SystemOdbcIniPath();
  bool missing = false;
  herbal::Status written = UpdateIniFile(path, user_file, 0600, kLockWaitMs, [&](IniText* ini) {
    if (request != ODBC_ADD_DSN && !ini->HasSection(dsn)) {
      missing = true;
      return herbal::Status::NotFound("no data source named " + dsn);
    }
    if (request == ODBC_ADD_DSN) ini->ReplaceSection(dsn, keys);
    if (request == ODBC_CONFIG_DSN) ini->SetKeys(dsn, keys);
    if (request == ODBC_REMOVE_DSN) ini->RemoveSection(dsn);
    return herbal::Status::OK();
  });
  if (missing) return Post(ODBC_ERROR_INVALID_DSN, written.message());
  if (!written.ok()) {
    return Post(ODBC_ERROR_REQUEST_FAILED,
                "cannot write data source " + dsn + ": " + written.message());
  }
  ForgetInstallerCache();
  return true;
}

}  // namespace herbal::odbc
