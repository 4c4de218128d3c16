// The ODBC installer's data-source registration, for the program's
// registration handler.
#ifndef HERBAL_DATAACCESS_ODBCINSTALLER_H_
#define HERBAL_DATAACCESS_ODBCINSTALLER_H_

#include <sqltypes.h>

#include "common/SysUtils.h"

namespace herbal::dataaccess {

// Calls the installer's SQLConfigDataSource (8-bit version) with `parent`,
// `request` (ODBC_ADD_DSN, ...), the driver name and ONE attribute string
// whose pairs are separated by semicolons, passed as a list of that one
// string (it ends with two NULs). The 8-bit text of unixODBC and our driver
// is UTF-8, so the code page 936 texts are converted to UTF-8 here. Returns
// the installer's result; false when the installer library is missing.
bool ConfigDataSource(HWND parent, WORD request, const AnsiString& driver,
                      const AnsiString& attributes);

}  // namespace herbal::dataaccess

#endif  // HERBAL_DATAACCESS_ODBCINSTALLER_H_
