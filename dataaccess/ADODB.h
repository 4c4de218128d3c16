// The data-access layer: one database connection and the query objects that
// run on it, over unixODBC's wide-character API.
//
// Errors are exceptions (EADOError, derived from Exception) whose Message is
// the description the driver manager or driver reported, with trailing blanks
// and full stops removed; without one, the system's message; without that,
// "OLE error %.8x". Text crosses this layer as AnsiString (code page 936);
// conversion to and from UTF-16 happens here, at the ODBC edge.
//
// Everything here runs on one thread; the objects are not thread-safe.
#ifndef HERBAL_DATAACCESS_ADODB_H_
#define HERBAL_DATAACCESS_ADODB_H_

#include <memory>
#include <vector>

#include "common/SysUtils.h"

class EADOError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EOleException"; }
};

// Raised when a column asked for by name is not in the result:
// "Field '<name>' not found".
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EDatabaseError"; }
};

// Raised when the ODBC libraries cannot be loaded (the connection component
// cannot be created).
class EOleSysError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EOleSysError"; }
};

// One ODBC connection. Opened by the first query that opens, with no user
// name, no password and no login dialog; stays open until destroyed. A failed
// open leaves it closed, and the next query tries again.
class TADOConnection {
 public:
  // Loads the driver manager (once per process). Throws EOleSysError
  // ("Error creating object.  Please verify ...") when it cannot be loaded.
  TADOConnection();
  // Closes the connection. REQUIRES: every query attached to it is gone.
  ~TADOConnection();
  TADOConnection(const TADOConnection&) = delete;
  TADOConnection& operator=(const TADOConnection&) = delete;

  WideString Provider = u"MSDASQL.1";
  // "Provider=...;Persist Security Info=False;Data Source=<DSN>": storing it
  // opens nothing. Open() takes the data-source name from its "Data Source"
  // pair (keywords without regard to letter case) and passes nothing else.
  WideString ConnectionString;
  bool LoginPrompt = true;     // no login dialog exists, so none is shown
  bool KeepConnection = true;  // the connection stays open between queries
  int ConnectionTimeout = 15;  // seconds, passed as the login time-out

  bool Connected() const;
  // Opens the connection if it is closed. Throws EADOError on failure and
  // stays closed.
  void Open();
  // REQUIRES: no query on this connection is open.
  void Close();

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// A field of the current row, read as text in code page 936; NULL reads as "".
class TField {
 public:
  AnsiString AsString;
  AnsiString FieldName;
};

// A parameter, bound as an ODBC text parameter (never spliced into the SQL).
class TParameter {
 public:
  AnsiString Value;
};

// A query attached to a connection that must outlive it. SQL text in code
// page 936, '?' markers for parameters in order. Open() runs it (opening the
// connection first when closed) and positions on the first row; Eof() is true
// past the last row and while closed. Open() on an open query does nothing.
// Running the same SQL again after Close() reuses the prepared statement.
// FieldByName looks a column up without regard to letter case and throws
// EDatabaseError("Field '<name>' not found") when absent; the returned field
// belongs to the query and holds the current row's value until Next(),
// Close() or destruction. The query is closed when destroyed, after success
// and failure alike.
class TADOQuery {
 public:
  explicit TADOQuery(TADOConnection* connection);
  ~TADOQuery();
  TADOQuery(const TADOQuery&) = delete;
  TADOQuery& operator=(const TADOQuery&) = delete;

  AnsiString SQL;
  // Set by the caller before Open(): one entry per '?' in SQL.
  std::vector<TParameter> Parameters;

  void Open();  // throws EADOError; the query stays closed on failure
  void Close();
  bool Active() const;
  bool Eof() const;
  void Next();                                  // throws EADOError
  TField* FieldByName(const AnsiString& name);  // throws EDatabaseError

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

#endif  // HERBAL_DATAACCESS_ADODB_H_
