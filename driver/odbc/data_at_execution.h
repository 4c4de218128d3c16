// Parameters sent at execution (SQLBindParameter with SQL_DATA_AT_EXEC or
// SQL_LEN_DATA_AT_EXEC(n) in the length): SQLExecute returns SQL_NEED_DATA,
// then each SQLParamData names the next such parameter (by the value
// pointer it was bound with) and SQLPutData sends its value, in pieces for
// text and binary C types (joined before they are read, so a piece may end
// inside a UTF-8 sequence), in one call for the others. Once every
// parameter has its value, the last SQLParamData runs the statement.
#ifndef HERBAL_DRIVER_ODBC_DATA_AT_EXECUTION_H_
#define HERBAL_DRIVER_ODBC_DATA_AT_EXECUTION_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "driver/odbc/diagnostics.h"
#include "driver/odbc/odbc_headers.h"
#include "driver/odbc/value_conversion.h"

namespace herbal::odbc {

class DataAtExecution {
 public:
  // `parameters` are the statement's bindings ([number - 1], all present);
  // `offset` the parameter bind offset. Those sent at execution are taken.
  DataAtExecution(const std::vector<std::optional<ParameterBinding>>& parameters, SQLLEN offset);

  // Whether any parameter waits for its data.
  bool needed() const { return !pending_.empty(); }

  // Moves to the next parameter that waits for data; false when none is left.
  // *token is the value pointer it was bound with (offset applied).
  bool Next(SQLPOINTER* token);
  // Whether SQLParamData has named a parameter that SQLPutData fills.
  bool has_current() const { return current_ < pending_.size(); }

  // Adds a piece to the current parameter. `length` is a byte count,
  // SQL_NTS (text) or SQL_NULL_DATA. Errors: HY019 for a second piece of a
  // value that is neither text nor binary, HY020 for data after NULL (or
  // NULL after data), HY090 for an invalid length, HY009 for a null pointer.
  SQLRETURN Put(SQLPOINTER data, SQLLEN length, Diagnostics& diag);

  // The binding to read parameter `index` (0-based) from: the data sent for
  // it (NULL when SQLPutData sent nothing), or nullptr when it was not sent
  // at execution. Valid until the next call; read it with offset 0.
  const ParameterBinding* Binding(size_t index);

 private:
  struct Pending {
    size_t index;
    ParameterBinding bound;  // as SQLBindParameter recorded it
    SQLPOINTER token;
    bool put = false;   // SQLPutData was called
    bool null = false;  // it sent SQL_NULL_DATA
    std::string bytes;
    // What Binding() hands out: `bound` pointing at `bytes`.
    ParameterBinding sent;
    SQLLEN length = 0;
  };

  std::vector<Pending> pending_;
  size_t current_ = static_cast<size_t>(-1);  // index in pending_, or none yet
};

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_DATA_AT_EXECUTION_H_
