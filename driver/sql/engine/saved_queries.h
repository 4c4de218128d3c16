// The file's saved queries as the engine runs them.
//
// - A select, union or crosstab query without parameters reads as a view:
//   a statement naming it (SELECT * FROM [Query], a query on a query) gets
//   it as a common table expression, with every saved query it uses in
//   turn. (A SQLite view could not use the file's tables, which SQLite does
//   not trust inside a schema.)
// - {call Query(a, b)} runs a select-type query with its parameters (in
//   their declared order) bound to the arguments given (? markers or
//   literals); {call Query} one without parameters.
// - Action queries (make-table, append, update, delete, data definition,
//   pass-through) are never run: ReadOnly "the database is read-only: NAME
//   is a delete query".
// - A query whose SQL the dialect cannot run (a crosstab's TRANSFORM ...
//   PIVOT, say) stays listed; naming it gives the dialect's reason.
#ifndef HERBAL_DRIVER_SQL_ENGINE_SAVED_QUERIES_H_
#define HERBAL_DRIVER_SQL_ENGINE_SAVED_QUERIES_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "driver/core/database.h"
#include "driver/sql/engine/saved_query_sql.h"

namespace herbal::driver::sql {

class SavedQueries {
 public:
  // Takes the file's current queries; translates each view's SQL.
  void Load(std::vector<SavedQuery> queries);
  const std::vector<SavedQuery>& queries() const { return queries_; }

  // `sqlite_sql` (translated) with the saved queries it names, and those they
  // name, prepended as common table expressions; unchanged when it names
  // none. Names that are also tables of `tables` stay the tables'.
  std::string Expand(std::string_view sqlite_sql) const;

  // When `access_sql` is an ODBC procedure call ({call NAME(...)}): *is_call
  // and the Access SQL to run in *out, or the error (UnknownTable "no such
  // query: NAME", ReadOnly for an action query, InvalidArgument for a wrong
  // number of arguments). Otherwise *is_call false and OK.
  herbal::Status Call(std::string_view access_sql, bool* is_call, std::string* out) const;

  // Why the saved query `name` cannot be read as a table (a parameter or
  // action query, SQL the dialect refuses); OK when no such query.
  herbal::Status Unavailable(std::u16string_view name) const;

 private:
  struct Entry {
    std::u16string name;
    QueryText text;
    herbal::Status status;  // why it is no view (OK: a view)
    std::string sqlite;     // a view's translated body
  };
  const Entry* Find(std::u16string_view name) const;
  void AddWithDependencies(const Entry& e, std::vector<const Entry*>* order, int depth) const;

  std::vector<SavedQuery> queries_;
  std::vector<Entry> entries_;
};

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_ENGINE_SAVED_QUERIES_H_
