// What the Access functions share: reading arguments as Access converts
// them, writing results, and the table each group of functions registers.
// Internal to driver/sql.
//
// Text is UTF-16 here, the engine's encoding and the unit Access counts in.
// A number becomes text as VBA's CStr writes it (15 significant digits,
// "1E+20"); text becomes a number as VBA reads it ("  12 ", "1.5e3", "&H1F")
// or the function reports a type mismatch. Each reader that returns false
// has already set the error on the context.
#ifndef HERBAL_DRIVER_SQL_FUNCTION_SUPPORT_H_
#define HERBAL_DRIVER_SQL_FUNCTION_SUPPORT_H_

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/call_control.h"
#include "driver/sql/functions/access_dates.h"

namespace herbal::driver::sql::internal {

using ScalarFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

struct FunctionDef {
  const char* name;
  int args;  // -1: any number
  bool deterministic;
  ScalarFunction function;
};

std::span<const FunctionDef> LogicAndNumberFunctions();
std::span<const FunctionDef> TextFunctions();
std::span<const FunctionDef> DateFunctions();
std::span<const FunctionDef> FormatFunctions();

// An aggregate of one argument: SQLite calls `step` for each row of a group,
// then `final` once (also when a statement stops before the group's end).
struct AggregateDef {
  const char* name;
  bool deterministic;
  void (*step)(sqlite3_context*, int, sqlite3_value**);
  void (*final)(sqlite3_context*);
};

std::span<const AggregateDef> AggregateFunctions();

// A number as Access holds it: a whole number or a Double.
struct Number {
  bool integer = true;
  int64_t i = 0;
  double d = 0;
  double AsDouble() const { return integer ? static_cast<double>(i) : d; }
};

bool IsNull(sqlite3_value* v);

// Ends a function whose call should stop (ShouldStopCall()): SQLite stops
// the statement as interrupted, and the engine says why.
void StopFunction(sqlite3_context* ctx);

// Registers a scalar function or an aggregate so that an exception from its
// body (std::bad_alloc among them) becomes the function's error instead of
// unwinding through SQLite. `def` must live as long as the connection.
int RegisterGuarded(sqlite3* db, const FunctionDef& def);
int RegisterGuarded(sqlite3* db, const AggregateDef& def);

// The function's error: "<fn>: <what>".
void Fail(sqlite3_context* ctx, std::string_view fn, std::string_view what);

// VBA's reading of text as a number. nullopt when it is not one.
std::optional<Number> ParseNumber(std::u16string_view text);

// A number argument (REQUIRES: not NULL). Text is read with ParseNumber;
// anything else is a type mismatch.
bool NumberArg(sqlite3_context* ctx, std::string_view fn, sqlite3_value* v, Number* out);
// A number rounded half to even and checked against [min, max], as VBA
// converts an argument to Integer or Long.
bool WholeArg(sqlite3_context* ctx, std::string_view fn, sqlite3_value* v, int64_t min, int64_t max,
              int64_t* out);

// The UTF-16 text SQLite holds for `v` (converted by SQLite if need be);
// empty for NULL. Lives until `v` changes or its call returns.
std::u16string_view ValueText16(sqlite3_value* v);

// Text of any value (NULL gives empty text); numbers as CStr writes them.
std::u16string TextArg(sqlite3_value* v);
std::u16string NumberText(const Number& n);

// A date argument (REQUIRES: not NULL): date text in any form CDate reads,
// or a date serial number.
bool DateArg(sqlite3_context* ctx, std::string_view fn, sqlite3_value* v, AccessDateTime* out);
// Text CDate reads: the engine's form, the #literal# forms, or a number.
std::optional<AccessDateTime> ParseDateText(std::u16string_view text);

void ResultText(sqlite3_context* ctx, std::u16string_view text);
void ResultDate(sqlite3_context* ctx, std::string_view fn, const AccessDateTime& value);
void ResultNumber(sqlite3_context* ctx, const Number& n);
// Whether `units` UTF-16 code units fit the connection's length limit; sets
// SQLite's "string or blob too big" error when not.
bool FitsLength(sqlite3_context* ctx, int64_t units);

std::string Utf8(std::u16string_view text);
std::u16string Utf16(std::string_view ascii);

}  // namespace herbal::driver::sql::internal

#endif  // HERBAL_DRIVER_SQL_FUNCTION_SUPPORT_H_
