#include "driver/odbc/environment.h"

#include "driver/odbc/connection.h"

namespace herbal::odbc {

Environment::Environment() : Handle(kMagic) {}
Environment::~Environment() = default;

SQLRETURN Environment::SetAttribute(SQLINTEGER attribute, SQLPOINTER value) {
  const auto number = static_cast<SQLINTEGER>(reinterpret_cast<intptr_t>(value));
  switch (attribute) {
    case SQL_ATTR_ODBC_VERSION:
      if (number != SQL_OV_ODBC2 && number != SQL_OV_ODBC3 && number != SQL_OV_ODBC3_80) {
        return diagnostics().Fail(DriverError::kInvalidArgumentValue);
      }
      odbc_version_ = number;
      return SQL_SUCCESS;
    case SQL_ATTR_OUTPUT_NTS:
      if (number != SQL_TRUE) return diagnostics().Fail(DriverError::kFeatureNotImplemented);
      return SQL_SUCCESS;
    case SQL_ATTR_CONNECTION_POOLING:
    case SQL_ATTR_CP_MATCH:
      return SQL_SUCCESS;  // the driver manager pools, if anyone does
    default:
      return diagnostics().Fail(DriverError::kInvalidAttribute);
  }
}

SQLRETURN Environment::GetAttribute(SQLINTEGER attribute, SQLPOINTER value) {
  if (value == nullptr) return SQL_SUCCESS;
  SQLINTEGER* out = static_cast<SQLINTEGER*>(value);
  switch (attribute) {
    case SQL_ATTR_ODBC_VERSION:
      *out = odbc_version_;
      return SQL_SUCCESS;
    case SQL_ATTR_OUTPUT_NTS:
      *out = SQL_TRUE;
      return SQL_SUCCESS;
    case SQL_ATTR_CONNECTION_POOLING:
      *out = SQL_CP_OFF;
      return SQL_SUCCESS;
    case SQL_ATTR_CP_MATCH:
      *out = SQL_CP_STRICT_MATCH;
      return SQL_SUCCESS;
    default:
      return diagnostics().Fail(DriverError::kInvalidAttribute);
  }
}

Connection* Environment::NewConnection() {
  connections_.push_back(std::make_unique<Connection>(this));
  return connections_.back().get();
}

void Environment::FreeConnection(Connection* connection) {
  connections_.remove_if([connection](const auto& c) { return c.get() == connection; });
}

}  // namespace herbal::odbc
