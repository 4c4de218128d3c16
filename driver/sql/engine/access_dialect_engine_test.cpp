// Access's dialect and functions over a file's own columns, through the
// engine: #date# literals and the date functions against Date/Time columns,
// True/False against Yes/No, & with Null memos, TOP's ties on Double values,
// [names] and ODBC escapes, Access's aggregates, on a database written by our writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/unicode.h"
#include "driver/sql/engine/engine.h"
#include "driver/sql/engine/testing/result_rows.h"
#include "testing/fixture_database.h"
#include "testing/temp_dir.h"

namespace herbal::driver::sql {
namespace {

using Rows = std::vector<std::string>;

const herbal::testing::FixtureTable kPrices{"Prices",
                                            "ID Long; 品名 Text(20); 价 Currency; 到货 Date/Time",
                                            "ID,品名,价,到货\n"
                                            "1,Ma Huang,12.5,2024-01-02 00:00:00\n"
                                            "2,ren shen,0.0001,2024-03-15 10:00:00\n"
                                            "3,甘草,,\n"};

const herbal::testing::FixtureTable kGreek{"ΣΟΦΙΑ", "ID Long; Ärzte Text(20)",
                                           "ID,Ärzte\n1,Σωκράτης\n2,Hippokrates\n"};

const herbal::testing::FixtureTable kOrders{
    "Orders 2020", "ID Long; 名称 Text(50); 日期 Date/Time; 付清 Yes/No; 金额 Double; 备注 Memo",
    "ID,名称,日期,付清,金额,备注\n"
    "1,麻黄,2020-01-02 10:30:00,Yes,12.5,发汗\n"
    "2,Gui Zhi,2020-01-31 00:00:00,No,30,\n"
    "3,人参,2020-02-29 23:59:59,Yes,30,\"\"\n"
    "4,gan cao,1899-12-30 08:00:00,No,7.25,补气\n"
    "5,大黄,,No,,\n"};

class AccessDialectEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Status s = herbal::testing::WriteFixtureDatabase(path_, {kOrders, kPrices, kGreek});
    ASSERT_TRUE(s.ok()) << s.ToString();
    OpenOptions options;
    options.path = path_;
    s = Engine::Open(options, &engine_);
    ASSERT_TRUE(s.ok()) << s.ToString();
  }

  // The rows as "a|b" (NULL as <NULL>), or the error as "Kind: message".
  // `columns` receives the result's columns.
  Rows Query(const std::string& sql, const std::vector<Parameter>& params = {},
             std::vector<ColumnInfo>* columns = nullptr) {
    std::unique_ptr<PreparedStatement> st;
    Status s = engine_->Prepare(*Utf8ToUtf16(sql), &st);
    if (!s.ok()) return {s.ToString()};
    std::unique_ptr<ResultSet> rs;
    s = st->Execute(params, {}, &rs);
    if (!s.ok()) return {s.ToString()};
    if (columns) *columns = rs->columns();
    return testing::ResultRows(*rs);
  }

  herbal::testing::TempDir dir_;
  std::string path_ = dir_.File("orders.mdb");
  std::unique_ptr<Engine> engine_;
};

TEST_F(AccessDialectEngineTest, QueriesOverTheFilesColumns) {
  struct Case {
    const char* sql;
    Rows expected;
  };
  const Case cases[] = {
      // #date# literals are the engine's date values.
      {"SELECT ID FROM [Orders 2020] WHERE 日期 = #1/2/2020 10:30:00 AM#", {"1"}},
      {"SELECT ID FROM `Orders 2020` WHERE 日期 >= #2020-01-31# AND 日期 < #3/1/2020# ORDER BY 1",
       {"2", "3"}},
      {"SELECT ID FROM [Orders 2020] WHERE 日期 = #8:00#", {"4"}},
      {"SELECT ID FROM [Orders 2020] WHERE 日期 > {d '2020-02-01'}", {"3"}},
      {"SELECT Year(日期), Month(日期), Day(日期), Hour(日期), Weekday(日期) FROM [Orders 2020] "
       "WHERE ID = 3",
       {"2020|2|29|23|7"}},
      {"SELECT DateAdd('m', 1, 日期), DateDiff('d', 日期, #3/1/2020#), Format(日期, 'yyyy/mm/dd') "
       "FROM [Orders 2020] WHERE ID = 2",
       {"2020-02-29 00:00:00|30|2020/01/31"}},
      {"SELECT Format(日期, 'General Date') FROM [Orders 2020] WHERE ID IN (1, 4) ORDER BY ID",
       {"1/2/2020 10:30:00 AM", "8:00:00 AM"}},
      {"SELECT count(*) FROM [Orders 2020] WHERE Year(日期) = 2020 AND Month(日期) = 1", {"2"}},
      // Yes/No against True and False.
      {"SELECT ID FROM [Orders 2020] WHERE 付清 = True ORDER BY ID", {"1", "3"}},
      {"SELECT count(*) FROM [Orders 2020] WHERE 付清 = No", {"3"}},
      {"SELECT ID FROM [Orders 2020] WHERE NOT 付清 AND 金额 > 10", {"2"}},
      {"SELECT IIf(付清, 'paid', 'open') FROM [Orders 2020] WHERE ID = 2", {"open"}},
      // & with Null memos, and the empty memo.
      {"SELECT 名称 & ':' & 备注 FROM [Orders 2020] ORDER BY ID",
       {"麻黄:发汗", "Gui Zhi:", "人参:", "gan cao:补气", "大黄:"}},
      {"SELECT Nz(备注, '-'), Len(备注) FROM [Orders 2020] WHERE ID IN (2, 3) ORDER BY ID",
       {"-|<NULL>", "|0"}},
      // TOP keeps the rows that tie with the last on a Double.
      {"SELECT TOP 2 ID FROM [Orders 2020] ORDER BY 金额 DESC, 1", {"2", "3"}},
      {"SELECT TOP 1 ID FROM [Orders 2020] ORDER BY 金额 DESC", {"2", "3"}},
      {"SELECT TOP 40 PERCENT ID FROM [Orders 2020] WHERE 金额 IS NOT NULL ORDER BY 金额",
       {"4", "1"}},
      // Text functions over the column's text; UCase leaves CJK alone.
      {"SELECT UCase(名称), {fn LCASE(名称)}, InStr(名称, 'ZHI') FROM [Orders 2020] WHERE ID = 2",
       {"GUI ZHI|gui zhi|5"}},
      {"SELECT Left(名称, 1) & Mid(名称, 2) FROM [Orders 2020] WHERE ID = 3", {"人参"}},
      // Yes is -1, so it sorts before No, as in Access.
      {"SELECT DISTINCTROW 付清 FROM [Orders 2020] WHERE ID < 3 ORDER BY 1", {"1", "0"}},
      {"SELECT ID Mod 2, ID \\ 2, 2 ^ ID FROM [Orders 2020] WHERE ID = 3", {"1|1|8"}},
      // Access's aggregates per group, in the file's row order; Last sees the Null amount.
      {"SELECT 付清, First(ID), Last(金额), Var(金额), VarP(金额), StDevP(金额) "
       "FROM [Orders 2020] GROUP BY 付清 ORDER BY 付清",
       {"1|1|30|153.125|76.5625|8.75", "0|2|<NULL>|258.78125|129.390625|11.375"}},
      {"SELECT StDev(名称) FROM [Orders 2020]",
       {"Invalid argument: StDev: type mismatch: '麻黄' is not a number"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Query(c.sql)) << c.sql;
  EXPECT_EQ((Rows{path_ + "|admin"}), Query("SELECT {fn DATABASE()}, {fn USER()}"));
}

// Access's operators and functions through the engine. Each row's result is
// what Access gives; the comment names the page of Access's (VBA's)
// documentation that says so.
TEST_F(AccessDialectEngineTest, AccessOperatorsGiveAccessResults) {
  struct Case {
    const char* sql;
    Rows expected;
  };
  const Case cases[] = {
      // "/ Operator": divides two numbers and returns a floating-point result;
      // a zero divisor is the "Division by zero" error.
      {"SELECT 7 / 2, 6 / 4, -1 / 8", {"3.5|1.5|-0.125"}},
      {"SELECT 1 / 0", {"Invalid argument: /: division by zero"}},
      {"SELECT 金额 / 0 FROM [Orders 2020] WHERE ID = 5", {"<NULL>"}},  // Null stays Null
      // "^ Operator": a negative number to a fractional power is an error.
      {"SELECT (-8) ^ (1/3)",
       {"Invalid argument: ^: invalid procedure call: a negative number to a fractional power"}},
      // "\ Operator" and "Mod Operator": operands rounded to whole numbers.
      {"SELECT 7.5 \\ 2, 19 Mod 6.7", {"4|5"}},
      // "+ Operator": two strings are joined; a string and a number add.
      {"SELECT 'a' + 'b', '1' + 2, 名称 + '!' FROM [Orders 2020] WHERE ID = 3", {"ab|3|人参!"}},
      {"SELECT 'a' + 1", {"Invalid argument: +: type mismatch: 'a' is not a number"}},
      {"SELECT #2024-01-31# + 1", {"2024-02-01 00:00:00"}},
      // "& Operator": Null is a zero-length string.
      {"SELECT 1 & Null & 'x'", {"1x"}},
      // "Comparison Operators": True is -1, False 0.
      {"SELECT 1 = 1, 1 = 2, 2 > 1, CStr(1 = 1), CStr(True)", {"-1|0|-1|-1|-1"}},
      {"SELECT count(*) FROM [Orders 2020] WHERE (金额 > 10) = True", {"3"}},
      {"SELECT -Sum(金额 > 10) FROM [Orders 2020]", {"3"}},
      // "Not", "And", "Or", "Xor", "Eqv", "Imp": bitwise on numbers.
      {"SELECT NOT 5, 3 Or 5, 3 And 5, 3 Xor 5, 3 Eqv 5, 3 Imp 5", {"-6|7|1|6|-7|-3"}},
      {"SELECT True Xor False, True Eqv True, False Imp False, True Imp False", {"-1|-1|-1|0"}},
      // ... and three-valued with Null: Null And False is False, Null Or True
      // is True, True Imp Null Null, False Imp Null True, Null Imp True True.
      {"SELECT Null And False, Null And True, Null Or True, Null Or False, NOT Null, Null Xor "
       "True, True Imp Null, False Imp Null, Null Imp True",
       {"0|<NULL>|-1|<NULL>|<NULL>|<NULL>|<NULL>|-1|-1"}},
      {"SELECT ID FROM [Orders 2020] WHERE 付清 And 金额 > 10 ORDER BY ID", {"1", "3"}},
      {"SELECT ID FROM [Orders 2020] WHERE ID And 2 ORDER BY ID", {"2", "3"}},
      {"SELECT ID FROM [Orders 2020] WHERE ID > 3 Xor ID < 2 ORDER BY ID", {"1", "4", "5"}},
      // Text compares as the file's sort order compares, case ignored, for
      // literals and expressions as for columns.
      {"SELECT 'ABC' = 'abc', 'a' < 'B', UCase(名称) = 'gui zhi' FROM [Orders 2020] WHERE ID = 2",
       {"-1|-1|-1"}},
      // "IIf Function", "Switch Function", "Nz Function": one of each, as
      // CASE; only the value taken is evaluated; a condition is read as
      // Access reads one ('True' holds, '0' does not).
      {"SELECT IIf('True', 1, 2), IIf('0', 1, 2), IIf(Null, 1, 2), IIf(1 > 2, 'y', 'n')",
       {"1|2|2|n"}},
      {"SELECT IIf('maybe', 1, 2)",
       {"Invalid argument: IIf: type mismatch: 'maybe' is not a number"}},
      {"SELECT Switch(1 = 2, 'a', 2 = 2, 'b'), Switch(0, 'a'), IIf(1 = 1, 0, 1 / 0)",
       {"b|<NULL>|0"}},
      {"SELECT Nz(Null, 5), Nz(Null), Nz(3, 5)", {"5||3"}},
      {"SELECT Switch(1, 'a', 2)",
       {"Invalid argument: Switch: wrong number of arguments (IIf takes 3, Switch pairs of a "
        "condition and a value, Nz 1 or 2)"}},
      // "StrComp Function": -1, 0, 1; compare 0 is binary, else case is ignored.
      {"SELECT StrComp('abc', 'ABD'), StrComp('a', 'A'), StrComp('a', 'A', 0), StrComp(Null, 'a')",
       {"-1|0|1|<NULL>"}},
      // "Type Conversion Functions": CCur rounds to four decimals, half to even.
      {"SELECT CCur(1.23456), CCur('2.00005'), CCur(-0.00015)", {"1.2346|2|-0.0002"}},
      // "AscW Function" returns an Integer (units from 32768 on are
      // negative); "ChrW Function" takes -32768 to 65535.
      {"SELECT AscW('药'), ChrW(33647), ChrW(-31889), AscW('A'), ChrW(65)", {"-31889|药|药|65|A"}},
      // A date written day first when the day is over 12.
      {"SELECT #13/1/2024#, #1/13/2024#", {"2024-01-13 00:00:00|2024-01-13 00:00:00"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Query(c.sql)) << c.sql;
}

TEST_F(AccessDialectEngineTest, TextParametersConvertAsAccessConvertsThem) {
  // PHP's ext/odbc, Perl's DBI and Qt bind every value as text: compared
  // with a number or a date, Access converts the text.
  const Parameter two = Parameter::Text(u"2"), year = Parameter::Text(u"2020");
  EXPECT_EQ((Rows{"2"}), Query("SELECT count(*) FROM [Orders 2020] WHERE Len(名称) > ?", {two}));
  EXPECT_EQ((Rows{"2"}), Query("SELECT count(*) FROM [Orders 2020] WHERE Len(名称) > ?",
                               {Parameter::Integer(2)}));
  EXPECT_EQ((Rows{"3"}), Query("SELECT count(*) FROM [Orders 2020] WHERE Year(日期) = ?", {year}));
  EXPECT_EQ((Rows{"2"}), Query("SELECT ID FROM [Orders 2020] WHERE DateAdd('d', 1, 日期) = ?",
                               {Parameter::Text(u"2/1/2020")}));
  EXPECT_EQ(
      (Rows{"Invalid argument: parameter: type mismatch: 'ten' is not a number"}),
      Query("SELECT count(*) FROM [Orders 2020] WHERE Len(名称) > ?", {Parameter::Text(u"ten")}));
}

TEST_F(AccessDialectEngineTest, NamesResolveAsAccessComparesThem) {
  // Access folds letter case in every script, as the catalog functions do.
  EXPECT_EQ((Rows{"1|Σωκράτης"}), Query("SELECT id, ärzte FROM σοφια WHERE ID = 1"));
  EXPECT_EQ((Rows{"Hippokrates"}), Query("SELECT s.ÄRZTE FROM [σοφια] AS S WHERE s.id = 2"));
  EXPECT_EQ((Rows{"2"}), Query("SELECT count(*) FROM ΣΟΦΙΑ WHERE [ärzte] IS NOT NULL"));
  // A name in brackets that names nothing is a prompt: a parameter, asked
  // once however often it is written (Access's "Enter Parameter Value").
  EXPECT_EQ((Rows{"1|Σωκράτης", "2|Hippokrates"}),
            Query("SELECT ID, Ärzte FROM ΣΟΦΙΑ WHERE ID = [Enter an ID] OR ID + 1 = [enter an id] "
                  "ORDER BY ID",
                  {Parameter::Text(u"2")}));
  EXPECT_EQ((Rows{"Invalid argument: the statement has 1 parameters, 0 given"}),
            Query("SELECT ID FROM ΣΟΦΙΑ WHERE ID = [Enter an ID]"));
  // PARAMETERS declares them, in order, with their types.
  EXPECT_EQ((Rows{"1"}), Query("PARAMETERS [Which name] Text (255), [Lowest] Long; SELECT ID FROM "
                               "ΣΟΦΙΑ WHERE Ärzte = [which name] AND ID >= [Lowest]",
                               {Parameter::Text(u"σωκράτης"), Parameter::Text(u"1")}));
  // A misspelt bare name is still SQLite's error, not a prompt.
  EXPECT_EQ((Rows{"Unknown column: no such column: Arzte"}), Query("SELECT Arzte FROM ΣΟΦΙΑ"));
}

// "TRANSFORM Statement": the SELECT's row headings, then one column per
// pivot value (the IN list's, in its order, else every value in order, Null
// named "<>"), each the aggregate over the group's rows with that value.
TEST_F(AccessDialectEngineTest, CrosstabQueriesPivotTheirValues) {
  std::vector<ColumnInfo> columns;
  // (A Yes/No row heading shows as ODBC's bit, 1 for Yes.)
  EXPECT_EQ((Rows{"1|<NULL>|<NULL>|42.5", "0|<NULL>|7.25|30"}),
            Query("TRANSFORM Sum(金额) SELECT 付清 FROM [Orders 2020] GROUP BY 付清 ORDER BY 付清 "
                  "PIVOT Year(日期)",
                  {}, &columns));
  ASSERT_EQ(4u, columns.size());
  EXPECT_EQ(u"<>", columns[1].name);
  EXPECT_EQ(u"1899", columns[2].name);
  EXPECT_EQ(u"2020", columns[3].name);
  EXPECT_EQ((Rows{"1|1|0", "0|0|1"}),
            Query("TRANSFORM Count(*) SELECT 付清 FROM [Orders 2020] GROUP BY 付清 ORDER BY 付清 "
                  "PIVOT 名称 IN ('麻黄', 'GUI ZHI')",
                  {}, &columns));
  ASSERT_EQ(3u, columns.size());
  EXPECT_EQ(u"GUI ZHI", columns[2].name);
  EXPECT_EQ(
      (Rows{"Syntax error: near \"FROM\": TRANSFORM needs PIVOT after its SELECT at character "
            "61"}),
      Query("TRANSFORM Count(*) SELECT 付清 FROM [Orders 2020] GROUP BY 付清 FROM"));
}

TEST_F(AccessDialectEngineTest, ComputedColumnsAreTypedByTheirExpressions) {
  std::vector<ColumnInfo> columns;
  EXPECT_EQ((Rows{"2024-03-15 10:00:00|0.0001|12.5"}),
            Query("SELECT MAX(到货), MIN(价), Max(价) AS 最高 FROM Prices", {}, &columns));
  ASSERT_EQ(3u, columns.size());
  EXPECT_EQ(ColumnType::kDateTime, columns[0].type);
  EXPECT_EQ(ColumnType::kCurrency, columns[1].type);
  EXPECT_EQ(ColumnType::kCurrency, columns[2].type);
  // A date column compared with text compares dates, as Access converts the text.
  EXPECT_EQ((Rows{"2"}), Query("SELECT ID FROM Prices WHERE 到货 > '1/15/2024'"));
  EXPECT_EQ((Rows{"2024-01-03 00:00:00|2024-01-02 00:00:00|1.2346|0.0002"}),
            Query("SELECT DateAdd('d', 1, MIN(到货)), #2024-01-02#, CCur(1.23456), "
                  "CCur(0.0001) * 2 AS 两倍 FROM Prices",
                  {}, &columns));
  ASSERT_EQ(4u, columns.size());
  EXPECT_EQ(ColumnType::kDateTime, columns[0].type);
  EXPECT_EQ(ColumnType::kDateTime, columns[1].type);
  EXPECT_EQ(ColumnType::kCurrency, columns[2].type);
  EXPECT_EQ(ColumnType::kCurrency, columns[3].type);
  // Access names an expression without an alias Expr1000, Expr1001 ...
  EXPECT_EQ(u"Expr1000", columns[0].name);
  EXPECT_EQ(u"Expr1002", columns[2].name);
  EXPECT_EQ(u"两倍", columns[3].name);
  Query("SELECT ID, ID * 2, 品名, 价 * 2 FROM Prices", {}, &columns);
  ASSERT_EQ(4u, columns.size());
  EXPECT_EQ(u"ID", columns[0].name);
  EXPECT_EQ(u"Expr1000", columns[1].name);
  EXPECT_EQ(u"品名", columns[2].name);
  EXPECT_EQ(u"Expr1001", columns[3].name);
}

}  // namespace
}  // namespace herbal::driver::sql
