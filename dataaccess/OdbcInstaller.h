// The ODBC installer's data-source registration, for the program's
// registration handler.
#ifndef HERBAL_DATAACCESS_ODBCINSTALLER_H_
#define HERBAL_DATAACCESS_ODBCINSTALLER_H_

#include <sqltypes.h>

#include <vector>

#include "common/SysUtils.h"

namespace herbal::dataaccess {

// One piece of an attribute text. Program text is in code page 936; a file
// name is in the bytes the file system holds it in (which need not be any
// code page: a folder unpacked from an archive keeps the bytes it was
// written with).
struct AttributePiece {
  AnsiString bytes;
  bool file_name = false;
};

// The attribute text in the installer's 8-bit form: the 8-bit text of
// unixODBC and our driver is UTF-8, so program text is converted from code
// page 936 to UTF-8, while a file name goes on byte for byte, so that the
// driver opens the very file the program named.
std::string InstallerText(const std::vector<AttributePiece>& pieces);

// Calls the installer's SQLConfigDataSource (8-bit version) with `parent`,
// `request` (ODBC_ADD_DSN, ...), the driver name and ONE attribute string
// (InstallerText of `attributes`, whose pairs are separated by semicolons),
// passed as a list of that one string (it ends with two NULs). Returns the
// installer's result; false when the installer library is missing.
bool ConfigDataSource(HWND parent, WORD request, const AnsiString& driver,
                      const std::vector<AttributePiece>& attributes);

}  // namespace herbal::dataaccess

#endif  // HERBAL_DATAACCESS_ODBCINSTALLER_H_
