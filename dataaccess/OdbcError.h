// Turns a failed ODBC call into the error the data-access layer raises.
#ifndef HERBAL_DATAACCESS_ODBCERROR_H_
#define HERBAL_DATAACCESS_ODBCERROR_H_

#include <cstdint>
#include <string_view>

#include "common/SysUtils.h"
#include "dataaccess/ADODB.h"
#include "dataaccess/OdbcApi.h"

namespace herbal::dataaccess {

// The code reported when a call fails without any diagnostic record: the
// generic "unspecified failure" code of the component object model.
inline constexpr uint32_t kUnspecifiedFailure = 0x80004005;

// The text of an error: `description` with its trailing blanks and full stops
// removed, when that leaves anything; otherwise `system_message` treated the
// same way; otherwise "OLE error %.8x" with `code`. Returns code page 936.
AnsiString ErrorText(std::u16string_view description, std::u16string_view system_message,
                     uint32_t code);

// The error for a failed call on `handle`: EADOError with the first
// diagnostic record (the description the driver manager or the driver
// reported), or the system's text for kUnspecifiedFailure when there is none.
// Read it before freeing the handle.
EADOError OdbcError(const OdbcApi& api, SQLSMALLINT handle_type, SQLHANDLE handle);

}  // namespace herbal::dataaccess

#endif  // HERBAL_DATAACCESS_ODBCERROR_H_
