#include "driver/sql/functions/access_dates.h"

#include <gtest/gtest.h>

#include <limits>

namespace herbal::driver::sql {
namespace {

TEST(AccessDatesTest, DayZeroAndItsNeighbours) {
  EXPECT_EQ(0, DaysFromCivil(1899, 12, 30));
  EXPECT_EQ(2, DaysFromCivil(1900, 1, 1));
  EXPECT_EQ(-1, DaysFromCivil(1899, 12, 29));
  EXPECT_EQ(43831, DaysFromCivil(2020, 1, 1));
  for (int64_t d : {-657434LL, -1LL, 0LL, 59LL, 60LL, 43831LL, 2958465LL}) {
    CivilDate c = CivilFromDays(d);
    EXPECT_EQ(d, DaysFromCivil(c.year, c.month, c.day)) << d;
  }
  EXPECT_EQ(7, WeekdayOf(0));      // 1899-12-30 was a Saturday
  EXPECT_EQ(4, WeekdayOf(43831));  // 2020-01-01 a Wednesday
  EXPECT_EQ(6, WeekdayOf(-1));
}

TEST(AccessDatesTest, LiteralForms) {
  struct Case {
    const char* text;
    const char* engine;  // nullptr: refused
  };
  const Case cases[] = {
      {"1/2/2020", "2020-01-02 00:00:00"},
      {"12/31/1999 23:59:59", "1999-12-31 23:59:59"},
      {"1-2-2020", "2020-01-02 00:00:00"},
      {"2020-01-02", "2020-01-02 00:00:00"},
      {"2020/1/2 10:30", "2020-01-02 10:30:00"},
      {"2020-01-02 10:30:00 PM", "2020-01-02 22:30:00"},
      {"1/2/2020 12:00:00 AM", "2020-01-02 00:00:00"},
      {"1/2/2020 12:15 pm", "2020-01-02 12:15:00"},
      {"1/2/29", "2029-01-02 00:00:00"},
      {"1/2/30", "1930-01-02 00:00:00"},
      {"10:30:00", "1899-12-30 10:30:00"},
      {"  2:05 PM ", "1899-12-30 14:05:00"},
      {"2/29/2000", "2000-02-29 00:00:00"},
      {"2020-01-02 23:59:59.6", "2020-01-03 00:00:00"},
      {"12/31/9999", "9999-12-31 00:00:00"},
      {"2/29/1900", nullptr},
      {"13/1/2020", "2020-01-13 00:00:00"},  // no 13th month: day first
      {"13/13/2020", nullptr},
      {"1/32/2020", nullptr},
      {"1/1/99999", nullptr},
      {"1/1/0099", nullptr},  // before the year 100
      {"2020-01-02 24:00", nullptr},
      {"2020-01-02 10:60", nullptr},
      {"13:00 PM", nullptr},
      {"2020-01", nullptr},
      {"1/2/2020 x", nullptr},
      {"Jan 2, 2020", nullptr},
      {"", nullptr},
      {"2020-01-02T10:00", nullptr},
  };
  for (const Case& c : cases) {
    auto value = ParseAccessDate(c.text);
    if (c.engine == nullptr) {
      EXPECT_FALSE(value.has_value()) << c.text;
    } else {
      ASSERT_TRUE(value.has_value()) << c.text;
      EXPECT_EQ(c.engine, EngineDateText(*value)) << c.text;
    }
  }
}

TEST(AccessDatesTest, OdbcEscapeForms) {
  EXPECT_EQ("2020-01-02 00:00:00",
            EngineDateText(*ParseOdbcDate("2020-01-02", OdbcDateKind::kDate)));
  EXPECT_EQ("1899-12-30 10:11:12", EngineDateText(*ParseOdbcDate("10:11:12", OdbcDateKind::kTime)));
  EXPECT_EQ("2020-01-02 10:11:12",
            EngineDateText(*ParseOdbcDate("2020-01-02 10:11:12.000", OdbcDateKind::kTimestamp)));
  EXPECT_FALSE(ParseOdbcDate("1/2/2020", OdbcDateKind::kDate));
  EXPECT_FALSE(ParseOdbcDate("2020-01-02 10:11:12", OdbcDateKind::kDate));
  EXPECT_FALSE(ParseOdbcDate("10:11", OdbcDateKind::kTime));
  EXPECT_FALSE(ParseOdbcDate("10:11:12 PM", OdbcDateKind::kTime));
  EXPECT_FALSE(ParseOdbcDate("2020-01-02", OdbcDateKind::kTimestamp));
}

TEST(AccessDatesTest, SerialsAsAccessCountsThem) {
  struct Case {
    double serial;
    const char* engine;
  };
  const Case cases[] = {
      {0.0, "1899-12-30 00:00:00"},      {2.5, "1900-01-01 12:00:00"},
      {-1.25, "1899-12-29 06:00:00"},    {-0.5, "1899-12-30 12:00:00"},
      {43831.75, "2020-01-01 18:00:00"}, {0.99999999, "1899-12-31 00:00:00"},
  };
  for (const Case& c : cases) {
    auto value = DateFromSerial(c.serial);
    ASSERT_TRUE(value) << c.serial;
    EXPECT_EQ(c.engine, EngineDateText(*value)) << c.serial;
  }
  EXPECT_DOUBLE_EQ(-1.25, SerialFromDate(*DateFromSerial(-1.25)));
  EXPECT_DOUBLE_EQ(43831.75, SerialFromDate(*DateFromSerial(43831.75)));
  EXPECT_FALSE(DateFromSerial(1e300));
  EXPECT_FALSE(DateFromSerial(-700000));
  EXPECT_FALSE(DateFromSerial(std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
}  // namespace herbal::driver::sql
