// Access's built-in functions and the ODBC scalar functions, as SQLite
// functions on one connection.
//
// RegisterAccessFunctions adds, by their Access names: Choose, IsNull,
// IsNumeric, IsDate; UCase, LCase, Len, Left, Right, Mid, InStr, StrComp,
// Trim, LTrim, RTrim, Space, String, Chr, ChrW, Asc, AscW; Val, CStr, CInt,
// CLng, CByte, CBool, CSng, CDbl, CCur, CDate, DateValue, TimeValue; Abs
// (SQLite's), Int,
// Fix, Round, Sgn; Now, Date, Time, Year, Month, Day, Hour, Minute, Second,
// Weekday, DateAdd, DateDiff, DatePart, DateSerial, TimeSerial; Format; and
// the aggregates First, Last, StDev, StDevP, Var, VarP. It
// also adds what the translation of the dialect calls: access_concat for &,
// access_mod, access_intdiv, access_power, access_divide (floating-point,
// "division by zero" for a zero divisor), access_add (+: two texts join, a
// date and a number make a date), access_not/and/or/xor/eqv/imp (Access's
// bitwise operators on Long operands, with its truth tables for Null),
// access_truth(value, fn) (how IIf and Switch read a condition; IIf, Switch
// and Nz themselves are written as CASE and coalesce by the translation),
// access_number and access_date (a parameter bound as text and compared
// with a number or a date, converted as Access converts it); and the odbc_* functions that
// {fn ...} escapes become (the list is in the notes of the SQL engine).
//
// Semantics are Access's, in its queries:
//   - names are case-insensitive (as every SQLite function name); where
//     SQLite has a function of the same name and number of arguments
//     (round, trim, ltrim, rtrim, instr, date(), time(), format), Access's
//     replaces it;
//   - text lengths and positions count UTF-16 code units, as Access does: a
//     character outside the BMP counts 2; where Left, Right or Mid cut such
//     a pair, the half left over becomes U+FFFD (the engine's UTF-8 text
//     cannot hold half a character);
//   - InStr compares without regard to letter case (Access's default in
//     queries) unless its fourth argument is 0;
//   - Round, CInt, CLng and the operands of Mod and \ round halves to even;
//   - Null gives Null, except where Access reports "invalid use of Null"
//     (CStr, CInt, CLng, CDbl, CCur, CDate, Val ...) and IsNull;
//   - dates are the engine's text 'YYYY-MM-DD HH:MM:SS' in and out (a date
//     serial number is accepted too); Now, Date and Time read the local
//     clock and are the only functions not registered as deterministic;
//   - Format writes dates and numbers with US English settings, the same
//     settings Access reads #date# literals with;
//   - First and Last give the value of the first and last row of the group
//     in the order the rows arrive, Null or not; StDev and Var are the
//     sample standard deviation and variance (divided by n - 1, Null under
//     2 values), StDevP and VarP the population's (divided by n, Null with
//     no value); these four skip Null and read text as numbers.
// A bad argument makes the statement fail with "<Function>: <reason>".
// Returns OK, or an IOError naming the function SQLite refused to register
// (it only does when out of memory).
#ifndef HERBAL_DRIVER_SQL_ACCESS_FUNCTIONS_H_
#define HERBAL_DRIVER_SQL_ACCESS_FUNCTIONS_H_

#include <sqlite3.h>

#include <string_view>

#include "common/status.h"

namespace herbal::driver::sql {

// `database_name` is what {fn DATABASE()} returns (the connection keeps a
// copy). REQUIRES: db is an open connection.
herbal::Status RegisterAccessFunctions(sqlite3* db, std::string_view database_name = {});

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_ACCESS_FUNCTIONS_H_
