// Small helpers the driver benchmarks share for unixODBC's wide API: text to
// and from SQLWCHAR and the first diagnostic of a handle as UTF-8.
// W(s) borrows s's buffer: s must outlive the call it is passed to.
#ifndef HERBAL_BENCH_ODBC_TEXT_H_
#define HERBAL_BENCH_ODBC_TEXT_H_

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>

#include "common/unicode.h"

namespace herbal::bench {

inline std::u16string U(const std::string& utf8) {
  return herbal::Utf8ToUtf16(utf8).value_or(u"?");
}

inline SQLWCHAR* W(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }

// "SQLSTATE message" of the handle's first diagnostic record.
inline std::string DiagText(SQLSMALLINT type, SQLHANDLE handle) {
  SQLWCHAR state[6] = {0}, message[1024] = {0};
  SQLINTEGER native;
  SQLSMALLINT length;
  SQLGetDiagRecW(type, handle, 1, state, &native, message, 1024, &length);
  return herbal::Utf16ToUtf8(reinterpret_cast<char16_t*>(state)) + " " +
         herbal::Utf16ToUtf8(reinterpret_cast<char16_t*>(message));
}

}  // namespace herbal::bench

#endif  // HERBAL_BENCH_ODBC_TEXT_H_
