#include "driver/core/value_decoder.h"

#include <gtest/gtest.h>

#include "common/unicode.h"

namespace herbal::driver {
namespace {

TEST(FormatOleDate, Dates) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "1899-12-30 00:00:00"},
      {2.5, "1900-01-01 12:00:00"},
      {-1.25, "1899-12-29 06:00:00"},  // before the epoch the fraction still counts forward
      {36526.0, "2000-01-01 00:00:00"},
      {36526.999999, "2000-01-02 00:00:00"},  // rounded to the second
      {44568.6769, "2022-01-07 16:14:44"},
      {2958465.0, "9999-12-31 00:00:00"},
  };
  for (const auto& [date, text] : cases) EXPECT_EQ(text, Utf16ToUtf8(FormatOleDate(date))) << date;
}

}  // namespace
}  // namespace herbal::driver
