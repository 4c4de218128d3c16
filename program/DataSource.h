// What the data-source registration is made of: the database directory, the
// attribute text handed to the ODBC installer, and the installation's
// database password setting. Pure functions except where a file is named.
#ifndef HERBAL_PROGRAM_DATASOURCE_H_
#define HERBAL_PROGRAM_DATASOURCE_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/SysUtils.h"
#include "dataaccess/OdbcInstaller.h"

namespace herbal::program {

inline constexpr char kDataSourceName[] = "TRQORVA";
inline constexpr char kAccessDriverName[] = "Microsoft Access Driver (*.mdb)";
inline constexpr char16_t kConnectionString[] =
    u"Provider=MSDASQL.1;Persist Security Info=False;Data Source=TRQORVA";

// The directory part of an executable's full path: up to the last "/"
// without it, or up to and including it when it is the first byte or follows
// another "/" (so "/Project1" gives "/"); empty when there is no "/". The
// path's bytes are taken as the file system holds them and the directory
// keeps them unchanged. A byte is the lead byte of a double-byte character
// only when a valid trail byte follows it (0x40-0x7E, 0x80-0xFE; or the
// four-byte form digit, lead, digit), and the trail bytes never count as a
// "/"; any other byte stands for itself, so a Latin-1 "é" before a "/" takes
// nothing with it.
std::string DatabaseDirectory(std::string_view executable_path);

// The running executable's full path (/proc/self/exe) as the file system
// holds it, byte for byte (UTF-8, GBK or anything else), or empty when the
// system does not tell it.
std::string ExecutablePath();

// The attribute text of the data source, as the six pieces the installer
// gets in this order: "DSN=TRQORVA;DBQ=", the directory,
// "/TR_QORVA.mdb;DefaultDir=", the directory, ";FIL=MS Access;
// MaxBufferSize=2048;PageTimeout=5;Description=TavrelQorva系统;PWD=", the
// password. The directory (a file name, bytes as the file system holds them)
// reaches the driver unchanged; the other pieces are program text.
//
// Throws Exception, with a message in Chinese for the user, when the
// directory holds a line break or ';' (either would let a folder's name add
// lines or pairs of its own to the data source), and when the password holds
// ';' (the message never shows the password).
std::vector<dataaccess::AttributePiece> DataSourceAttributes(std::string_view directory,
                                                             const AnsiString& password);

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
