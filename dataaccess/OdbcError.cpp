#include "dataaccess/OdbcError.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/SysUtils.h"
#include "dataaccess/ADODB.h"

namespace herbal::dataaccess {
namespace {

std::u16string_view WithoutTrailingBlanksAndStops(std::u16string_view text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'.')) {
    text.remove_suffix(1);
  }
  return text;
}

std::u16string FirstDiagnostic(const OdbcApi& api, SQLSMALLINT handle_type, SQLHANDLE handle) {
  if (handle == nullptr) return {};
  SQLWCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  std::vector<SQLWCHAR> message(512);
  SQLRETURN rc = api.GetDiagRecW(handle_type, handle, 1, state, &native, message.data(),
                                 static_cast<SQLSMALLINT>(message.size()), &length);
  if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
    message.resize(static_cast<size_t>(length) + 1);
    rc = api.GetDiagRecW(handle_type, handle, 1, state, &native, message.data(),
                         static_cast<SQLSMALLINT>(message.size()), &length);
  }
  if (!SQL_SUCCEEDED(rc) || length <= 0) return {};
  size_t count = std::min(static_cast<size_t>(length), message.size() - 1);
  return std::u16string(reinterpret_cast<const char16_t*>(message.data()), count);
}

}  // namespace

AnsiString ErrorText(std::u16string_view description, std::u16string_view system_message,
                     uint32_t code) {
  std::u16string_view text = WithoutTrailingBlanksAndStops(description);
  if (text.empty()) text = WithoutTrailingBlanksAndStops(system_message);
  if (!text.empty()) return Utf16ToGb18030(text);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "OLE error %.8x", static_cast<unsigned>(code));
  return buffer;
}

EADOError OdbcError(const OdbcApi& api, SQLSMALLINT handle_type, SQLHANDLE handle) {
  std::u16string description = FirstDiagnostic(api, handle_type, handle);
  // The only system text this platform has for the unspecified-failure code.
  return EADOError(ErrorText(description, u"Unspecified error", kUnspecifiedFailure));
}

}  // namespace herbal::dataaccess
