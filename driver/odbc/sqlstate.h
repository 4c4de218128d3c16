// Every SQLSTATE the driver reports comes from this file: one table maps the
// core's Status kinds to SQLSTATEs, another lists the boundary's own
// conditions (call order, buffers, conversions) with their standard texts.
#ifndef HERBAL_DRIVER_ODBC_SQLSTATE_H_
#define HERBAL_DRIVER_ODBC_SQLSTATE_H_

#include <string>
#include <string_view>

#include "common/status.h"

namespace herbal::odbc {

// Conditions that the boundary itself detects.
enum class DriverError {
  kStringTruncated,         // 01004
  kOptionValueChanged,      // 01S02
  kFetchBeforeFirstRowset,  // 01S06
  kFractionalTruncation,    // 01S07
  kWrongParameterCount,     // 07002
  kRestrictedDataType,      // 07006
  kInvalidDescriptorIndex,  // 07009
  kConnectionInUse,         // 08002
  kConnectionNotOpen,       // 08003
  kIndicatorRequired,       // 22002
  kNumericOutOfRange,       // 22003
  kDatetimeOverflow,        // 22008
  kInvalidCharacterValue,   // 22018
  kInvalidCursorState,      // 24000
  kGeneral,                 // HY000
  kMemory,                  // HY001
  kInvalidNullPointer,      // HY009
  kFunctionSequence,        // HY010
  kPiecesOfFixedValue,      // HY019
  kConcatenateNull,         // HY020
  kInvalidArgumentValue,    // HY024
  kInvalidBufferLength,     // HY090
  kInvalidAttribute,        // HY092
  kInvalidInfoType,         // HY096
  kInvalidFetchType,        // HY106
  kRowOutOfRange,           // HY107
  kInvalidCursorPosition,   // HY109
  kInvalidBookmark,         // HY111
  kFeatureNotImplemented,   // HYC00
  kDataSourceNotFound,      // IM002
};

// Where a core error happened: the same kind means different things when
// opening the file and when running a statement.
enum class ErrorContext { kConnect, kStatement };

struct SqlStateAndText {
  std::string_view sqlstate;
  std::string_view text;  // the standard text; callers may append detail
};

// The SQLSTATE and standard text of a boundary condition.
SqlStateAndText Describe(DriverError error);

// The SQLSTATE for a non-OK core status, chosen by its kind and context
// alone, never by its message.
std::string_view SqlStateFor(const herbal::Status& status, ErrorContext context);

// The prefix of every message the driver writes, naming the component as
// ODBC drivers do.
inline constexpr std::string_view kMessagePrefix = "[Herbal][Access Driver]";

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_SQLSTATE_H_
