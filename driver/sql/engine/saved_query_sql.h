// A saved query's MSysQueries rows turned back into the Access SQL it was
// made from, as Access shows it in SQL view: clauses on their own lines
// ("\r\n"), a final ';', joins nested as Access nests them. The rows' parts:
//   attribute 1: the kind (flag 1 select, 2 make-table, 3 append, 4 update,
//     5 delete, 6 crosstab, 7 data definition, 8 pass-through, 9 union;
//     Name1 the target table, Expression the SQL of kinds 7 and 8);
//   2: a parameter (Name1, Flag its type); 3: options (Flag: 1 all columns,
//   2 DISTINCT, 4 WITH OWNERACCESS OPTION, 8 DISTINCTROW; for a union 1 is
//   UNION ALL); 5: a table (Name1, Name2 its alias; Expression a union's
//   member); 6: a column (Expression, Name1 its alias, Name2 the column an
//   append or update sets; a crosstab's Flag 1 pivot, 2 row heading);
//   7: a join (Name1 and Name2 the tables, Expression the condition, Flag 1
//   INNER, 2 LEFT, 3 RIGHT); 8 WHERE; 9 GROUP BY; 10 HAVING; 11 ORDER BY
//   (Name1 "D": descending).
#ifndef HERBAL_DRIVER_SQL_ENGINE_SAVED_QUERY_SQL_H_
#define HERBAL_DRIVER_SQL_ENGINE_SAVED_QUERY_SQL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "driver/core/database.h"

namespace herbal::driver::sql {

struct QueryText {
  enum class Kind {
    kSelect,
    kUnion,
    kCrosstab,
    kMakeTable,
    kAppend,
    kUpdate,
    kDelete,
    kDataDefinition,
    kPassThrough,
  };
  Kind kind = Kind::kSelect;
  // The whole statement as Access shows it (PARAMETERS line included).
  std::u16string sql;
  // A select or union query's statement alone, without PARAMETERS and the
  // final ';': what a view or a call runs.
  std::u16string body;
  std::vector<std::u16string> parameters;  // their names, in declared order
  std::vector<uint8_t> parameter_types;    // their Jet types (layout.h's kType*)
  // Listed as a view: a select, union or crosstab query without parameters;
  // the others are procedures.
  bool view() const;
  // A query that would change the database (or run elsewhere): never run.
  bool action() const;
  // "SELECT", "DELETE", "make-table" ...: the kind in a message.
  const char* kind_name() const;
};

// The text of `query`. NotSupported "saved query NAME: ..." when its rows
// state no kind or one this reader does not know.
herbal::Status SavedQuerySql(const SavedQuery& query, QueryText* out);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_ENGINE_SAVED_QUERY_SQL_H_
