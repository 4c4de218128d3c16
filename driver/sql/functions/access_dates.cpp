#include "driver/sql/functions/access_dates.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace herbal::driver::sql {
namespace {

// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kDayZeroFromUnixEpoch = -25569;
constexpr int32_t kSecondsPerDay = 86400;

// Reads the pieces of a date or time text from left to right.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  void SkipBlanks() {
    while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // Up to `max_digits` digits; stores their count in *digits (0 when none).
  int Number(int max_digits, int* digits) {
    int value = 0;
    *digits = 0;
    while (*digits < max_digits && Peek() >= '0' && Peek() <= '9') {
      value = value * 10 + (text_[pos_++] - '0');
      ++*digits;
    }
    return value;
  }
  // A letter word (AM, PM, A, P) in any case, upper-cased.
  std::string Word() {
    std::string w;
    while ((Peek() >= 'a' && Peek() <= 'z') || (Peek() >= 'A' && Peek() <= 'Z')) {
      char c = text_[pos_++];
      w += static_cast<char>(c >= 'a' ? c - 32 : c);
    }
    return w;
  }
  // Whether digits followed by ':' start here (a time).
  bool TimeAhead() const {
    size_t i = pos_;
    while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9') ++i;
    return i > pos_ && i < text_.size() && text_[i] == ':';
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

struct TimeOfDay {
  int seconds = 0;  // may be 86400 after rounding a fraction up
};

// h:mm[:ss[.fraction]] [AM|PM]; `ampm` allows the suffix.
std::optional<TimeOfDay> ReadTime(Cursor* c, bool ampm, bool fraction, bool need_seconds) {
  int digits = 0;
  int hour = c->Number(2, &digits);
  if (digits == 0 || !c->Take(':')) return std::nullopt;
  int minute = c->Number(2, &digits);
  if (digits != 2) return std::nullopt;
  int second = 0;
  bool round_up = false;
  if (need_seconds && c->Peek() != ':') return std::nullopt;
  if (c->Take(':')) {
    second = c->Number(2, &digits);
    if (digits != 2) return std::nullopt;
    if (fraction && c->Take('.')) {
      int first = c->Number(1, &digits);
      if (digits == 0) return std::nullopt;
      round_up = first >= 5;
      while (c->Peek() >= '0' && c->Peek() <= '9') c->Number(1, &digits);
    }
  }
  if (ampm) {
    c->SkipBlanks();
    std::string word = c->Word();
    if (!word.empty()) {
      bool pm = word == "PM" || word == "P";
      if (!pm && word != "AM" && word != "A") return std::nullopt;
      if (hour < 1 || hour > 12) return std::nullopt;
      hour = hour % 12 + (pm ? 12 : 0);
    }
  }
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return TimeOfDay{hour * 3600 + minute * 60 + second + (round_up ? 1 : 0)};
}

std::optional<AccessDateTime> Combine(int year, int month, int day, const TimeOfDay& time) {
  auto value = MakeDateTime(year, month, day, 0, 0, 0);
  if (!value) return std::nullopt;
  value->seconds = time.seconds;
  if (value->seconds == kSecondsPerDay) {
    value->seconds = 0;
    ++value->days;
  }
  if (!InAccessRange(*value)) return std::nullopt;
  return value;
}

}  // namespace

int64_t DaysFromCivil(int year, int month, int day) {
  // Howard Hinnant's days_from_civil, then moved to Access's day zero.
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 - kDayZeroFromUnixEpoch;
}

CivilDate CivilFromDays(int64_t days) {
  const int64_t z = days + kDayZeroFromUnixEpoch + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return CivilDate{year, month, day};
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

int WeekdayOf(int64_t days) {
  // Day zero, 1899-12-30, was a Saturday (7).
  int64_t r = (days + 6) % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

std::optional<AccessDateTime> MakeDateTime(int year, int month, int day, int hour, int minute,
                                           int second) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59) {
    return std::nullopt;
  }
  return AccessDateTime{DaysFromCivil(year, month, day), hour * 3600 + minute * 60 + second};
}

bool InAccessRange(const AccessDateTime& value) {
  return value.days >= DaysFromCivil(kMinYear, 1, 1) &&
         value.days <= DaysFromCivil(kMaxYear, 12, 31);
}

std::optional<AccessDateTime> ParseAccessDate(std::string_view text) {
  Cursor c(text);
  c.SkipBlanks();
  if (c.TimeAhead()) {
    auto time = ReadTime(&c, true, true, false);
    c.SkipBlanks();
    if (!time || !c.AtEnd()) return std::nullopt;
    return Combine(1899, 12, 30, *time);
  }
  int d1 = 0, d2 = 0, d3 = 0;
  int n1 = c.Number(4, &d1);
  char sep = c.Peek();
  if (d1 == 0 || (sep != '/' && sep != '-') || !c.Take(sep)) return std::nullopt;
  int n2 = c.Number(2, &d2);
  if (d2 == 0 || !c.Take(sep)) return std::nullopt;
  int n3 = c.Number(4, &d3);
  if (d3 == 0) return std::nullopt;
  int year, month, day;
  if (d1 == 4) {  // yyyy-mm-dd or yyyy/mm/dd
    if (d3 > 2) return std::nullopt;
    year = n1, month = n2, day = n3;
  } else {  // m/d/yyyy or m/d/yy
    if (d1 > 2) return std::nullopt;
    month = n1, day = n2, year = n3;
    if (d3 <= 2) year += year < 30 ? 2000 : 1900;
    // A first number that cannot be a month is the day: Access reads
    // #13/1/2024# as 13 January 2024.
    if (month > 12 && day <= 12) std::swap(month, day);
  }
  TimeOfDay time;
  c.SkipBlanks();
  if (!c.AtEnd()) {
    auto t = ReadTime(&c, true, true, false);
    c.SkipBlanks();
    if (!t || !c.AtEnd()) return std::nullopt;
    time = *t;
  }
  return Combine(year, month, day, time);
}

std::optional<AccessDateTime> ParseOdbcDate(std::string_view text, OdbcDateKind kind) {
  Cursor c(text);
  c.SkipBlanks();
  int year = 1899, month = 12, day = 30;
  if (kind != OdbcDateKind::kTime) {
    int d1 = 0, d2 = 0, d3 = 0;
    year = c.Number(4, &d1);
    if (d1 != 4 || !c.Take('-')) return std::nullopt;
    month = c.Number(2, &d2);
    if (d2 == 0 || !c.Take('-')) return std::nullopt;
    day = c.Number(2, &d3);
    if (d3 == 0) return std::nullopt;
  }
  TimeOfDay time;
  if (kind != OdbcDateKind::kDate) {
    if (kind == OdbcDateKind::kTimestamp && !c.Take(' ')) return std::nullopt;
    c.SkipBlanks();
    auto t = ReadTime(&c, false, kind == OdbcDateKind::kTimestamp, true);
    if (!t) return std::nullopt;
    time = *t;
  }
  c.SkipBlanks();
  if (!c.AtEnd()) return std::nullopt;
  return Combine(year, month, day, time);
}

std::string EngineDateText(const AccessDateTime& value) {
  CivilDate d = CivilFromDays(value.days);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day,
                value.seconds / 3600, value.seconds / 60 % 60, value.seconds % 60);
  return buf;
}

std::optional<AccessDateTime> DateFromSerial(double serial) {
  if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6) return std::nullopt;
  double whole = std::trunc(serial);
  double fraction = std::fabs(serial - whole);
  AccessDateTime value{static_cast<int64_t>(whole),
                       static_cast<int32_t>(std::llround(fraction * kSecondsPerDay))};
  if (value.seconds >= kSecondsPerDay) {
    value.seconds -= kSecondsPerDay;
    ++value.days;
  }
  if (!InAccessRange(value)) return std::nullopt;
  return value;
}

double SerialFromDate(const AccessDateTime& value) {
  double fraction = static_cast<double>(value.seconds) / kSecondsPerDay;
  double days = static_cast<double>(value.days);
  return value.days < 0 ? days - fraction : days + fraction;
}

}  // namespace herbal::driver::sql
