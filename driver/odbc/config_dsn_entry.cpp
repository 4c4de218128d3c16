// The exported set-up entries ConfigDSN and ConfigDSNW.
#include "common/unicode.h"
#include "driver/odbc/config_dsn.h"

namespace {

// The multi-string of the wide form, as UTF-8 strings ended by NUL.
std::string Utf8MultiString(const WCHAR* list) {
  std::string out;
  if (list == nullptr) return std::string(2, '\0');
  while (*list != 0) {
    std::u16string item;
    for (; *list != 0; ++list) item += static_cast<char16_t>(*list);
    ++list;
    out += herbal::Utf16ToUtf8(item);
    out += '\0';
  }
  out += '\0';
  return out;
}

}  // namespace

extern "C" {

BOOL INSTAPI ConfigDSN(HWND, WORD request, LPCSTR driver, LPCSTR attributes) {
  try {
    return herbal::odbc::ConfigureDataSource(
               request, driver ? driver : "",
               herbal::odbc::KeywordList::FromAttributeList(attributes))
               ? 1
               : 0;
  } catch (...) {
    SQLPostInstallerError(ODBC_ERROR_OUT_OF_MEM, "out of memory");
    return 0;
  }
}

BOOL INSTAPI ConfigDSNW(HWND, WORD request, LPCWSTR driver, LPCWSTR attributes) {
  try {
    std::u16string name;
    for (const WCHAR* p = driver; p && *p; ++p) name += static_cast<char16_t>(*p);
    std::string list = Utf8MultiString(attributes);
    return herbal::odbc::ConfigureDataSource(
               request, herbal::Utf16ToUtf8(name),
               herbal::odbc::KeywordList::FromAttributeList(list.c_str()))
               ? 1
               : 0;
  } catch (...) {
    SQLPostInstallerError(ODBC_ERROR_OUT_OF_MEM, "out of memory");
    return 0;
  }
}

}  // extern "C"
