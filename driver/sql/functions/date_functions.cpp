// Access's date and time functions and ODBC's time and date functions, over
// the engine's date text.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "driver/sql/functions/function_support.h"

namespace herbal::driver::sql::internal {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t TotalSeconds(const AccessDateTime& d) { return d.days * kSecondsPerDay + d.seconds; }

AccessDateTime FromTotalSeconds(int64_t total) {
  int64_t days = FloorDiv(total, kSecondsPerDay);
  return AccessDateTime{days, static_cast<int32_t>(total - days * kSecondsPerDay)};
}

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (IsNull(argv[i])) return true;
  }
  return false;
}

enum class Interval {
  kYear,
  kQuarter,
  kMonth,
  kDayOfYear,
  kDay,
  kWeekday,
  kWeek,
  kHour,
  kMinute,
  kSecond
};

bool IntervalArg(sqlite3_context* ctx, std::string_view fn, sqlite3_value* v, Interval* out) {
  static constexpr std::pair<std::string_view, Interval> kIntervals[] = {
      {"yyyy", Interval::kYear},   {"q", Interval::kQuarter}, {"m", Interval::kMonth},
      {"y", Interval::kDayOfYear}, {"d", Interval::kDay},     {"w", Interval::kWeekday},
      {"ww", Interval::kWeek},     {"h", Interval::kHour},    {"n", Interval::kMinute},
      {"s", Interval::kSecond}};
  std::string text = IsNull(v) ? std::string() : Utf8(TextArg(v));
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const auto& [name, interval] : kIntervals) {
    if (text == name) {
      *out = interval;
      return true;
    }
  }
  Fail(ctx, fn,
       "invalid procedure call: '" + text +
           "' is not an interval (yyyy, q, m, y, d, w, ww, h, n "
           "or s)");
  return false;
}

// An optional "first day of the week" (1 = Sunday to 7) or "first week of the
// year" (1 = the one with January 1, 2 = the first with four days, 3 = the
// first full week) argument at `index`: absent or 0 means 1, as the system.
bool FirstOfArg(sqlite3_context* ctx, std::string_view fn, int argc, sqlite3_value** argv,
                int index, int64_t max, int* out) {
  *out = 1;
  if (argc <= index) return true;
  if (IsNull(argv[index])) {
    Fail(ctx, fn, "invalid use of Null");
    return false;
  }
  int64_t n;
  if (!WholeArg(ctx, fn, argv[index], 0, max, &n)) return false;
  *out = n == 0 ? 1 : static_cast<int>(n);
  return true;
}

constexpr int64_t kLastWeekday = 7;   // first day of the week: 1 (Sunday) to 7
constexpr int64_t kLastWeekRule = 3;  // first week of the year: 1 to 3

int WeekdayFrom(int64_t days, int first_day) { return (WeekdayOf(days) - first_day + 7) % 7 + 1; }

int64_t WeekStart(int64_t days, int first_day) { return days - (WeekdayFrom(days, first_day) - 1); }

int WeekOfYear(int64_t days, int first_day, int first_week) {
  int year = CivilFromDays(days).year;
  for (int attempt = 0; attempt < 2; ++attempt, --year) {
    int64_t jan1 = DaysFromCivil(year, 1, 1);
    int64_t start = WeekStart(jan1, first_day);
    int days_in_first = static_cast<int>(start + 7 - jan1);
    if ((first_week == 2 && days_in_first < 4) || (first_week == 3 && days_in_first < 7)) {
      start += 7;
    }
    if (days >= start) return static_cast<int>((days - start) / 7) + 1;
  }
  return 1;
}

int Quarter(int month) { return (month - 1) / 3 + 1; }

AccessDateTime LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  AccessDateTime d;
  d.days = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  d.seconds = local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
  return d;
}

void Now(sqlite3_context* ctx, int, sqlite3_value**) { ResultDate(ctx, "Now", LocalNow()); }

void Date(sqlite3_context* ctx, int, sqlite3_value**) {
  AccessDateTime d = LocalNow();
  d.seconds = 0;
  ResultDate(ctx, "Date", d);
}

void Time(sqlite3_context* ctx, int, sqlite3_value**) {
  AccessDateTime d = LocalNow();
  d.days = 0;
  ResultDate(ctx, "Time", d);
}

// Year, Month, ... Second, and the ODBC parts: one function per part.
enum class Part { kYear, kMonth, kDay, kHour, kMinute, kSecond, kDayOfYear, kQuarter, kWeek };

template <Part kPart>
void DatePartFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  static constexpr const char* kNames[] = {"Year",   "Month",     "Day",     "Hour", "Minute",
                                           "Second", "DAYOFYEAR", "QUARTER", "WEEK"};
  if (IsNull(argv[0])) return;
  AccessDateTime d;
  if (!DateArg(ctx, kNames[static_cast<int>(kPart)], argv[0], &d)) return;
  CivilDate c = CivilFromDays(d.days);
  int64_t r = 0;
  switch (kPart) {
    case Part::kYear:
      r = c.year;
      break;
    case Part::kMonth:
      r = c.month;
      break;
    case Part::kDay:
      r = c.day;
      break;
    case Part::kHour:
      r = d.seconds / 3600;
      break;
    case Part::kMinute:
      r = d.seconds / 60 % 60;
      break;
    case Part::kSecond:
      r = d.seconds % 60;
      break;
    case Part::kDayOfYear:
      r = d.days - DaysFromCivil(c.year, 1, 1) + 1;
      break;
    case Part::kQuarter:
      r = Quarter(c.month);
      break;
    case Part::kWeek:
      r = WeekOfYear(d.days, 1, 1);
      break;
  }
  sqlite3_result_int64(ctx, r);
}

void Weekday(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  int first_day;
  if (!FirstOfArg(ctx, "Weekday", argc, argv, 1, kLastWeekday, &first_day)) return;
  if (IsNull(argv[0])) return;
  AccessDateTime d;
  if (DateArg(ctx, "Weekday", argv[0], &d)) {
    sqlite3_result_int(ctx, WeekdayFrom(d.days, first_day));
  }
}

template <bool kMonth>
void NameOf(sqlite3_context* ctx, int, sqlite3_value** argv) {
  static constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
  if (IsNull(argv[0])) return;
  AccessDateTime d;
  if (!DateArg(ctx, kMonth ? "MONTHNAME" : "DAYNAME", argv[0], &d)) return;
  const char* name =
      kMonth ? kMonths[CivilFromDays(d.days).month - 1] : kDays[WeekdayOf(d.days) - 1];
  sqlite3_result_text(ctx, name, -1, SQLITE_STATIC);
}

// Adds months, keeping the day unless the month is shorter (Jan 31 + 1 month
// is the last day of February).
bool AddMonths(const AccessDateTime& d, int64_t months, AccessDateTime* out) {
  CivilDate c = CivilFromDays(d.days);
  int64_t total = static_cast<int64_t>(c.year) * 12 + (c.month - 1) + months;
  int64_t year = FloorDiv(total, 12);
  if (year < kMinYear || year > kMaxYear) return false;
  int month = static_cast<int>(total - year * 12) + 1;
  int day = std::min(c.day, DaysInMonth(static_cast<int>(year), month));
  *out = AccessDateTime{DaysFromCivil(static_cast<int>(year), month, day), d.seconds};
  return true;
}

void DateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Interval interval;
  if (!IntervalArg(ctx, "DateAdd", argv[0], &interval)) return;
  if (AnyNull(3, argv)) return;
  Number n;
  if (!NumberArg(ctx, "DateAdd", argv[1], &n)) return;
  AccessDateTime d;
  if (!DateArg(ctx, "DateAdd", argv[2], &d)) return;
  // A fraction of an interval is dropped, as Access does.
  double whole = n.integer ? static_cast<double>(n.i) : std::trunc(n.d);
  if (!(std::fabs(whole) < 1e12)) return Fail(ctx, "DateAdd", "overflow");
  const int64_t k = static_cast<int64_t>(whole);
  AccessDateTime r = d;
  bool ok = true;
  switch (interval) {
    case Interval::kYear:
      ok = AddMonths(d, k * 12, &r);
      break;
    case Interval::kQuarter:
      ok = AddMonths(d, k * 3, &r);
      break;
    case Interval::kMonth:
      ok = AddMonths(d, k, &r);
      break;
    case Interval::kDayOfYear:
    case Interval::kDay:
    case Interval::kWeekday:
      r.days += k;
      break;
    case Interval::kWeek:
      r.days += 7 * k;
      break;
    case Interval::kHour:
      r = FromTotalSeconds(TotalSeconds(d) + 3600 * k);
      break;
    case Interval::kMinute:
      r = FromTotalSeconds(TotalSeconds(d) + 60 * k);
      break;
    case Interval::kSecond:
      r = FromTotalSeconds(TotalSeconds(d) + k);
      break;
  }
  if (!ok) return Fail(ctx, "DateAdd", "overflow: the date falls outside the years 100 to 9999");
  ResultDate(ctx, "DateAdd", r);
}

// DateDiff counts the boundaries of the interval between the two dates
// (years, quarters, months, days, the first days of weeks, hours ...); "w"
// counts whole weeks.
void DateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Interval interval;
  if (!IntervalArg(ctx, "DateDiff", argv[0], &interval)) return;
  int first_day, first_week;
  if (!FirstOfArg(ctx, "DateDiff", argc, argv, 3, kLastWeekday, &first_day) ||
      !FirstOfArg(ctx, "DateDiff", argc, argv, 4, kLastWeekRule, &first_week)) {
    return;
  }
  if (AnyNull(3, argv)) return;
  AccessDateTime a, b;
  if (!DateArg(ctx, "DateDiff", argv[1], &a) || !DateArg(ctx, "DateDiff", argv[2], &b)) return;
  CivilDate ca = CivilFromDays(a.days), cb = CivilFromDays(b.days);
  int64_t r = 0;
  switch (interval) {
    case Interval::kYear:
      r = cb.year - ca.year;
      break;
    case Interval::kQuarter:
      r = (cb.year * 4 + Quarter(cb.month)) - (ca.year * 4 + Quarter(ca.month));
      break;
    case Interval::kMonth:
      r = (cb.year * 12 + cb.month) - (ca.year * 12 + ca.month);
      break;
    case Interval::kDayOfYear:
    case Interval::kDay:
      r = b.days - a.days;
      break;
    case Interval::kWeekday:
      r = (b.days - a.days) / 7;
      break;
    case Interval::kWeek:
      r = (WeekStart(b.days, first_day) - WeekStart(a.days, first_day)) / 7;
      break;
    case Interval::kHour:
      r = FloorDiv(TotalSeconds(b), 3600) - FloorDiv(TotalSeconds(a), 3600);
      break;
    case Interval::kMinute:
      r = FloorDiv(TotalSeconds(b), 60) - FloorDiv(TotalSeconds(a), 60);
      break;
    case Interval::kSecond:
      r = TotalSeconds(b) - TotalSeconds(a);
      break;
  }
  sqlite3_result_int64(ctx, r);
}

void DatePart(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Interval interval;
  if (!IntervalArg(ctx, "DatePart", argv[0], &interval)) return;
  int first_day, first_week;
  if (!FirstOfArg(ctx, "DatePart", argc, argv, 2, kLastWeekday, &first_day) ||
      !FirstOfArg(ctx, "DatePart", argc, argv, 3, kLastWeekRule, &first_week)) {
    return;
  }
  if (IsNull(argv[1])) return;
  AccessDateTime d;
  if (!DateArg(ctx, "DatePart", argv[1], &d)) return;
  CivilDate c = CivilFromDays(d.days);
  int64_t r = 0;
  switch (interval) {
    case Interval::kYear:
      r = c.year;
      break;
    case Interval::kQuarter:
      r = Quarter(c.month);
      break;
    case Interval::kMonth:
      r = c.month;
      break;
    case Interval::kDayOfYear:
      r = d.days - DaysFromCivil(c.year, 1, 1) + 1;
      break;
    case Interval::kDay:
      r = c.day;
      break;
    case Interval::kWeekday:
      r = WeekdayFrom(d.days, first_day);
      break;
    case Interval::kWeek:
      r = WeekOfYear(d.days, first_day, first_week);
      break;
    case Interval::kHour:
      r = d.seconds / 3600;
      break;
    case Interval::kMinute:
      r = d.seconds / 60 % 60;
      break;
    case Interval::kSecond:
      r = d.seconds % 60;
      break;
  }
  sqlite3_result_int64(ctx, r);
}

// DateSerial(year, month, day): months and days beyond their range carry
// over (month 13 is January of the next year, day 0 the last of the month
// before); years 0-29 are 2000-2029 and 30-99 are 1930-1999.
void DateSerial(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(3, argv)) return Fail(ctx, "DateSerial", "invalid use of Null");
  int64_t y, m, d;
  constexpr int64_t kBound = 1000000;
  if (!WholeArg(ctx, "DateSerial", argv[0], -kBound, kBound, &y) ||
      !WholeArg(ctx, "DateSerial", argv[1], -kBound, kBound, &m) ||
      !WholeArg(ctx, "DateSerial", argv[2], -kBound * 40, kBound * 40, &d)) {
    return;
  }
  if (y >= 0 && y <= 29) y += 2000;
  if (y >= 30 && y <= 99) y += 1900;
  int64_t total = y * 12 + (m - 1);
  int64_t year = FloorDiv(total, 12);
  int month = static_cast<int>(total - year * 12) + 1;
  AccessDateTime r{DaysFromCivil(static_cast<int>(year), month, 1) + (d - 1), 0};
  ResultDate(ctx, "DateSerial", r);
}

void TimeSerial(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(3, argv)) return Fail(ctx, "TimeSerial", "invalid use of Null");
  int64_t h, m, s;
  constexpr int64_t kBound = 100000000;
  if (!WholeArg(ctx, "TimeSerial", argv[0], -kBound, kBound, &h) ||
      !WholeArg(ctx, "TimeSerial", argv[1], -kBound, kBound, &m) ||
      !WholeArg(ctx, "TimeSerial", argv[2], -kBound, kBound, &s)) {
    return;
  }
  ResultDate(ctx, "TimeSerial", FromTotalSeconds(h * 3600 + m * 60 + s));
}

constexpr FunctionDef kFunctions[] = {
    {"now", 0, false, Now},
    {"date", 0, false, Date},
    {"time", 0, false, Time},
    {"year", 1, true, DatePartFn<Part::kYear>},
    {"month", 1, true, DatePartFn<Part::kMonth>},
    {"day", 1, true, DatePartFn<Part::kDay>},
    {"hour", 1, true, DatePartFn<Part::kHour>},
    {"minute", 1, true, DatePartFn<Part::kMinute>},
    {"second", 1, true, DatePartFn<Part::kSecond>},
    {"odbc_dayofyear", 1, true, DatePartFn<Part::kDayOfYear>},
    {"odbc_quarter", 1, true, DatePartFn<Part::kQuarter>},
    {"odbc_week", 1, true, DatePartFn<Part::kWeek>},
    {"odbc_dayname", 1, true, NameOf<false>},
    {"odbc_monthname", 1, true, NameOf<true>},
    {"weekday", 1, true, Weekday},
    {"weekday", 2, true, Weekday},
    {"dateadd", 3, true, DateAdd},
    {"datediff", 3, true, DateDiff},
    {"datediff", 4, true, DateDiff},
    {"datediff", 5, true, DateDiff},
    {"datepart", 2, true, DatePart},
    {"datepart", 3, true, DatePart},
    {"datepart", 4, true, DatePart},
    {"dateserial", 3, true, DateSerial},
    {"timeserial", 3, true, TimeSerial},
};

}  // namespace

std::span<const FunctionDef> DateFunctions() { return kFunctions; }

}  // namespace herbal::driver::sql::internal
