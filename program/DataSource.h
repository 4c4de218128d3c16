// What the data-source registration is made of: the database directory, the
// attribute text handed to the ODBC installer, and the installation's
// database password setting. Pure functions except where a file is named.
#ifndef HERBAL_PROGRAM_DATASOURCE_H_
#define HERBAL_PROGRAM_DATASOURCE_H_

#include <filesystem>
#include <string_view>

#include "common/SysUtils.h"

namespace herbal::program {

inline constexpr char kDataSourceName[] = "TRQORVA";
inline constexpr char kAccessDriverName[] = "Microsoft Access Driver (*.mdb)";
inline constexpr char16_t kConnectionString[] =
    u"Provider=MSDASQL.1;Persist Security Info=False;Data Source=TRQORVA";

// The directory part of an executable's full path (code page 936): up to the
// last "/" without it, or up to and including it when it is the first byte
// or follows another "/" (so "/Project1" gives "/"); empty when there is no
// "/". The second byte of a double-byte character never counts as one.
AnsiString DatabaseDirectory(std::string_view executable_path);

// The running executable's full path (/proc/self/exe) in code page 936, or
// empty when the system does not tell it. A path that is not UTF-8 is passed
// on byte for byte.
AnsiString ExecutablePath();

// "DSN=TRQORVA;DBQ=<dir>/TR_QORVA.mdb;DefaultDir=<dir>;FIL=MS Access;
// MaxBufferSize=2048;PageTimeout=5;Description=TavrelQorva系统;PWD=<password>"
// (one line). The directory goes in unchanged: the installer reads a piece
// without "=" as part of the value before it, so a folder name with a
// semicolon survives. A password with a semicolon could add pairs of its own,
// so it raises Exception, whose message does not show the password.
AnsiString DataSourceAttributes(const AnsiString& directory, const AnsiString& password);

// The installation's setting `DatabasePassword`: the value of "Password=" in
// the [Database] section of `settings_file` (an INI file; blanks around the
// key and the value ignored; UTF-8 or ASCII), or DefaultDatabasePassword()
// when the file, the section or the key is absent.
AnsiString DatabasePassword(const std::filesystem::path& settings_file);

// The shipped password, the build setting HERBAL_DATABASE_PASSWORD (empty
// when the shipped database has none), in code page 936.
AnsiString DefaultDatabasePassword();

// The settings file of this installation: Project1.ini beside the executable.
std::filesystem::path SettingsFile();

}  // namespace herbal::program

#endif  // HERBAL_PROGRAM_DATASOURCE_H_
