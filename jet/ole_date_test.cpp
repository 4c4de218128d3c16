#include "jet/ole_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace herbal::jet {
namespace {

TEST(OleDate, DaysAndTimeOfDayBothWays) {
  const struct {
    int64_t days, seconds;
    double date;
  } cases[] = {
      {0, 0, 0.0},
      {2, 43200, 2.5},
      {-1, 21600, -1.25},  // 1899-12-29 06:00: the fraction counts forward
      {-2, 0, -2.0},
      {36526, 0, 36526.0},
      {2958465, 86399, 2958465.0 + 86399.0 / 86400.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.date, OleDate(c.days, c.seconds)) << c.days << " " << c.seconds;
    int64_t days = 7, seconds = 7;
    ASSERT_TRUE(SplitOleDate(c.date, &days, &seconds)) << c.date;
    EXPECT_EQ(c.days, days) << c.date;
    EXPECT_EQ(c.seconds, seconds) << c.date;
  }
}

TEST(OleDate, SplitRoundsToTheSecondAndRefusesWhatIsNoDate) {
  int64_t days = 0, seconds = 0;
  ASSERT_TRUE(SplitOleDate(36526.999999, &days, &seconds));  // carries into the next day
  EXPECT_EQ(36527, days);
  EXPECT_EQ(0, seconds);
  ASSERT_TRUE(SplitOleDate(-1.9999999, &days, &seconds));
  EXPECT_EQ(-2, days);
  EXPECT_EQ(0, seconds);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), 3.0e6 + 1, -3.0e6 - 1}) {
    days = seconds = 7;
    EXPECT_FALSE(SplitOleDate(bad, &days, &seconds)) << bad;
    EXPECT_EQ(7, days);
  }
}

}  // namespace
}  // namespace herbal::jet
