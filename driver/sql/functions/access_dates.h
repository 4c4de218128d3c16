// Dates and times as the Access dialect and its functions see them.
//
// The engine keeps a Date/Time value as the text 'YYYY-MM-DD HH:MM:SS'
// (what SQLite's date functions take, and in time order when compared as
// text). A time without a date is on Access's day zero, 1899-12-30. Access
// keeps years 100 to 9999; nothing here makes a date outside them. Times
// have whole seconds: a fraction is rounded to the nearest second.
#ifndef HERBAL_DRIVER_SQL_ACCESS_DATES_H_
#define HERBAL_DRIVER_SQL_ACCESS_DATES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace herbal::driver::sql {

// A calendar day counted from Access's day zero (1899-12-30 is 0,
// 1900-01-01 is 2, 1899-12-29 is -1) and the seconds into that day.
struct AccessDateTime {
  int64_t days = 0;
  int32_t seconds = 0;  // 0 to 86399

  friend bool operator==(const AccessDateTime&, const AccessDateTime&) = default;
};

struct CivilDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

inline constexpr int kMinYear = 100;
inline constexpr int kMaxYear = 9999;

int64_t DaysFromCivil(int year, int month, int day);
CivilDate CivilFromDays(int64_t days);
int DaysInMonth(int year, int month);
// 1 (Sunday) to 7 (Saturday).
int WeekdayOf(int64_t days);

// Builds a value from its parts, checking each (month 1-12, a day the month
// has, hour 0-23, minute and second 0-59, year 100-9999); nullopt otherwise.
std::optional<AccessDateTime> MakeDateTime(int year, int month, int day, int hour, int minute,
                                           int second);
// Whether the value's year is one Access keeps.
bool InAccessRange(const AccessDateTime& value);

// The text of a #date# literal between its #s, as Access reads it with US
// settings: m/d/yyyy or m/d/yy (two-digit years 00-29 are 2000-2029, 30-99
// are 1930-1999), yyyy-mm-dd or yyyy/mm/dd, each with an optional time; or a
// time alone. Times are h:mm or h:mm:ss (a fraction of a second is rounded),
// 24-hour or with AM/PM. '-' may stand for '/' in the US form. A first number
// over 12 is the day when the second can be the month (#13/1/2024# is 13
// January). Returns nullopt for anything else.
std::optional<AccessDateTime> ParseAccessDate(std::string_view text);

// The value of an ODBC escape's text: {d 'yyyy-mm-dd'}, {t 'hh:mm:ss'},
// {ts 'yyyy-mm-dd hh:mm:ss[.fraction]'}. nullopt when the text has another form.
enum class OdbcDateKind { kDate, kTime, kTimestamp };
std::optional<AccessDateTime> ParseOdbcDate(std::string_view text, OdbcDateKind kind);

// 'YYYY-MM-DD HH:MM:SS' (without the quotes).
std::string EngineDateText(const AccessDateTime& value);

// Access's date serial: days since day zero plus the time as a fraction;
// before day zero the fraction counts forward from the day's start although
// the number is negative (-1.25 is 1899-12-29 06:00). nullopt for NaN or a
// value outside the years Access keeps.
std::optional<AccessDateTime> DateFromSerial(double serial);
double SerialFromDate(const AccessDateTime& value);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_ACCESS_DATES_H_
