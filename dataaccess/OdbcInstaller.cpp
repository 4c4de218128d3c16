#include "dataaccess/OdbcInstaller.h"

#include <string>

#include "common/SysUtils.h"
#include "common/unicode.h"
#include "dataaccess/OdbcApi.h"

namespace herbal::dataaccess {
namespace {

std::string ToUtf8(const AnsiString& text) { return Utf16ToUtf8(Gb18030ToUtf16(text)); }

}  // namespace

std::string InstallerText(const std::vector<AttributePiece>& pieces) {
  std::string text;
  for (const AttributePiece& piece : pieces) {
    text += piece.file_name ? piece.bytes : ToUtf8(piece.bytes);
  }
  return text;
}

bool ConfigDataSource(HWND parent, WORD request, const AnsiString& driver,
                      const std::vector<AttributePiece>& attributes) {
  ConfigDataSourceFunction config = LoadConfigDataSource();
  if (config == nullptr) return false;
  std::string driver_name = ToUtf8(driver);
  std::string list = InstallerText(attributes);
  list.push_back('\0');  // with the terminating NUL of c_str(), the list's two NULs
  return config(parent, request, driver_name.c_str(), list.c_str()) != 0;
}

}  // namespace herbal::dataaccess
