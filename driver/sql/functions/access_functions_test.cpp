#include "driver/sql/functions/access_functions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/unicode.h"

namespace herbal::driver::sql {
namespace {

// A connection as the engine opens it: UTF-16 text, the Access functions.
class Connection {
 public:
  Connection() {
    EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db_));
    EXPECT_EQ(SQLITE_OK,
              sqlite3_exec(db_, "PRAGMA encoding = 'UTF-16le'", nullptr, nullptr, nullptr));
    Status status = RegisterAccessFunctions(db_, "C:\\data\\herbs.mdb");
    EXPECT_TRUE(status.ok()) << status.ToString();
  }
  ~Connection() { sqlite3_close(db_); }

  void Exec(const char* sql) {
    char* error = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db_, sql, nullptr, nullptr, &error)) << error;
    sqlite3_free(error);
  }

  // The value of a one-value query as "type:text" (i:12, r:1.5, t:abc, null),
  // or "error:<message>".
  std::string Eval(const std::string& expr) {
    sqlite3_stmt* stmt = nullptr;
    std::string sql = "SELECT " + expr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      return "prepare:" + std::string(sqlite3_errmsg(db_));
    }
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(stmt, sqlite3_finalize);
    if (sqlite3_step(stmt) != SQLITE_ROW) return "error:" + std::string(sqlite3_errmsg(db_));
    switch (sqlite3_column_type(stmt, 0)) {
      case SQLITE_NULL:
        return "null";
      case SQLITE_INTEGER:
        return "i:" + std::to_string(sqlite3_column_int64(stmt, 0));
      case SQLITE_FLOAT: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "r:%.15g", sqlite3_column_double(stmt, 0));
        return buf;
      }
      default: {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        std::string_view bytes(reinterpret_cast<const char*>(text),
                               static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        if (!Utf8ToUtf16(bytes)) return "malformed UTF-8";
        return "t:" + std::string(bytes);
      }
    }
  }

 private:
  sqlite3* db_ = nullptr;
};

struct Case {
  const char* expr;
  const char* expected;
};

void Check(const Case* begin, const Case* end) {
  Connection c;
  for (const Case* k = begin; k != end; ++k) EXPECT_EQ(k->expected, c.Eval(k->expr)) << k->expr;
}

TEST(AccessFunctionsTest, ConditionsAndChoices) {
  static const Case kCases[] = {
      {"Choose(2, 'a', 'b', 'c')", "t:b"},
      {"Choose(4, 'a', 'b', 'c')", "null"},
      {"Choose(1.5, 'a', 'b')", "t:b"},
      {"\"IsNull\"(NULL)", "i:-1"},
      {"\"ISNULL\"(0)", "i:0"},
      {"IsNumeric(' 12 ')", "i:-1"},
      {"IsNumeric('12a')", "i:0"},
      {"IsDate('2/30/2020')", "i:0"},
      {"IsDate('2/29/2020')", "i:-1"},
  };
  Check(std::begin(kCases), std::end(kCases));
}

TEST(AccessFunctionsTest, Conversions) {
  static const Case kCases[] = {
      {"CStr(12)", "t:12"},
      {"CStr(1.5)", "t:1.5"},
      {"CStr(2.0)", "t:2"},
      {"CStr(0.1 + 0.2)", "t:0.3"},
      {"CStr(1e20)", "t:1E+20"},
      {"CStr(0.0000001)", "t:1E-07"},
      {"CStr(-0.0)", "t:0"},
      {"CStr(NULL)", "error:CStr: invalid use of Null"},
      {"CInt(2.5)", "i:2"},
      {"CInt(3.5)", "i:4"},
      {"CInt(-2.5)", "i:-2"},
      {"CInt(' 12 ')", "i:12"},
      {"CInt('&HFFFF')", "i:-1"},
      {"CInt('&H10')", "i:16"},
      {"CInt(32767.4)", "i:32767"},
      {"CInt(32767.5)", "error:CInt: overflow: 32767.5 is outside -32768 to 32767"},
      {"CInt('x1')", "error:CInt: type mismatch: 'x1' is not a number"},
      {"CInt(x'00')", "error:CInt: type mismatch: a binary value is not a number"},
      {"CLng(2147483647)", "i:2147483647"},
      {"CLng(2147483648)", "error:CLng: overflow: 2147483648 is outside -2147483648 to 2147483647"},
      {"CByte(255)", "i:255"},
      {"CByte(-1)", "error:CByte: overflow: -1 is outside 0 to 255"},
      {"CBool(5)", "i:-1"},
      {"CBool('false')", "i:0"},
      {"CDbl('1.5e3')", "r:1500"},
      {"CDbl('1,5')", "error:CDbl: type mismatch: '1,5' is not a number"},
      {"CDbl('2020-01-01 12:00:00')", "r:43831.5"},
      {"CSng(0.1)", "r:0.100000001490116"},
      {"CDate('1/2/2020 3:04 PM')", "t:2020-01-02 15:04:00"},
      {"CDate(43831.25)", "t:2020-01-01 06:00:00"},
      {"CDate('someday')", "error:CDate: type mismatch: 'someday' is not a date"},
      {"CDate(1e9)", "error:CDate: overflow: 1000000000 is not a date from the year 100 to 9999"},
      {"DateValue('2020-01-02 10:00:00')", "t:2020-01-02 00:00:00"},
      {"TimeValue('2020-01-02 10:00:00')", "t:1899-12-30 10:00:00"},
      {"Val('  1 2 3abc')", "r:123"},
      {"Val('-1.5e2x')", "r:-150"},
      {"Val('&H1F')", "r:31"},
      {"Val('abc')", "r:0"},
      {"Val('.5.5')", "r:0.5"},
      {"Val(NULL)", "error:Val: invalid use of Null"},
  };
  Check(std::begin(kCases), std::end(kCases));
}

TEST(AccessFunctionsTest, Numbers) {
  static const Case kCases[] = {
      {"Int(-2.5)", "r:-3"},
      {"Fix(-2.5)", "r:-2"},
      {"Int(7)", "i:7"},
      {"Int(NULL)", "null"},
      {"Round(2.5)", "r:2"},
      {"Round(3.5)", "r:4"},
      {"Round(-2.5)", "r:-2"},
      {"Round(0.125, 2)", "r:0.12"},
      {"Round(1.005, 2)", "r:1"},  // 1.005 is 1.00499999999999989... as a Double
      {"Round(7)", "i:7"},
      {"Round(1.5, -1)",
       "error:Round: invalid procedure call: the number of decimals must be 0 to 22"},
      {"Sgn(-3.2)", "i:-1"},
      {"Sgn(0)", "i:0"},
      {"Abs(-3)", "i:3"},
      {"access_mod(-7, 3)", "i:-1"},
      {"access_mod(7, 0)", "error:Mod: division by zero"},
      {"access_intdiv(-7, 2)", "i:-3"},
      {"access_intdiv(-9223372036854775808, -1)", "error:\\: overflow"},
      {"access_mod(-9223372036854775808, -1)", "i:0"},
      {"access_power(2, 10)", "r:1024"},
      {"access_power(-8, 1.0/3)",
       "error:^: invalid procedure call: a negative number to a fractional power"},
      {"access_power(0, -1)", "error:^: division by zero"},
      {"access_power(10, 400)", "error:^: overflow"},
      {"access_power(NULL, 2)", "null"},
      {"odbc_round(1234.5678, 2)", "r:1234.57"},
      {"odbc_round(1234.5678, -2)", "r:1200"},
      {"odbc_round(1250, -2)", "i:1300"},
      {"odbc_round(2.5, 0)", "r:3"},
      {"odbc_truncate(-1234.5678, 1)", "r:-1234.5"},
      {"odbc_atan2(0, 1) * 2 = pi()", "i:1"},
      {"odbc_cot(0)", "error:COT: division by zero"},
      {"odbc_rand(7) = odbc_rand(7) AND odbc_rand(7) <> odbc_rand(8)", "i:1"},
      {"odbc_rand() >= 0 AND odbc_rand() < 1", "i:1"},
      {"odbc_bigint('9007199254740993')", "i:9007199254740993"},
      {"odbc_user()", "t:admin"},
      {"odbc_database()", "t:C:\\data\\herbs.mdb"},
  };
  Check(std::begin(kCases), std::end(kCases));
}

TEST(AccessFunctionsTest, TextCountsUtf16CodeUnits) {
  // 𠀀 (U+20000) is one character outside the BMP: two code units.
  static const Case kCases[] = {
      {"Len('药物')", "i:2"},
      {"Len('𠀀a')", "i:3"},
      {"Len(12.5)", "i:4"},
      {"Len(NULL)", "null"},
      {"\"Left\"('药物名称', 2)", "t:药物"},
      {"\"Left\"('𠀀a', 2)", "t:𠀀"},
      {"\"Left\"('𠀀a', 1)", "t:\uFFFD"},  // the half of the pair shows as U+FFFD
      {"Mid('a𠀀', 3)", "t:\uFFFD"},
      {"\"Right\"('𠀀a', 1)", "t:a"},
      {"\"Right\"('abc', 10)", "t:abc"},
      {"\"Left\"('abc', -1)", "error:Left: invalid procedure call: the length is negative"},
      {"\"Left\"(NULL, 1)", "null"},
      {"\"Left\"('abc', NULL)", "error:Left: invalid use of Null"},
      {"Mid('𠀀a药', 3)", "t:a药"},
      {"Mid('abcdef', 2, 3)", "t:bcd"},
      {"Mid('abc', 5)", "t:"},
      {"Mid('abc', 0)", "error:Mid: invalid procedure call: the start must be 1 or more"},
      {"InStr('Hello', 'L')", "i:3"},
      {"InStr('Hello', 'L', 'x')", "error:InStr: type mismatch: 'Hello' is not a number"},
      {"InStr(4, 'Hello', 'L')", "i:4"},
      {"InStr(1, 'Hello', 'L', 0)", "i:0"},
      {"InStr('𠀀药', '药')", "i:3"},
      {"InStr('ÄBC', 'äb')", "i:1"},
      {"InStr('abc', '')", "i:1"},
      {"InStr('', 'a')", "i:0"},
      {"InStr(9, 'abc', 'a')", "i:0"},
      {"InStr(NULL, 'a')", "null"},
      {"UCase('straße 药')", "t:STRASSE 药"},
      {"LCase('ÄBC')", "t:äbc"},
      {"Trim('  a b  ')", "t:a b"},
      {"LTrim('  a ')", "t:a "},
      {"RTrim('  a ')", "t:  a"},
      {"Trim('\t a ')", "t:\t a"},
      {"Space(3) || '|'", "t:   |"},
      {"Space(-1)", "error:Space: invalid procedure call: the length is negative"},
      {"Space(2000000000)", "error:string or blob too big"},
      {"String(3, 'xy')", "t:xxx"},
      {"String(2, 321)", "t:AA"},
      {"String(2, '𠀀')", "t:𠀀𠀀"},
      {"Chr(33647)", "t:药"},
      {"Chr(55296)", "error:Chr: invalid procedure call: 55296 is half of a surrogate pair"},
      {"Asc('药')", "i:33647"},
      {"Asc('')", "error:Asc: invalid procedure call: the text is empty"},
      {"access_concat('a', 1.5)", "t:a1.5"},
      {"access_concat(NULL, 2)", "t:2"},
      {"access_concat(NULL, NULL)", "null"},
      {"odbc_insert('abcdef', 2, 3, 'XY')", "t:aXYef"},
      {"odbc_length('ab  ')", "i:2"},
      {"odbc_locate('b', 'abcb', 3)", "i:4"},
      {"odbc_octet_length('药a')", "i:4"},
      {"odbc_repeat('ab', 3)", "t:ababab"},
  };
  Check(std::begin(kCases), std::end(kCases));
}

TEST(AccessFunctionsTest, DatesAndTimes) {
  static const Case kCases[] = {
      {"Year('2020-03-04 05:06:07')", "i:2020"},
      {"Month('2020-03-04 05:06:07')", "i:3"},
      {"Day('3/4/2020')", "i:4"},
      {"Hour('2020-03-04 05:06:07')", "i:5"},
      {"Minute('2020-03-04 05:06:07')", "i:6"},
      {"Second('2020-03-04 05:06:07')", "i:7"},
      {"Year(43831)", "i:2020"},
      {"Year('soon')", "error:Year: type mismatch: 'soon' is not a date"},
      {"Year(NULL)", "null"},
      {"Weekday('2020-01-01 00:00:00')", "i:4"},
      {"Weekday('2020-01-01 00:00:00', 2)", "i:3"},
      {"DateAdd('m', 1, '2020-01-31 10:00:00')", "t:2020-02-29 10:00:00"},
      {"DateAdd('yyyy', -1, '2020-02-29 00:00:00')", "t:2019-02-28 00:00:00"},
      {"DateAdd('q', 1, '2020-11-30 00:00:00')", "t:2021-02-28 00:00:00"},
      {"DateAdd('d', -1, '2020-03-01 00:00:00')", "t:2020-02-29 00:00:00"},
      {"DateAdd('ww', 2, '2020-01-01 00:00:00')", "t:2020-01-15 00:00:00"},
      {"DateAdd('h', 25, '2020-01-01 00:00:00')", "t:2020-01-02 01:00:00"},
      {"DateAdd('n', -1, '2020-01-01 00:00:00')", "t:2019-12-31 23:59:00"},
      {"DateAdd('s', 1.9, '2020-01-01 00:00:00')", "t:2020-01-01 00:00:01"},
      {"DateAdd('d', 1, '9999-12-31 00:00:00')",
       "error:DateAdd: overflow: the date falls outside the years 100 to 9999"},
      {"DateAdd('fortnight', 1, '2020-01-01 00:00:00')",
       "error:DateAdd: invalid procedure call: 'fortnight' is not an interval (yyyy, q, m, y, d, "
       "w, ww, h, n or s)"},
      {"DateAdd('d', NULL, '2020-01-01 00:00:00')", "null"},
      {"DateDiff('yyyy', '2019-12-31 23:59:59', '2020-01-01 00:00:00')", "i:1"},
      {"DateDiff('m', '2020-01-31 00:00:00', '2020-02-01 00:00:00')", "i:1"},
      {"DateDiff('q', '2020-03-31 00:00:00', '2020-04-01 00:00:00')", "i:1"},
      {"DateDiff('d', '2020-01-01 23:00:00', '2020-01-02 01:00:00')", "i:1"},
      {"DateDiff('d', '2020-01-02 00:00:00', '2020-01-01 00:00:00')", "i:-1"},
      {"DateDiff('h', '2020-01-01 10:59:59', '2020-01-01 11:00:00')", "i:1"},
      {"DateDiff('n', '2020-01-01 10:00:59', '2020-01-01 10:01:00')", "i:1"},
      {"DateDiff('s', '2020-01-01 00:00:00', '2020-01-02 00:00:00')", "i:86400"},
      // 2020-01-04 is a Saturday, 01-05 a Sunday: one Sunday crossed, no whole week.
      {"DateDiff('ww', '2020-01-04 00:00:00', '2020-01-05 00:00:00')", "i:1"},
      {"DateDiff('w', '2020-01-04 00:00:00', '2020-01-05 00:00:00')", "i:0"},
      {"DateDiff('ww', '2020-01-04 00:00:00', '2020-01-05 00:00:00', 7)", "i:0"},
      {"DateDiff('w', '2020-01-01 00:00:00', '2020-01-15 00:00:00')", "i:2"},
      {"DatePart('q', '2020-05-01 00:00:00')", "i:2"},
      {"DatePart('y', '2020-12-31 00:00:00')", "i:366"},
      {"DatePart('w', '2020-01-01 00:00:00')", "i:4"},
      {"DatePart('ww', '2020-01-04 00:00:00')", "i:1"},
      {"DatePart('ww', '2020-01-05 00:00:00')", "i:2"},
      {"DatePart('ww', '2021-01-01 00:00:00', 2, 2)", "i:53"},
      {"DatePart('ww', '2021-01-04 00:00:00', 2, 2)", "i:1"},
      {"DatePart('ww', '2020-01-01 00:00:00', 1, 3)", "i:52"},  // the last full week of 2019
      {"DateSerial(2020, 13, 1)", "t:2021-01-01 00:00:00"},
      {"DateSerial(2020, 3, 0)", "t:2020-02-29 00:00:00"},
      {"DateSerial(20, 1, 1)", "t:2020-01-01 00:00:00"},
      {"DateSerial(99, 1, 1)", "t:1999-01-01 00:00:00"},
      {"DateSerial(10000, 1, 1)",
       "error:DateSerial: overflow: the date falls outside the years 100 to 9999"},
      {"TimeSerial(25, 0, -1)", "t:1899-12-31 00:59:59"},
      {"odbc_dayname('2020-01-01 00:00:00')", "t:Wednesday"},
      {"odbc_monthname('2020-01-01 00:00:00')", "t:January"},
      {"odbc_dayofyear('2020-02-01 00:00:00')", "i:32"},
      {"odbc_quarter('2020-12-01 00:00:00')", "i:4"},
      {"odbc_week('2020-01-05 00:00:00')", "i:2"},
      {"length(Now()) = 19 AND Now() >= Date() AND Date() LIKE '% 00:00:00'", "i:1"},
      {"Time() LIKE '1899-12-30 %'", "i:1"},
      {"date('2020-01-02 10:00:00')", "t:2020-01-02"},  // SQLite's date(x) stays
  };
  Check(std::begin(kCases), std::end(kCases));
}

TEST(AccessFunctionsTest, Format) {
  static const Case kCases[] = {
      {"Format('2020-01-02 15:04:05', 'yyyy-mm-dd hh:nn:ss')", "t:2020-01-02 15:04:05"},
      {"Format('2020-01-02 15:04:05', 'm/d/yy h:mm AM/PM')", "t:1/2/20 3:04 PM"},
      {"Format('2020-01-02 00:04:05', 'hh:mm:ss am/pm')", "t:12:04:05 am"},
      {"Format('2020-01-02 15:04:05', 'dddd, mmmm d')", "t:Thursday, January 2"},
      {"Format('2020-01-02 15:04:05', 'ddd mmm yyyy')", "t:Thu Jan 2020"},
      {"Format('2020-01-02 15:04:05', 'q \"quarter\" \\y')", "t:1 quarter y"},
      {"Format('2020-01-02 15:04:05', 'A/P')", "t:P"},
      {"Format('2020-01-02 15:04:05', 'General Date')", "t:1/2/2020 3:04:05 PM"},
      {"Format('2020-01-02 00:00:00', 'General Date')", "t:1/2/2020"},
      {"Format('1899-12-30 09:30:00', 'General Date')", "t:9:30:00 AM"},
      {"Format('2020-01-02 15:04:05', 'Long Date')", "t:Thursday, January 2, 2020"},
      {"Format('2020-01-02 15:04:05', 'medium date')", "t:02-Jan-20"},
      {"Format('2020-01-02 15:04:05', 'Short Date')", "t:1/2/2020"},
      {"Format('2020-01-02 15:04:05', 'Long Time')", "t:3:04:05 PM"},
      {"Format('2020-01-02 15:04:05', 'Medium Time')", "t:03:04 PM"},
      {"Format('2020-01-02 15:04:05', 'Short Time')", "t:15:04"},
      {"Format('2020-01-02 15:04:05')", "t:1/2/2020 3:04:05 PM"},
      {"Format(43831, 'yyyy')", "t:2020"},
      {"Format(1234.5, '#,##0.00')", "t:1,234.50"},
      {"Format(1234567.891, '#,##0.00')", "t:1,234,567.89"},
      {"Format(0.5, '#.##')", "t:.5"},
      {"Format(0.5, '0.00%')", "t:50.00%"},
      {"Format(2.5, '0')", "t:3"},
      {"Format(2.675, '0.00')", "t:2.68"},
      {"Format(-2.5, '0')", "t:-3"},
      {"Format(-0.001, '0.00')", "t:0.00"},
      {"Format(5, '000')", "t:005"},
      {"Format(12345, '0.00E+00')", "t:1.23E+04"},
      {"Format(0.00012345, '0.00E-00')", "t:1.23E-04"},
      {"Format(99999, '0.0E+0')", "t:1.0E+5"},
      {"Format(5551234, '(###) ###-####')", "t:() 555-1234"},
      {"Format(-5, '$0;($0)')", "t:($5)"},
      {"Format(0, '0;-0;\"zero\"')", "t:zero"},
      {"Format(1234567, '#,##0,')", "t:1,235"},
      {"Format(1234.5, 'Currency')", "t:$1,234.50"},
      {"Format(-1234.5, 'Currency')", "t:($1,234.50)"},
      {"Format(1234.5, 'Fixed')", "t:1234.50"},
      {"Format(1234.5, 'Standard')", "t:1,234.50"},
      {"Format(0.256, 'Percent')", "t:25.60%"},
      {"Format(1234.5, 'Scientific')", "t:1.23E+03"},
      {"Format(1234.5, 'General Number')", "t:1234.5"},
      {"Format(-1, 'Yes/No')", "t:Yes"},
      {"Format(0, 'True/False')", "t:False"},
      {"Format(1, 'On/Off')", "t:On"},
      {"Format('12.5', '0.0')", "t:12.5"},
      {"Format('abc', '0.0')", "t:abc"},
      {"Format('abc', '>')", "t:ABC"},
      {"Format('ABC', '<')", "t:abc"},
      {"Format('abc', '@@@@@')", "t:  abc"},
      {"Format('abc', '!@@@@@')", "t:abc  "},
      {"Format('5551234', '@@@-@@@@')", "t:555-1234"},
      {"Format(NULL, '0')", "null"},
      {"Format(1.5)", "t:1.5"},
  };
  Check(std::begin(kCases), std::end(kCases));
}

TEST(AccessFunctionsTest, AccessNamesReplaceSqlitesOnlyWhereTheyCollide) {
  static const Case kCases[] = {
      {"round(2.5)", "r:2"},                 // Access's halves to even
      {"trim('xax', 'x')", "t:a"},           // SQLite's two-argument trim stays
      {"instr('Hello', 'l')", "i:3"},        // Access's, ignoring case
      {"printf('%d-%s', 1, 'a')", "t:1-a"},  // SQLite's format() is printf() too
      {"replace('aXa', 'X', 'y')", "t:aya"},
      {"upper('a') || lower('B') || length('𠀀')", "t:Ab1"},
  };
  Check(std::begin(kCases), std::end(kCases));
}

TEST(AccessFunctionsTest, Aggregates) {
  Connection c;
  // Group a: 2 4 4 4 5 5 7 9 (variance 4 by n, 32/7 by n - 1); b: a Null
  // first, then one value; c: only Null; d: numbers written as text; e: a
  // large offset that the sum of squares would lose (variance 30 by n - 1).
  c.Exec(
      "CREATE TABLE t(id INTEGER PRIMARY KEY, g TEXT, x);"
      "CREATE INDEX t_g ON t(g);"
      "INSERT INTO t(g, x) VALUES ('a', 2), ('a', 4), ('a', 4), ('a', 4), ('a', 5), ('a', 5),"
      " ('a', 7), ('a', 9.0), ('b', NULL), ('b', 3), ('c', NULL), ('c', NULL),"
      " ('d', '1.5'), ('d', ' 2.5 '), ('d', 3.5),"
      " ('e', 1000000004), ('e', 1000000007), ('e', 1000000013), ('e', 1000000016)");
  static const Case kCases[] = {
      {"StDev(x) FROM t WHERE g = 'a'", "r:2.1380899352994"},
      {"Var(x) FROM t WHERE g = 'a'", "r:4.57142857142857"},
      {"stdevp(x) FROM t WHERE g = 'a'", "r:2"},
      {"VARP(x) FROM t WHERE g = 'a'", "r:4"},
      {"First(x) FROM t WHERE g = 'a'", "i:2"},
      {"Last(x) FROM t WHERE g = 'a'", "r:9"},
      {"group_concat(g || '=' || coalesce(v, 'null'), ' ') FROM"
       " (SELECT g, Var(x) AS v FROM t GROUP BY g ORDER BY g)",
       "t:a=4.57142857142857 b=null c=null d=1.0 e=30.0"},
      {"group_concat(g || '=' || coalesce(v, 'null'), ' ') FROM"
       " (SELECT g, VarP(x) AS v FROM t GROUP BY g ORDER BY g)",
       "t:a=4.0 b=0.0 c=null d=0.666666666666667 e=22.5"},
      {"group_concat(g || '=' || coalesce(v, 'null'), ' ') FROM"
       " (SELECT g, StDevP(x) AS v FROM t GROUP BY g ORDER BY g)",
       "t:a=2.0 b=0.0 c=null d=0.816496580927726 e=4.74341649025257"},
      {"group_concat(g || '=' || coalesce(f, 'null') || '/' || coalesce(l, 'null'), ' ') FROM"
       " (SELECT g, First(x) AS f, Last(x) AS l FROM t GROUP BY g ORDER BY g)",
       "t:a=2/9.0 b=null/3 c=null/null d=1.5/3.5 e=1000000004/1000000016"},
      {"StDev(x) FROM t WHERE g = 'e'", "r:5.47722557505166"},
      {"StDev(x) FROM t WHERE 0", "null"},
      {"StDevP(x) FROM t WHERE 0", "null"},
      {"First(x) FROM t WHERE 0", "null"},
      {"Last(x) FROM t WHERE g = 'd'", "r:3.5"},
      {"Last(x) FROM t WHERE g = 'c'", "null"},
      {"count(*) FROM (SELECT First(x) FROM t GROUP BY g)", "i:5"},
      // Large values: the deviations neither overflow nor vanish, the
      // variance beyond a Double is an error.
      {"StDev(column1) FROM (VALUES (1e300), (-1e300))", "r:1.4142135623731e+300"},
      {"Var(column1) FROM (VALUES (1e300), (-1e300))",
       "error:Var: overflow: the result is too large for a Double"},
      {"StDevP(column1) FROM (VALUES (1e-300), (3e-300))", "r:1e-300"},
      {"StDev(column1) FROM (VALUES (1), ('abc'), (3))",
       "error:StDev: type mismatch: 'abc' is not a number"},
      {"VarP(column1) FROM (VALUES (x'01'))",
       "error:VarP: type mismatch: a binary value is not a number"},
      {"Var(column1) FROM (VALUES (1e999), (1))",
       "error:Var: overflow: the value is not a finite number"},
      {"First(1, 2)", "prepare:wrong number of arguments to function First()"},
  };
  for (const Case& k : kCases) EXPECT_EQ(k.expected, c.Eval(k.expr)) << k.expr;
}

}  // namespace
}  // namespace herbal::driver::sql
