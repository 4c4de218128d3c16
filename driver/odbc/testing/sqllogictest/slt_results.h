// How sqllogictest writes and compares a query's result: each value formatted
// by its column type, the values sorted as the record asks, and compared
// with the expected values or with their count and MD5 hash.
#ifndef HERBAL_DRIVER_ODBC_TESTING_SQLLOGICTEST_SLT_RESULTS_H_
#define HERBAL_DRIVER_ODBC_TESTING_SQLLOGICTEST_SLT_RESULTS_H_

#include <optional>
#include <string>
#include <vector>

#include "driver/odbc/testing/sqllogictest/slt_script.h"

namespace herbal::sqllogictest {

// One value as text, as a client reads it; nullopt is NULL.
using Value = std::optional<std::string>;

// I: the number as a whole number, cut towards zero ("%lld"; text that is no
// number is 0, as SQLite reads it); R: "%.3f"; T: the text, "(empty)" for
// empty text and '@' for each byte outside printable ASCII. NULL is "NULL".
std::string FormatValue(char type, const Value& value);

// Sorts `values` (rows of `columns` values each, row after row) as `mode`
// asks: rowsort compares rows value by value, valuesort sorts every value.
void SortValues(SortMode mode, size_t columns, std::vector<std::string>* values);

// The MD5 of the values, each followed by a newline, in lower-case hex.
std::string HashValues(const std::vector<std::string>& values);

// Whether the formatted, sorted `actual` values are what `record` expects.
bool Matches(const Record& record, const std::vector<std::string>& actual);

}  // namespace herbal::sqllogictest

#endif  // HERBAL_DRIVER_ODBC_TESTING_SQLLOGICTEST_SLT_RESULTS_H_
