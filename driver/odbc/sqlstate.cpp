#include "driver/odbc/sqlstate.h"

namespace herbal::odbc {
namespace {

using Code = herbal::Status::Code;

struct StatusRow {
  Code code;
  ErrorContext context;
  std::string_view sqlstate;
};

// The one place where a core error kind becomes an SQLSTATE.
// - NotFound while opening: the file is missing, so no connection (08001).
// - UnknownTable / UnknownColumn: a statement names a table (42S02) or a
//   column (42S22) that is not there.
// - InvalidArgument / Corruption / NotSupported: the file is not one we can
//   read; ODBC has no closer class than the general error (HY000).
// - AccessDenied: a refused database password (28000).
// - ReadOnly: a statement that would write is refused as an access
//   violation (42000) rather than a transaction state (25000): nothing about
//   a transaction is wrong, the statement itself is not allowed here.
// - IOError while opening: the file cannot be read, so no connection.
// - Timeout: a statement stopped at its query timeout (HYT00).
// - Cancelled: a statement stopped by SQLCancel from another thread (HY008).
// - ResourceLimit: a statement stopped at its connection's memory or value
//   size limit, which ODBC files under memory allocation errors (HY001).
constexpr StatusRow kStatusTable[] = {
    {Code::kNotFound, ErrorContext::kConnect, "08001"},
    {Code::kNotFound, ErrorContext::kStatement, "HY000"},
    {Code::kCorruption, ErrorContext::kConnect, "HY000"},
    {Code::kCorruption, ErrorContext::kStatement, "HY000"},
    {Code::kNotSupported, ErrorContext::kConnect, "HY000"},
    {Code::kNotSupported, ErrorContext::kStatement, "HY000"},
    {Code::kInvalidArgument, ErrorContext::kConnect, "HY000"},
    {Code::kInvalidArgument, ErrorContext::kStatement, "HY000"},
    {Code::kIOError, ErrorContext::kConnect, "08001"},
    {Code::kIOError, ErrorContext::kStatement, "HY000"},
    {Code::kSyntaxError, ErrorContext::kConnect, "HY000"},
    {Code::kSyntaxError, ErrorContext::kStatement, "42000"},
    {Code::kAccessDenied, ErrorContext::kConnect, "28000"},
    {Code::kAccessDenied, ErrorContext::kStatement, "28000"},
    {Code::kReadOnly, ErrorContext::kConnect, "HY000"},
    {Code::kReadOnly, ErrorContext::kStatement, "42000"},
    {Code::kUnknownTable, ErrorContext::kConnect, "HY000"},
    {Code::kUnknownTable, ErrorContext::kStatement, "42S02"},
    {Code::kUnknownColumn, ErrorContext::kConnect, "HY000"},
    {Code::kUnknownColumn, ErrorContext::kStatement, "42S22"},
    {Code::kTimeout, ErrorContext::kConnect, "HYT00"},
    {Code::kTimeout, ErrorContext::kStatement, "HYT00"},
    {Code::kCancelled, ErrorContext::kConnect, "HY008"},
    {Code::kCancelled, ErrorContext::kStatement, "HY008"},
    {Code::kResourceLimit, ErrorContext::kConnect, "HY001"},
    {Code::kResourceLimit, ErrorContext::kStatement, "HY001"},
};

struct DriverRow {
  DriverError error;
  SqlStateAndText info;
};

constexpr DriverRow kDriverTable[] = {
    {DriverError::kStringTruncated, {"01004", "String data, right truncated"}},
    {DriverError::kOptionValueChanged, {"01S02", "Option value changed"}},
    {DriverError::kFetchBeforeFirstRowset,
     {"01S06", "Attempt to fetch before the result set returned the first rowset"}},
    {DriverError::kFractionalTruncation, {"01S07", "Fractional truncation"}},
    {DriverError::kWrongParameterCount, {"07002", "COUNT field incorrect"}},
    {DriverError::kRestrictedDataType, {"07006", "Restricted data type attribute violation"}},
    {DriverError::kInvalidDescriptorIndex, {"07009", "Invalid descriptor index"}},
    {DriverError::kConnectionInUse, {"08002", "Connection name in use"}},
    {DriverError::kConnectionNotOpen, {"08003", "Connection not open"}},
    {DriverError::kIndicatorRequired, {"22002", "Indicator variable required but not supplied"}},
    {DriverError::kNumericOutOfRange, {"22003", "Numeric value out of range"}},
    {DriverError::kDatetimeOverflow, {"22008", "Datetime field overflow"}},
    {DriverError::kInvalidCharacterValue, {"22018", "Invalid character value for cast"}},
    {DriverError::kInvalidCursorState, {"24000", "Invalid cursor state"}},
    {DriverError::kGeneral, {"HY000", "General error"}},
    {DriverError::kMemory, {"HY001", "Memory allocation error"}},
    {DriverError::kInvalidNullPointer, {"HY009", "Invalid use of null pointer"}},
    {DriverError::kFunctionSequence, {"HY010", "Function sequence error"}},
    {DriverError::kPiecesOfFixedValue,
     {"HY019", "Non-character and non-binary data sent in pieces"}},
    {DriverError::kConcatenateNull, {"HY020", "Attempt to concatenate a null value"}},
    {DriverError::kInvalidArgumentValue, {"HY024", "Invalid attribute value"}},
    {DriverError::kInvalidBufferLength, {"HY090", "Invalid string or buffer length"}},
    {DriverError::kInvalidAttribute, {"HY092", "Invalid attribute/option identifier"}},
    {DriverError::kInvalidInfoType, {"HY096", "Information type out of range"}},
    {DriverError::kInvalidFetchType, {"HY106", "Fetch type out of range"}},
    {DriverError::kRowOutOfRange, {"HY107", "Row value out of range"}},
    {DriverError::kInvalidCursorPosition, {"HY109", "Invalid cursor position"}},
    {DriverError::kInvalidBookmark, {"HY111", "Invalid bookmark value"}},
    {DriverError::kFeatureNotImplemented, {"HYC00", "Optional feature not implemented"}},
    {DriverError::kDataSourceNotFound,
     {"IM002", "Data source name not found and no default driver specified"}},
};

}  // namespace

SqlStateAndText Describe(DriverError error) {
  for (const DriverRow& row : kDriverTable) {
    if (row.error == error) return row.info;
  }
  return {"HY000", "General error"};
}

std::string_view SqlStateFor(const herbal::Status& status, ErrorContext context) {
  for (const StatusRow& row : kStatusTable) {
    if (row.code == status.code() && row.context == context) return row.sqlstate;
  }
  return "HY000";
}

}  // namespace herbal::odbc
