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
    Status s = herbal::testing::WriteFixtureDatabase(path_, {kOrders});
    ASSERT_TRUE(s.ok()) << s.ToString();
    OpenOptions options;
    options.path = path_;
    s = Engine::Open(options, &engine_);
    ASSERT_TRUE(s.ok()) << s.ToString();
  }

  // The rows as "a|b" (NULL as <NULL>), or the error as "Kind: message".
  Rows Query(const std::string& sql) {
    std::unique_ptr<PreparedStatement> st;
    Status s = engine_->Prepare(*Utf8ToUtf16(sql), &st);
    if (!s.ok()) return {s.ToString()};
    std::unique_ptr<ResultSet> rs;
    s = st->Execute({}, {}, &rs);
    if (!s.ok()) return {s.ToString()};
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

}  // namespace
}  // namespace herbal::driver::sql
