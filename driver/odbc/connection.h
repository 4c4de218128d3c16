// A connection handle: one open Access file (through the query engine,
// driver/sql/) and the statements allocated on it, which it owns. All calls on a connection
// and its statements hold its mutex, so the core sees one thread at a time.
#ifndef HERBAL_DRIVER_ODBC_CONNECTION_H_
#define HERBAL_DRIVER_ODBC_CONNECTION_H_

#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "driver/core/database.h"
#include "driver/odbc/handle.h"
#include "driver/odbc/keyword_list.h"
#include "driver/odbc/messages.h"
#include "driver/sql/engine/engine.h"

namespace herbal::odbc {

class Environment;
class Statement;

class Connection : public Handle {
 public:
  static constexpr uint32_t kMagic = 0x48444243;  // "HDBC"

  explicit Connection(Environment* environment);
  ~Connection();

  Environment* environment() const { return environment_; }
  std::mutex& mutex() { return mutex_; }

  bool connected() const { return engine_ != nullptr; }
  // REQUIRES: connected().
  driver::sql::Engine& engine() { return *engine_; }
  driver::Database& database() { return engine_->file(); }
  const std::string& data_source_name() const { return data_source_name_; }
  const std::string& database_path() const { return database_path_; }
  // The MaxResultSize of the connection string or data source.
  size_t max_result_bytes() const { return max_result_bytes_; }

  // Opens the file the keys name (DSN and/or DBQ, PWD, ...). On failure adds
  // the diagnostic (08001 missing file, 28000 wrong password, HY000 not an
  // Access file or damaged) and returns SQL_ERROR; stays unconnected.
  SQLRETURN Connect(const KeywordList& keys);
  // The connection string that describes this connection, for
  // SQLDriverConnect's output, so that a client can connect again with it:
  // the client's DSN and DRIVER pairs in its order, the file (DBQ), and PWD
  // only when the client's connection string gave it (a password read from
  // the data source never appears).
  const std::string& OutConnectionString() const { return out_connection_string_; }
  // Frees every statement and closes the file.
  SQLRETURN Disconnect();

  SQLRETURN SetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
  SQLRETURN GetAttribute(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER buffer_length,
                         SQLINTEGER* length, bool wide);

  Statement* NewStatement();
  void FreeStatement(Statement* statement);

  bool metadata_id() const { return metadata_id_; }
  // The language of this connection's messages and its statements'.
  MessageLanguage message_language() const { return message_language_; }

 private:
  Environment* environment_;
  std::mutex mutex_;
  std::unique_ptr<driver::sql::Engine> engine_;
  std::string data_source_name_;
  std::string database_path_;
  size_t max_result_bytes_ = size_t{1} << 30;
  std::string out_connection_string_;
  std::list<std::unique_ptr<Statement>> statements_;

  SQLUINTEGER autocommit_ = SQL_AUTOCOMMIT_ON;
  SQLUINTEGER login_timeout_ = 0;
  SQLUINTEGER connection_timeout_ = 0;
  SQLUINTEGER txn_isolation_ = 0;
  bool metadata_id_ = false;
  MessageLanguage message_language_ = MessageLanguage::kClientLocale;
};

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_CONNECTION_H_
