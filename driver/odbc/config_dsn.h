// The driver's set-up entry, called by the installer's SQLConfigDataSource
// (unixODBC loads the driver entry's Setup library and calls ConfigDSN):
// adds, changes or removes a data source without showing anything; the window
// argument is ignored, any value will do.
//
// The attribute list may be NUL-separated pairs (the standard form) or one
// string of semicolon-separated pairs, or a mix; see KeywordList. Adding a
// data source that exists replaces it (all its old keys are dropped).
// Changing one writes the given keys and keeps the others. A key or value
// holding a line break, or too long for one line of odbc.ini, is refused.
//
// The file is edited through UpdateIniFile: under a lock, rewritten
// atomically, with every other section and comment kept. A user data source
// (holding its PWD) goes to $ODBCINI when set, else ~/.odbc.ini of the home
// directory in the password database, as unixODBC itself chooses; that file
// is readable by its owner only (mode 0600). A system data source goes to
// the system odbc.ini, whose mode is kept. Failures are reported through
// SQLPostInstallerError and never mention the password.
#ifndef HERBAL_DRIVER_ODBC_CONFIG_DSN_H_
#define HERBAL_DRIVER_ODBC_CONFIG_DSN_H_

#include <string>

#include "driver/odbc/keyword_list.h"
#include "driver/odbc/odbc_headers.h"

namespace herbal::odbc {

// ODBC_ADD_DSN, ODBC_CONFIG_DSN or ODBC_REMOVE_DSN on the data source the
// DSN key names. Returns false (after posting the installer error) on
// failure.
bool ConfigureDataSource(WORD request, const std::string& driver, const KeywordList& attributes);

// The user's odbc.ini, as unixODBC finds it.
std::string UserOdbcIniPath();

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_CONFIG_DSN_H_
