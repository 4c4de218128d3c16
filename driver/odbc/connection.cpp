#include "driver/odbc/connection.h"

#include "common/ascii.h"
#include "common/unicode.h"
#include "driver/odbc/data_source.h"
#include "driver/odbc/environment.h"
#include "driver/odbc/statement.h"
#include "driver/odbc/text.h"

namespace herbal::odbc {

Connection::Connection(Environment* environment) : Handle(kMagic), environment_(environment) {}

Connection::~Connection() = default;

namespace {

// KEY=value; with the value braced when it holds what would end or split it
// (or always, as driver names are by custom), '}' doubled inside braces.
void AppendPair(std::string* out, const std::string& keyword, const std::string& value,
                bool brace) {
  *out += keyword + "=";
  if (brace || value.find_first_of(";{}") != std::string::npos || value.empty() ||
      value.front() == ' ' || value.back() == ' ') {
    *out += '{';
    for (char c : value) {
      *out += c;
      if (c == '}') *out += '}';
    }
    *out += '}';
  } else {
    *out += value;
  }
  *out += ';';
}

}  // namespace

SQLRETURN Connection::Connect(const KeywordList& keys) {
  if (connected()) return diagnostics().Fail(DriverError::kConnectionInUse);
  DataSource source;
  herbal::Status status = ResolveDataSource(keys, &source);
  if (status.ok()) status = driver::sql::Engine::Open(source.options, &engine_, source.limits);
  if (!status.ok()) {
    engine_.reset();
    return diagnostics().Fail(status, ErrorContext::kConnect);
  }
  data_source_name_ = source.name;
  database_path_ = source.options.path;
  max_result_bytes_ = source.max_result_bytes;
  // What names the driver (a data source or a driver), in the client's
  // order: the driver manager takes the first of them.
  out_connection_string_.clear();
  for (const KeywordValue& pair : keys.pairs()) {
    if (EqualsIgnoringAsciiCase(pair.keyword, "DSN") && !pair.value.empty()) {
      AppendPair(&out_connection_string_, "DSN", pair.value, false);
    } else if (EqualsIgnoringAsciiCase(pair.keyword, "DRIVER") && !pair.value.empty()) {
      AppendPair(&out_connection_string_, "DRIVER", pair.value, true);
    }
  }
  AppendPair(&out_connection_string_, "DBQ", database_path_, false);
  // A password the client gave is needed to connect again without the data
  // source; one read from the data source is not, and is never shown.
  if (const std::string* pwd = keys.Find("PWD"); pwd != nullptr && !pwd->empty()) {
    AppendPair(&out_connection_string_, "PWD", *pwd, false);
  }
  return SQL_SUCCESS;
}

SQLRETURN Connection::Disconnect() {
  if (!connected()) return diagnostics().Fail(DriverError::kConnectionNotOpen);
  statements_.clear();
  engine_.reset();
  data_source_name_.clear();
  database_path_.clear();
  out_connection_string_.clear();
  return SQL_SUCCESS;
}

SQLRETURN Connection::SetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  const auto number = static_cast<SQLUINTEGER>(reinterpret_cast<uintptr_t>(value));
  switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT:
      // Nothing is ever written, so both modes behave the same.
      autocommit_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_ACCESS_MODE:
      if (number != SQL_MODE_READ_ONLY) {
        return diagnostics().Warn(DriverError::kOptionValueChanged,
                                  "the driver opens files read-only");
      }
      return SQL_SUCCESS;
    case SQL_ATTR_LOGIN_TIMEOUT:
      login_timeout_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_CONNECTION_TIMEOUT:
      connection_timeout_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_TXN_ISOLATION:
      txn_isolation_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_METADATA_ID:
      metadata_id_ = number == SQL_TRUE;
      return SQL_SUCCESS;
    case SQL_ATTR_ASYNC_ENABLE:
      if (number != SQL_ASYNC_ENABLE_OFF) {
        return diagnostics().Fail(DriverError::kFeatureNotImplemented,
                                  "asynchronous execution is not supported");
      }
      return SQL_SUCCESS;
    case SQL_ATTR_QUIET_MODE:
    case SQL_ATTR_PACKET_SIZE:
    case SQL_ATTR_ANSI_APP:
    case SQL_ATTR_ODBC_CURSORS:
    case SQL_ATTR_TRACE:
    case SQL_ATTR_TRACEFILE:
    case SQL_ATTR_TRANSLATE_LIB:
    case SQL_ATTR_TRANSLATE_OPTION:
      return SQL_SUCCESS;  // nothing to do for a local file
    case SQL_ATTR_CURRENT_CATALOG:
      return diagnostics().Fail(DriverError::kFeatureNotImplemented,
                                "a connection reads one file; it has no catalogs to switch");
    case kAttrMessageLanguage:
      if (number > static_cast<SQLUINTEGER>(MessageLanguage::kChinese)) {
        return diagnostics().Fail(DriverError::kInvalidArgumentValue,
                                  "the message language is 0 (the client's locale), 1 (English) "
                                  "or 2 (Chinese)");
      }
      message_language_ = static_cast<MessageLanguage>(number);
      return SQL_SUCCESS;
    default:
      return diagnostics().Fail(DriverError::kInvalidAttribute);
  }
}

SQLRETURN Connection::GetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER buffer_length,
                                   SQLINTEGER* length, bool wide) {
  auto put = [&](SQLUINTEGER number) -> SQLRETURN {
    if (value != nullptr) *static_cast<SQLUINTEGER*>(value) = number;
    if (length != nullptr) *length = sizeof(SQLUINTEGER);
    return SQL_SUCCESS;
  };
  switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT:
      return put(autocommit_);
    case SQL_ATTR_ACCESS_MODE:
      return put(SQL_MODE_READ_ONLY);
    case SQL_ATTR_LOGIN_TIMEOUT:
      return put(login_timeout_);
    case SQL_ATTR_CONNECTION_TIMEOUT:
      return put(connection_timeout_);
    case SQL_ATTR_TXN_ISOLATION:
      return put(txn_isolation_);
    case SQL_ATTR_METADATA_ID:
      return put(metadata_id_ ? SQL_TRUE : SQL_FALSE);
    case SQL_ATTR_ASYNC_ENABLE:
      return put(SQL_ASYNC_ENABLE_OFF);
    case SQL_ATTR_AUTO_IPD:
      return put(SQL_FALSE);
    case SQL_ATTR_CONNECTION_DEAD:
      return put(connected() ? SQL_CD_FALSE : SQL_CD_TRUE);
    case SQL_ATTR_PACKET_SIZE:
      return put(0);
    case kAttrMessageLanguage:
      return put(static_cast<SQLUINTEGER>(message_language_));
    case SQL_ATTR_QUIET_MODE:
      if (value != nullptr) *static_cast<SQLPOINTER*>(value) = nullptr;
      return SQL_SUCCESS;
    case SQL_ATTR_CURRENT_CATALOG: {
      StringTarget target{value, buffer_length, wide ? Charset::kUtf16 : Charset::kUtf8,
                          Unit::kBytes};
      std::u16string path = Utf8ToUtf16(database_path_).value_or(u"");
      if (WriteString(path, target, length)) {
        return diagnostics().Warn(DriverError::kStringTruncated);
      }
      return SQL_SUCCESS;
    }
    default:
      return diagnostics().Fail(DriverError::kInvalidAttribute);
  }
}

Statement* Connection::NewStatement() {
  statements_.push_back(std::make_unique<Statement>(this));
  return statements_.back().get();
}

void Connection::FreeStatement(Statement* statement) {
  statements_.remove_if([statement](const auto& s) { return s.get() == statement; });
}

}  // namespace herbal::odbc
