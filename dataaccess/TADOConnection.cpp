#include <cstdint>
#include <string>

#include "common/ascii.h"
#include "dataaccess/ADODB.h"
#include "dataaccess/ConnectionImpl.h"
#include "dataaccess/OdbcError.h"

namespace herbal::dataaccess {
namespace {

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

// The Access driver's own connection attribute choosing the language of its
// messages (its README: SQL_DRIVER_CONN_ATTR_BASE + 1; 2 asks for Chinese).
// The data-access layer reaches the driver only through the driver manager,
// so the number is written here, not taken from the driver's headers.
constexpr SQLINTEGER kAttrAccessDriverMessageLanguage = SQL_DRIVER_CONN_ATTR_BASE + 1;
constexpr intptr_t kAccessDriverChineseMessages = 2;

}  // namespace

std::u16string DataSourceName(std::u16string_view connection_string) {
  std::u16string_view rest = connection_string;
  while (!rest.empty()) {
    size_t end = rest.find(u';');
    std::u16string_view pair = rest.substr(0, end);
    rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
    size_t equals = pair.find(u'=');
    if (equals == std::u16string_view::npos) continue;
    if (EqualsIgnoringAsciiCase(TrimBlanks(pair.substr(0, equals)), u"Data Source")) {
      return std::u16string(TrimBlanks(pair.substr(equals + 1)));
    }
  }
  return {};
}

}  // namespace herbal::dataaccess

using herbal::dataaccess::kAccessDriverChineseMessages;
using herbal::dataaccess::kAttrAccessDriverMessageLanguage;
using herbal::dataaccess::LoadOdbcApi;
using herbal::dataaccess::OdbcError;

TADOConnection::TADOConnection() : impl_(std::make_unique<Impl>(LoadOdbcApi())) {
  const auto& api = impl_->api;
  if (!SQL_SUCCEEDED(api.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &impl_->environment))) {
    throw EOleSysError(herbal::dataaccess::kMissingDataAccessMessage);
  }
  api.SetEnvAttr(impl_->environment, SQL_ATTR_ODBC_VERSION,
                 reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
}

TADOConnection::~TADOConnection() {
  Close();
  impl_->api.FreeHandle(SQL_HANDLE_ENV, impl_->environment);
}

bool TADOConnection::Connected() const { return impl_->connection != nullptr; }

void TADOConnection::Open() {
  if (Connected()) return;
  const auto& api = impl_->api;
  SQLHDBC connection = nullptr;
  if (!SQL_SUCCEEDED(api.AllocHandle(SQL_HANDLE_DBC, impl_->environment, &connection))) {
    throw OdbcError(api, SQL_HANDLE_ENV, impl_->environment);
  }
  api.SetConnectAttr(connection, SQL_ATTR_LOGIN_TIMEOUT,
                     reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(ConnectionTimeout)), 0);
  // The descriptions ADO reports are those of a Chinese system: the Access
  // driver is asked for its Chinese messages. The driver manager keeps the
  // attribute until the driver is loaded; other drivers ignore it.
  api.SetConnectAttr(connection, kAttrAccessDriverMessageLanguage,
                     reinterpret_cast<SQLPOINTER>(kAccessDriverChineseMessages), 0);
  // Only the data-source name goes to the driver: user name and password are
  // empty, so the driver takes the password stored with the data source.
  std::u16string text = u"DSN=" + herbal::dataaccess::DataSourceName(ConnectionString) + u";";
  SQLRETURN rc = api.DriverConnectW(connection, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()),
                                    static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    EADOError error = OdbcError(api, SQL_HANDLE_DBC, connection);
    api.FreeHandle(SQL_HANDLE_DBC, connection);
    throw error;
  }
  impl_->connection = connection;
  ++impl_->generation;
}

void TADOConnection::Close() {
  if (!Connected()) return;
  impl_->api.Disconnect(impl_->connection);
  impl_->api.FreeHandle(SQL_HANDLE_DBC, impl_->connection);
  impl_->connection = nullptr;
}
