#include "driver/odbc/value_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/unicode.h"

namespace herbal::odbc {
namespace {

driver::Cell TextCell(std::u16string text) {
  driver::Cell cell;
  cell.is_null = false;
  cell.text = std::move(text);
  return cell;
}

const driver::ColumnInfo kMemo{u"附注", driver::ColumnType::kMemo, 0, true};

// Reads a whole value through repeated chunked calls, checking each chunk.
template <typename Unit>
std::basic_string<Unit> ReadInChunks(const driver::Cell& cell, SQLSMALLINT c_type,
                                     size_t buffer_units, int* calls) {
  ChunkState chunk;
  Diagnostics diag;
  std::basic_string<Unit> all;
  std::vector<Unit> buffer(buffer_units);
  *calls = 0;
  size_t expected_remaining = std::string::npos;
  while (true) {
    SQLLEN indicator = 0;
    diag.Clear();
    SQLRETURN rc =
        WriteCell(cell, kMemo, SQL_OV_ODBC3, c_type, buffer.data(),
                  static_cast<SQLLEN>(buffer.size() * sizeof(Unit)), &indicator, &chunk, diag);
    if (rc == SQL_NO_DATA) break;
    ++*calls;
    if (!SQL_SUCCEEDED(rc)) {
      ADD_FAILURE() << "chunk " << *calls << " failed";
      break;
    }
    std::basic_string<Unit> piece(buffer.data());  // NUL-terminated
    if (expected_remaining != std::string::npos) {
      EXPECT_EQ(static_cast<size_t>(indicator), expected_remaining);
    }
    if (rc == SQL_SUCCESS_WITH_INFO) {
      EXPECT_EQ(diag.records().at(0).sqlstate, "01004");
      EXPECT_GT(static_cast<size_t>(indicator), piece.size() * sizeof(Unit));
    } else {
      EXPECT_EQ(static_cast<size_t>(indicator), piece.size() * sizeof(Unit));
    }
    if constexpr (sizeof(Unit) == 2) {
      // A UTF-16 piece fills the buffer, as pyodbc, QODBC and the program's
      // data-access layer take for granted when they join the pieces.
      if (rc == SQL_SUCCESS_WITH_INFO) {
        EXPECT_EQ(piece.size(), buffer_units - 1);
      }
    } else {
      EXPECT_TRUE(Utf8ToUtf16(std::string(piece.begin(), piece.end())).has_value())
          << "chunk ends inside a UTF-8 sequence";
    }
    expected_remaining = static_cast<size_t>(indicator) - piece.size() * sizeof(Unit);
    all += piece;
  }
  // After the end: SQL_NO_DATA again.
  SQLLEN indicator = 0;
  EXPECT_EQ(WriteCell(cell, kMemo, SQL_OV_ODBC3, c_type, buffer.data(),
                      static_cast<SQLLEN>(buffer.size() * sizeof(Unit)), &indicator, &chunk, diag),
            SQL_NO_DATA);
  return all;
}

std::u16string MixedText(size_t repeats) {
  std::u16string unit = u"甘草𠀀a\r\n'\"";  // CJK, an astral character, ASCII, breaks, quotes
  std::u16string out;
  for (size_t i = 0; i < repeats; ++i) out += unit;
  return out;
}

TEST(GetDataChunks, WidePiecesFillTheBufferAndJoinWhole) {
  std::u16string text = MixedText(20000);
  for (size_t units : {2u, 3u, 4u, 7u, 4096u}) {
    int calls = 0;
    std::u16string got = ReadInChunks<char16_t>(TextCell(text), SQL_C_WCHAR, units, &calls);
    EXPECT_EQ(got, text) << "buffer of " << units << " units";
    EXPECT_GT(calls, 1);
  }
}

TEST(GetDataChunks, Utf8NeverSplitsASequence) {
  std::u16string text = MixedText(20000);
  const std::string utf8 = Utf16ToUtf8(text);
  // Four bytes of room hold any character.
  for (size_t bytes : {5u, 6u, 7u, 1000u}) {
    int calls = 0;
    std::string got = ReadInChunks<char>(TextCell(text), SQL_C_CHAR, bytes, &calls);
    EXPECT_EQ(got, utf8) << "buffer of " << bytes << " bytes";
  }
}

TEST(GetDataChunks, EmptyNullAndTooSmallBuffers) {
  Diagnostics diag;
  ChunkState chunk;
  char16_t buffer[8];
  SQLLEN indicator = 7;
  EXPECT_EQ(WriteCell(TextCell(u""), kMemo, SQL_OV_ODBC3, SQL_C_WCHAR, buffer, sizeof buffer,
                      &indicator, &chunk, diag),
            SQL_SUCCESS);
  EXPECT_EQ(indicator, 0);
  EXPECT_EQ(WriteCell(TextCell(u""), kMemo, SQL_OV_ODBC3, SQL_C_WCHAR, buffer, sizeof buffer,
                      &indicator, &chunk, diag),
            SQL_NO_DATA);

  chunk = ChunkState();
  driver::Cell null_cell;
  EXPECT_EQ(WriteCell(null_cell, kMemo, SQL_OV_ODBC3, SQL_C_CHAR, buffer, sizeof buffer, &indicator,
                      &chunk, diag),
            SQL_SUCCESS);
  EXPECT_EQ(indicator, SQL_NULL_DATA);
  chunk = ChunkState();
  EXPECT_EQ(WriteCell(null_cell, kMemo, SQL_OV_ODBC3, SQL_C_CHAR, buffer, sizeof buffer, nullptr,
                      &chunk, diag),
            SQL_ERROR);
  EXPECT_EQ(diag.records().back().sqlstate, "22002");

  // Four bytes of UTF-8 room hold any character; three cannot hold 𠀀.
  chunk = ChunkState();
  char bytes[4];
  EXPECT_EQ(WriteCell(TextCell(u"𠀀"), kMemo, SQL_OV_ODBC3, SQL_C_CHAR, bytes, 4, &indicator,
                      &chunk, diag),
            SQL_ERROR);
  EXPECT_EQ(diag.records().back().sqlstate, "HY090");

  // A length query consumes nothing.
  chunk = ChunkState();
  EXPECT_EQ(WriteCell(TextCell(u"甘草"), kMemo, SQL_OV_ODBC3, SQL_C_WCHAR, buffer, 0, &indicator,
                      &chunk, diag),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(indicator, 4);
  EXPECT_EQ(WriteCell(TextCell(u"甘草"), kMemo, SQL_OV_ODBC3, SQL_C_WCHAR, buffer, sizeof buffer,
                      &indicator, &chunk, diag),
            SQL_SUCCESS);
  EXPECT_EQ(std::u16string(buffer), u"甘草");
}

struct NumberCase {
  const char* text;
  SQLSMALLINT c_type;
  SQLRETURN rc;
  const char* sqlstate;  // "" when none
  long long value;
};

TEST(CellToNumber, ParsesCoreText) {
  const driver::ColumnInfo kLong{u"N", driver::ColumnType::kLong, 0, true};
  const NumberCase cases[] = {
      {"12", SQL_C_SLONG, SQL_SUCCESS, "", 12},
      {"-3", SQL_C_SSHORT, SQL_SUCCESS, "", -3},
      {"3.5", SQL_C_SLONG, SQL_SUCCESS_WITH_INFO, "01S07", 3},
      {"70000", SQL_C_SSHORT, SQL_ERROR, "22003", 0},
      {"abc", SQL_C_SLONG, SQL_ERROR, "22018", 0},
      {"1", SQL_C_BIT, SQL_SUCCESS, "", 1},
      {"2", SQL_C_BIT, SQL_ERROR, "22003", 0},
  };
  for (const NumberCase& c : cases) {
    Diagnostics diag;
    long long value = 0;
    SQLLEN indicator = 0;
    SQLRETURN rc = WriteCell(TextCell(Utf8ToUtf16(c.text).value()), kLong, SQL_OV_ODBC3, c.c_type,
                             &value, sizeof value, &indicator, nullptr, diag);
    EXPECT_EQ(rc, c.rc) << c.text;
    if (*c.sqlstate) {
      ASSERT_FALSE(diag.records().empty()) << c.text;
      EXPECT_EQ(diag.records().back().sqlstate, c.sqlstate) << c.text;
    }
    if (SQL_SUCCEEDED(rc)) {
      long long expected = 0;
      std::memcpy(&expected, &c.value, static_cast<size_t>(indicator));
      long long got = 0;
      std::memcpy(&got, &value, static_cast<size_t>(indicator));
      EXPECT_EQ(got, expected) << c.text;
    }
  }
}

driver::Cell Typed(driver::ValueKind kind, int64_t integer, double real = 0) {
  driver::Cell cell;
  cell.is_null = false;
  cell.kind = kind;
  cell.integer = integer;
  cell.real = real;
  return cell;
}

driver::Cell Decimal(bool negative, int64_t digits, int scale) {
  driver::Cell cell;
  cell.SetDecimal(negative, static_cast<unsigned __int128>(digits), scale);
  return cell;
}

// Typed values into fixed-size targets straight from their numbers, and into
// text targets through the one renderer.
TEST(CellToNumber, TypedValuesNeedNoText) {
  using driver::ValueKind;
  const driver::ColumnInfo kAny{u"X", driver::ColumnType::kDouble, 0, true};
  struct Case {
    driver::Cell cell;
    SQLSMALLINT c_type;
    SQLRETURN rc;
    const char* sqlstate;
    long long value;   // integer targets; for SQL_C_DOUBLE the double * 1e4
    const char* text;  // as SQL_C_CHAR gives it
  } cases[] = {
      {Typed(ValueKind::kInteger, -7), SQL_C_SLONG, SQL_SUCCESS, "", -7, "-7"},
      {Typed(ValueKind::kInteger, 70000), SQL_C_SSHORT, SQL_ERROR, "22003", 0, "70000"},
      {Typed(ValueKind::kBoolean, 1), SQL_C_BIT, SQL_SUCCESS, "", 1, "1"},
      {Typed(ValueKind::kDouble, 0, 3.5), SQL_C_SLONG, SQL_SUCCESS_WITH_INFO, "01S07", 3, "3.5"},
      {Typed(ValueKind::kDouble, 0, 2.5), SQL_C_DOUBLE, SQL_SUCCESS, "", 25000, "2.5"},
      {Typed(ValueKind::kSingle, 0, 0.1f), SQL_C_CHAR, SQL_SUCCESS, "", 0, "0.1"},
      {Decimal(true, 123456, 4), SQL_C_SBIGINT, SQL_SUCCESS_WITH_INFO, "01S07", -12, "-12.3456"},
      {Decimal(false, 9223372036854775807LL, 4), SQL_C_SBIGINT, SQL_SUCCESS_WITH_INFO, "01S07",
       922337203685477LL, "922337203685477.5807"},
      {Decimal(false, 50000, 4), SQL_C_SLONG, SQL_SUCCESS, "", 5, "5"},
      {Typed(ValueKind::kDateTime, 0, 45351.5), SQL_C_SLONG, SQL_ERROR, "22018", 0,
       "2024-02-29 12:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Diagnostics diag;
    long long value = 0;
    double real = 0;
    SQLLEN indicator = 0;
    void* target = c.c_type == SQL_C_DOUBLE ? static_cast<void*>(&real) : &value;
    if (c.c_type != SQL_C_CHAR) {
      SQLRETURN rc = WriteCell(c.cell, kAny, SQL_OV_ODBC3, c.c_type, target, sizeof value,
                               &indicator, nullptr, diag);
      EXPECT_EQ(rc, c.rc);
      if (*c.sqlstate) {
        ASSERT_FALSE(diag.records().empty());
        EXPECT_EQ(diag.records().back().sqlstate, c.sqlstate);
      }
      if (SQL_SUCCEEDED(rc) && c.c_type == SQL_C_DOUBLE) {
        EXPECT_EQ(static_cast<long long>(real * 1e4), c.value);
      } else if (SQL_SUCCEEDED(rc)) {
        long long got = 0;
        std::memcpy(&got, &value, static_cast<size_t>(indicator));
        if (indicator == 4) got = static_cast<int32_t>(got);
        if (indicator == 2) got = static_cast<int16_t>(got);
        if (indicator == 1) got = static_cast<unsigned char>(got);
        EXPECT_EQ(got, c.value);
      }
    }
    char text[64] = {};
    Diagnostics text_diag;
    EXPECT_EQ(WriteCell(c.cell, kAny, SQL_OV_ODBC3, SQL_C_CHAR, text, sizeof text, &indicator,
                        nullptr, text_diag),
              SQL_SUCCESS);
    EXPECT_STREQ(text, c.text);
  }
  SQL_TIMESTAMP_STRUCT ts{};
  Diagnostics diag;
  SQLLEN indicator = 0;
  ASSERT_EQ(WriteCell(Typed(ValueKind::kDateTime, 0, 45351.5), kAny, SQL_OV_ODBC3,
                      SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator, nullptr, diag),
            SQL_SUCCESS);
  EXPECT_EQ(ts.year * 10000 + ts.month * 100 + ts.day, 20240229);
  EXPECT_EQ(ts.hour, 12);
}

// A parameter as the engine gets it: "text:...", "int:N", "real:X",
// "bytes:N", "null", or the SQLSTATE of the error.
std::string Rendered(const ParameterBinding& binding) {
  Diagnostics diag;
  driver::sql::Parameter out;
  if (!SQL_SUCCEEDED(RenderParameter(binding, 0, 1, diag, &out))) {
    return diag.records().empty() ? "?" : diag.records().back().sqlstate;
  }
  using Kind = driver::sql::Parameter::Kind;
  switch (out.kind) {
    case Kind::kNull:
      return "null";
    case Kind::kInteger:
      return "int:" + std::to_string(out.integer);
    case Kind::kReal: {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "real:%g", out.real);
      return buffer;
    }
    case Kind::kText:
      return "text:" + Utf16ToUtf8(out.text);
    case Kind::kBytes:
      return "bytes:" + std::to_string(out.bytes.size());
  }
  return "?";
}

TEST(RenderParameter, ConvertsToTheNamedSqlType) {
  SQLLEN nts = SQL_NTS, null_data = SQL_NULL_DATA, at_exec = SQL_DATA_AT_EXEC, three = 3;
  char utf8[] = "O'Brien \"甘草\"\n";
  char digits[] = " 42 ";
  char decimal[] = "2.50";
  char word[] = "ten";
  char bad[] = "\xB8\xCA\xB2\xDD";  // GBK bytes, not UTF-8
  SQLINTEGER number = -42;
  double real = 2.5;
  unsigned char bit = 1;
  SQL_DATE_STRUCT date{2024, 2, 29};
  SQL_TIME_STRUCT time{13, 5, 9};
  SQL_TIMESTAMP_STRUCT stamp{1999, 12, 31, 23, 59, 58, 0};
  char blob[] = "\x01\x02\x03";
  struct {
    ParameterBinding binding;
    std::string expected;
  } cases[] = {
      {{SQL_C_CHAR, SQL_VARCHAR, 0, 0, utf8, 0, &nts}, "text:O'Brien \"甘草\"\n"},
      {{SQL_C_SLONG, SQL_INTEGER, 0, 0, &number, 0, nullptr}, "int:-42"},
      {{SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &real, 0, nullptr}, "real:2.5"},
      {{SQL_C_WCHAR, SQL_WVARCHAR, 0, 0, nullptr, 0, &null_data}, "null"},
      // Text sent as a number becomes one; a number sent as text becomes text.
      {{SQL_C_CHAR, SQL_INTEGER, 0, 0, digits, 0, &nts}, "int:42"},
      {{SQL_C_CHAR, SQL_DECIMAL, 0, 0, decimal, 0, &nts}, "real:2.5"},
      {{SQL_C_CHAR, SQL_INTEGER, 0, 0, word, 0, &nts}, "22018"},
      {{SQL_C_SLONG, SQL_VARCHAR, 0, 0, &number, 0, nullptr}, "text:-42"},
      // Yes is -1, as Access keeps it.
      {{SQL_C_BIT, SQL_BIT, 0, 0, &bit, 0, nullptr}, "int:-1"},
      {{SQL_C_CHAR, SQL_BIT, 0, 0, digits, 0, &nts}, "int:-1"},
      // Dates and times in the one text form the tables hold.
      {{SQL_C_TYPE_DATE, SQL_TYPE_DATE, 0, 0, &date, 0, nullptr}, "text:2024-02-29 00:00:00"},
      {{SQL_C_TYPE_TIME, SQL_TYPE_TIME, 0, 0, &time, 0, nullptr}, "text:1899-12-30 13:05:09"},
      {{SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 0, 0, &stamp, 0, nullptr},
       "text:1999-12-31 23:59:58"},
      {{SQL_C_TYPE_DATE, SQL_INTEGER, 0, 0, &date, 0, nullptr}, "07006"},
      {{SQL_C_BINARY, SQL_VARBINARY, 0, 0, blob, 3, &three}, "bytes:3"},
      {{SQL_C_CHAR, SQL_VARCHAR, 0, 0, bad, 0, &nts}, "22018"},
      {{SQL_C_CHAR, SQL_VARCHAR, 0, 0, utf8, 0, &at_exec}, "HY010"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rendered(c.binding), c.expected)
        << "C type " << c.binding.c_type << ", SQL type " << c.binding.sql_type;
  }
}

// An extended Date/Time: described with its seven digits of a second, its
// fraction reaching SQL_TIMESTAMP_STRUCT in nanoseconds.
TEST(WriteCell, ExtendedDateTimeKeepsItsFraction) {
  const driver::ColumnInfo ext{u"DateExt", driver::ColumnType::kDateTime, 0, true, 7, 0};
  const SqlTypeInfo type = DescribeType(ext, SQL_OV_ODBC3, Charset::kUtf16);
  EXPECT_EQ(SQL_TYPE_TIMESTAMP, type.sql_type);
  EXPECT_EQ(27u, type.column_size);
  EXPECT_EQ(7, type.decimal_digits);
  const driver::ColumnInfo plain{u"DateNormal", driver::ColumnType::kDateTime, 0, true};
  EXPECT_EQ(19u, DescribeType(plain, SQL_OV_ODBC3, Charset::kUtf16).column_size);
  struct {
    std::u16string text;
    SQLUINTEGER fraction;
    SQLUSMALLINT second;
  } cases[] = {
      {u"2021-06-14 22:45:12.3456789", 345678900, 12},
      {u"0100-06-14 12:45:00.1234567", 123456700, 0},
      {u"2021-06-14 22:45:12.5", 500000000, 12},
      {u"2021-06-14 22:45:12", 0, 12},
  };
  for (const auto& c : cases) {
    SQL_TIMESTAMP_STRUCT ts{};
    SQLLEN indicator = 0;
    Diagnostics diag;
    ASSERT_EQ(SQL_SUCCESS, WriteCell(TextCell(c.text), ext, SQL_OV_ODBC3, SQL_C_TYPE_TIMESTAMP, &ts,
                                     sizeof ts, &indicator, nullptr, diag))
        << Utf16ToUtf8(c.text);
    EXPECT_EQ(c.fraction, ts.fraction) << Utf16ToUtf8(c.text);
    EXPECT_EQ(c.second, ts.second);
  }
}

}  // namespace
}  // namespace herbal::odbc
