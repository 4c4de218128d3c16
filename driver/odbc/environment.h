// An environment handle: the ODBC version the application asked for and the
// connections allocated on it, which it owns.
#ifndef HERBAL_DRIVER_ODBC_ENVIRONMENT_H_
#define HERBAL_DRIVER_ODBC_ENVIRONMENT_H_

#include <list>
#include <memory>
#include <mutex>

#include "driver/odbc/handle.h"

namespace herbal::odbc {

class Connection;

class Environment : public Handle {
 public:
  static constexpr uint32_t kMagic = 0x48454E56;  // "HENV"

  Environment();
  ~Environment();

  std::mutex& mutex() { return mutex_; }

  SQLINTEGER odbc_version() const { return odbc_version_; }
  SQLRETURN SetAttribute(SQLINTEGER attribute, SQLPOINTER value);
  SQLRETURN GetAttribute(SQLINTEGER attribute, SQLPOINTER value);

  // The new connection stays owned by this environment until Free.
  Connection* NewConnection();
  void FreeConnection(Connection* connection);
  bool has_connections() const { return !connections_.empty(); }

 private:
  std::mutex mutex_;
  SQLINTEGER odbc_version_ = SQL_OV_ODBC3;
  std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_ENVIRONMENT_H_
