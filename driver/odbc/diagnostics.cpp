#include "driver/odbc/diagnostics.h"

#include "common/unicode.h"

namespace herbal::odbc {

void Diagnostics::Clear() {
  records_.clear();
  return_code_ = SQL_SUCCESS;
  row_count_ = 0;
}

void Diagnostics::Add(std::string_view sqlstate, std::string_view text, std::string_view detail) {
  std::string message(kMessagePrefix);
  message += text;
  if (!detail.empty()) {
    if (!text.empty()) message += ": ";
    message += detail;
  }
  DiagRecord record;
  record.sqlstate = std::string(sqlstate);
  // Core messages are UTF-8 already; a stray bad byte must not lose the rest.
  std::optional<std::u16string> wide = Utf8ToUtf16(message);
  record.message =
      wide ? *wide : Utf8ToUtf16(std::string(kMessagePrefix) + std::string(text)).value_or(u"");
  records_.push_back(std::move(record));
}

SQLRETURN Diagnostics::Fail(DriverError error, std::string_view detail) {
  SqlStateAndText info = Describe(error);
  Add(info.sqlstate, info.text, detail);
  return SQL_ERROR;
}

SQLRETURN Diagnostics::Warn(DriverError error, std::string_view detail) {
  SqlStateAndText info = Describe(error);
  Add(info.sqlstate, info.text, detail);
  return SQL_SUCCESS_WITH_INFO;
}

SQLRETURN Diagnostics::Fail(const herbal::Status& status, ErrorContext context) {
  Add(SqlStateFor(status, context), "", status.message());
  return SQL_ERROR;
}

}  // namespace herbal::odbc
