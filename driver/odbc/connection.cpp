#include "driver/odbc/connection.h"

#include "common/unicode.h"
#include "driver/odbc/data_source.h"
#include "driver/odbc/environment.h"
#include "driver/odbc/statement.h"
#include "driver/odbc/text.h"

namespace herbal::odbc {

Connection::Connection(Environment* environment) : Handle(kMagic), environment_(environment) {}

Connection::~Connection() = default;

SQLRETURN Connection::Connect(const KeywordList& keys) {
  if (connected()) return diagnostics().Fail(DriverError::kConnectionInUse);
  DataSource source;
  herbal::Status status = ResolveDataSource(keys, &source);
  if (status.ok()) status = driver::sql::Engine::Open(source.options, &engine_);
  if (!status.ok()) {
    engine_.reset();
    return diagnostics().Fail(status, ErrorContext::kConnect);
  }
  data_source_name_ = source.name;
  database_path_ = source.options.path;
  return SQL_SUCCESS;
}

std::string Connection::OutConnectionString() const {
  std::string out;
  if (!data_source_name_.empty()) out += "DSN=" + data_source_name_ + ";";
  out += "DBQ=";
  if (database_path_.find_first_of(";{}") != std::string::npos) {
    std::string braced;
    for (char c : database_path_) {
      braced += c;
      if (c == '}') braced += '}';
    }
    out += "{" + braced + "}";
  } else {
    out += database_path_;
  }
  out += ";";
  return out;
}

SQLRETURN Connection::Disconnect() {
  if (!connected()) return diagnostics().Fail(DriverError::kConnectionNotOpen);
  statements_.clear();
  engine_.reset();
  data_source_name_.clear();
  database_path_.clear();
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
