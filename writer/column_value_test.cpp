#include "writer/column_value.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/hex.h"

namespace herbal::writer {
namespace {

using herbal::testing::Hex;

TEST(EncodeColumnValue, StoredBytesOfEachType) {
  const struct {
    ColumnType type;
    const char* text;
    const char* hex;  // little-endian, as stored
  } cases[] = {
      {ColumnType::kByte, "0", "00"},
      {ColumnType::kByte, "+255", "ff"},
      {ColumnType::kInteger, "-32768", "0080"},
      {ColumnType::kInteger, "32767", "ff7f"},
      {ColumnType::kInteger, "-1", "ffff"},
      {ColumnType::kLong, "-2147483648", "00000080"},
      {ColumnType::kLong, "+2147483647", "ffffff7f"},
      {ColumnType::kSingle, "-1.5", "0000c0bf"},
      {ColumnType::kSingle, "0.1", "cdcccc3d"},  // the nearest float
      {ColumnType::kSingle, "3.4028235E38", "ffff7f7f"},
      {ColumnType::kSingle, "1.", "0000803f"},
      {ColumnType::kSingle, "0", "00000000"},
      {ColumnType::kDouble, ".5", "000000000000e03f"},
      {ColumnType::kDouble, "2.5e-3", "7b14ae47e17a643f"},
      {ColumnType::kDouble, "-0.0", "0000000000000080"},
      {ColumnType::kDouble, "4.9E-324", "0100000000000000"},
      {ColumnType::kCurrency, "12.34", "08e2010000000000"},
      {ColumnType::kCurrency, "-0.0001", "ffffffffffffffff"},
      {ColumnType::kCurrency, "922337203685477.5807", "ffffffffffffff7f"},
      {ColumnType::kCurrency, "-922337203685477.5808", "0000000000000080"},
      {ColumnType::kDateTime, "1899-12-30", "0000000000000000"},
      {ColumnType::kDateTime, "1900-01-01 12:00", "0000000000000440"},     // 2.5
      {ColumnType::kDateTime, "1899-12-29 06:00:00", "000000000000f4bf"},  // -1.25
      {ColumnType::kDateTime, "2000-01-01T00:00:00", "00000000c0d5e140"},  // 36526
      {ColumnType::kYesNo, "Yes", ""},
  };
  for (const auto& c : cases) {
    std::string bytes = "unset";
    bool yes = false;
    Status s = EncodeColumnValue(c.type, c.text, &bytes, &yes);
    ASSERT_TRUE(s.ok()) << c.text << ": " << s.ToString();
    EXPECT_EQ(c.hex, Hex(bytes)) << c.text;
  }
}

TEST(EncodeColumnValue, YesNoWords) {
  const std::pair<const char*, bool> cases[] = {
      {"Yes", true}, {"yes", true},    {"TRUE", true}, {"1", true},
      {"No", false}, {"false", false}, {"0", false},
  };
  for (const auto& [text, expected] : cases) {
    std::string bytes;
    bool yes = !expected;
    ASSERT_TRUE(EncodeColumnValue(ColumnType::kYesNo, text, &bytes, &yes).ok()) << text;
    EXPECT_EQ(expected, yes) << text;
  }
}

TEST(EncodeColumnValue, RefusesWhatTheTypeCannotHoldExactly) {
  const std::string byte = " is not a Byte (0 to 255)";
  const std::string integer = " is not an Integer (-32768 to 32767)";
  const std::string single =
      " is not a Single (a decimal number such as -1.5 or 2.5E-3, from 1.4E-45 to 3.4E+38 in "
      "size, or 0)";
  const std::string dbl =
      " is not a Double (a decimal number such as -1.5 or 2.5E-3, from 4.9E-324 to 1.8E+308 in "
      "size, or 0)";
  const std::string currency =
      " is not a Currency value (a decimal number with at most 4 decimal places, from "
      "-922337203685477.5808 to 922337203685477.5807)";
  const std::string date =
      " is not a Date/Time (YYYY-MM-DD, YYYY-MM-DD HH:MM or YYYY-MM-DD HH:MM:SS, years 100 to "
      "9999)";
  const std::string yes_no = " is not a Yes/No value (Yes, No, True, False, 1 or 0)";
  const struct {
    ColumnType type;
    std::string text, message;
  } cases[] = {
      {ColumnType::kByte, "256", "\"256\"" + byte},
      {ColumnType::kByte, "-1", "\"-1\"" + byte},
      {ColumnType::kByte, "", "\"\"" + byte},
      {ColumnType::kInteger, "32768", "\"32768\"" + integer},
      {ColumnType::kInteger, "1.0", "\"1.0\"" + integer},
      {ColumnType::kInteger, " 1", "\" 1\"" + integer},
      {ColumnType::kInteger, "+-1", "\"+-1\"" + integer},
      {ColumnType::kLong, "2147483648",
       "\"2147483648\" is not a Long Integer (-2147483648 to 2147483647)"},
      {ColumnType::kSingle, "1e39", "\"1e39\"" + single},    // would be infinite
      {ColumnType::kSingle, "1e-50", "\"1e-50\"" + single},  // would be 0
      {ColumnType::kSingle, "inf", "\"inf\"" + single},
      {ColumnType::kSingle, "nan", "\"nan\"" + single},
      {ColumnType::kSingle, "1,5", "\"1,5\"" + single},
      {ColumnType::kDouble, "1e309", "\"1e309\"" + dbl},
      {ColumnType::kDouble, "0x10", "\"0x10\"" + dbl},
      {ColumnType::kDouble, ".", "\".\"" + dbl},
      {ColumnType::kDouble, "1e", "\"1e\"" + dbl},
      {ColumnType::kCurrency, "0.00001", "\"0.00001\"" + currency},  // never rounded
      {ColumnType::kCurrency, "922337203685477.5808", "\"922337203685477.5808\"" + currency},
      {ColumnType::kCurrency, "1e3", "\"1e3\"" + currency},
      {ColumnType::kDateTime, "2023-02-29", "\"2023-02-29\"" + date},
      {ColumnType::kDateTime, "0099-12-31", "\"0099-12-31\"" + date},
      {ColumnType::kDateTime, "2024-01-01 24:00", "\"2024-01-01 24:00\"" + date},
      {ColumnType::kDateTime, "2024-1-1", "\"2024-1-1\"" + date},
      {ColumnType::kDateTime, "01/02/2024", "\"01/02/2024\"" + date},
      {ColumnType::kYesNo, "y", "\"y\"" + yes_no},
      {ColumnType::kYesNo, "", "\"\"" + yes_no},
      {ColumnType::kYesNo, "-1", "\"-1\"" + yes_no},
      // A long value is quoted by its start, cut between characters.
      {ColumnType::kLong, std::string(59, 'x') + "名名",
       "\"" + std::string(59, 'x') + "...\" is not a Long Integer (-2147483648 to 2147483647)"},
  };
  for (const auto& c : cases) {
    std::string bytes = "unchanged";
    bool yes = false;
    Status s = EncodeColumnValue(c.type, c.text, &bytes, &yes);
    EXPECT_EQ(Status::Code::kInvalidArgument, s.code()) << c.text;
    EXPECT_EQ(c.message, s.message());
    EXPECT_EQ("unchanged", bytes) << c.text;
  }
}

}  // namespace
}  // namespace herbal::writer
