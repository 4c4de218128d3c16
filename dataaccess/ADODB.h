// The data-access layer: one database connection and the query objects that
// run on it, over unixODBC's wide-character API.
//
// Errors are exceptions (EADOError, derived from Exception) whose Message is
// the description the driver manager or driver reported, with trailing blanks
// and full stops removed; without one, the system's message; without that,
// "OLE error %.8x". Text crosses this layer as AnsiString (code page 936);
// conversion to and from UTF-16 happens here, at the ODBC edge.
#ifndef HERBAL_DATAACCESS_ADODB_H_
#define HERBAL_DATAACCESS_ADODB_H_

#include <memory>
#include <vector>

#include "components/SysUtils.h"

class EADOError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EOleException"; }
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
  // Throws EOleSysError when the ODBC driver manager cannot be loaded.
  TADOConnection();
  ~TADOConnection();
  TADOConnection(const TADOConnection&) = delete;
  TADOConnection& operator=(const TADOConnection&) = delete;

  WideString Provider = u"MSDASQL.1";
  // "Provider=...;Persist Security Info=False;Data Source=<DSN>": storing it
  // opens nothing.
  WideString ConnectionString;
  bool LoginPrompt = true;
  bool KeepConnection = true;
  int ConnectionTimeout = 15;

  bool Connected() const;
  // Opens the connection if it is closed. Throws EADOError on failure.
  void Open();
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
// past the last row. FieldByName looks a column up without regard to letter
// case and throws EADOError("Field '<name>' not found") when absent. The
// query is closed when destroyed, after success and failure alike.
class TADOQuery {
 public:
  explicit TADOQuery(TADOConnection* connection);
  ~TADOQuery();
  TADOQuery(const TADOQuery&) = delete;
  TADOQuery& operator=(const TADOQuery&) = delete;

  AnsiString SQL;
  // Sized by the caller before Open(): one entry per '?' in SQL.
  std::vector<TParameter> Parameters;

  void Open();   // throws EADOError
  void Close();
  bool Active() const;
  bool Eof() const;
  void Next();   // throws EADOError
  TField* FieldByName(const AnsiString& name);  // throws EADOError

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

#endif  // HERBAL_DATAACCESS_ADODB_H_
