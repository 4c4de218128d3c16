// The query engine end to end on databases written by our writer: the
// program's three queries, Access's text rules in every clause, NULL,
// lossless text, long memos read only when asked for, typed results,
// read-only refusals, exact error messages, passwords and re-reading a file
// that changed on disk.
#include "driver/sql/engine/engine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/unicode.h"
#include "driver/core/value_decoder.h"
#include "driver/sql/engine/testing/result_rows.h"
#include "jet/layout.h"
#include "testing/fixture_database.h"
#include "testing/temp_dir.h"

namespace herbal::driver::sql {
namespace {

using herbal::testing::FixtureOptions;
using herbal::testing::FixtureTable;

const FixtureTable kTypes{"EH_QORVA_TYPE", "TYPE Text(50)", "TYPE\n解表药\n清热药\n补虚药\n"};
const FixtureTable kContent{"EH_QORVA_CONTENT",
                            "TYPE Text(50); 药物名称 Text(50); 类别 Text(50); 附注 Memo; N Long",
                            "TYPE,药物名称,类别,附注,N\n"
                            "解表药,麻黄,辛温解表,发汗散寒,3\n"
                            "解表药,桂枝,辛温解表,,10\n"
                            "补虚药,人参,补气,大补元气,9\n"
                            "补虚药,甘草,补气,\"\",\n"
                            "清热药,大黄,泻下,,1\n"
                            "解表药,生姜,辛温解表,\"it's\",2\n"};

Parameter T(const std::u16string& text) { return Parameter::Text(text); }

class EngineTest : public ::testing::Test {
 protected:
  void Write(const std::vector<FixtureTable>& tables, const FixtureOptions& options = {}) {
    Status s = herbal::testing::WriteFixtureDatabase(path_, tables, options);
    ASSERT_TRUE(s.ok()) << s.ToString();
  }
  Status Open(std::u16string password = u"") {
    OpenOptions options;
    options.path = path_;
    options.password = std::move(password);
    return Engine::Open(options, &engine_);
  }
  // Runs `sql`; returns the rows as "a|b|c" with NULL shown as <NULL>, or
  // the error as "Kind: message".
  std::vector<std::string> Query(const std::u16string& sql, std::vector<Parameter> params = {},
                                 const ExecuteLimits& limits = {}) {
    std::unique_ptr<PreparedStatement> st;
    Status s = engine_->Prepare(sql, &st);
    if (!s.ok()) return {s.ToString()};
    std::unique_ptr<ResultSet> rs;
    s = st->Execute(params, limits, &rs);
    if (!s.ok()) return {s.ToString()};
    return testing::ResultRows(*rs);
  }
  // The result's columns as "name:type:size", types by their ColumnType number.
  std::string Columns(const std::u16string& sql) {
    std::unique_ptr<PreparedStatement> st;
    Status s = engine_->Prepare(sql, &st);
    if (!s.ok()) return s.ToString();
    std::unique_ptr<ResultSet> rs;
    s = st->Execute({}, {}, &rs);
    if (!s.ok()) return s.ToString();
    std::string out;
    for (const ColumnInfo& c : rs->columns()) {
      if (!out.empty()) out += ' ';
      out.append(Utf16ToUtf8(c.name)).append(1, ':');
      out.append(std::to_string(static_cast<int>(c.type))).append(1, ':');
      out.append(std::to_string(c.size));
    }
    return out;
  }

  herbal::testing::TempDir dir_;
  std::string path_ = dir_.File("TR_QORVA.mdb");
  std::unique_ptr<Engine> engine_;
};

using Rows = std::vector<std::string>;

TEST_F(EngineTest, TheProgramsThreeQueries) {
  Write({kTypes, kContent});
  ASSERT_TRUE(Open().ok());
  // Pinyin order: bu < jie < qing.
  EXPECT_EQ((Rows{"补虚药", "解表药", "清热药"}),
            Query(u"Select TYPE From EH_QORVA_TYPE order by TYPE "));
  // gui < ma < sheng.
  EXPECT_EQ((Rows{"解表药|桂枝", "解表药|麻黄", "解表药|生姜"}),
            Query(u"Select TYPE,药物名称 From EH_QORVA_CONTENT where TYPE=? order by 药物名称",
                  {T(u"解表药")}));
  EXPECT_EQ((Rows{"解表药|麻黄|辛温解表|发汗散寒|3"}),
            Query(u"Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?",
                  {T(u"解表药"), T(u"麻黄")}));
  EXPECT_EQ(Rows{}, Query(u"Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?",
                          {T(u"解表药"), T(u"人参")}));

  std::unique_ptr<PreparedStatement> st;
  ASSERT_TRUE(engine_->Prepare(u"select * from eh_qorva_content where type=?", &st).ok());
  EXPECT_EQ(1u, st->parameter_count());
  ASSERT_EQ(5u, st->columns().size());
  EXPECT_EQ(u"药物名称", st->columns()[1].name);
  EXPECT_EQ(ColumnType::kText, st->columns()[1].type);
  EXPECT_EQ(50u, st->columns()[1].size);
  EXPECT_EQ(ColumnType::kMemo, st->columns()[3].type);
  EXPECT_EQ(ColumnType::kLong, st->columns()[4].type);
}

TEST_F(EngineTest, PinyinOrderOfHerbNames) {
  Write({{"T", "A Text(10)", "A\n人参\n麻黄\n甘草\n大黄\n"}});
  ASSERT_TRUE(Open().ok());
  EXPECT_EQ((Rows{"大黄", "甘草", "麻黄", "人参"}), Query(u"SELECT A FROM T ORDER BY A"));
  EXPECT_EQ((Rows{"人参", "麻黄", "甘草", "大黄"}), Query(u"SELECT A FROM T ORDER BY A DESC"));
  // Sorted by SQLite rather than by the table: the same order. Text that
  // is no column's sorts by its UTF-16LE bytes unless it asks for the
  // collation.
  EXPECT_EQ((Rows{"大黄", "甘草", "麻黄", "人参"}),
            Query(u"SELECT A FROM T ORDER BY A || '' COLLATE ACCESS"));
  EXPECT_EQ((Rows{"甘草", "大黄", "人参", "麻黄"}), Query(u"SELECT A FROM T ORDER BY A || ''"));
}

TEST_F(EngineTest, ComparisonAndOrdering) {
  Write({{"T", "S Text(20); N Long", "S,N\nabc,10\nABC,9\n,\n\"\",100\n\" x \",-1\n10,2\n9,3\n"}});
  ASSERT_TRUE(Open().ok());
  struct {
    std::u16string sql;
    std::vector<Parameter> params;
    Rows expected;
  } cases[] = {
      // Text compares without regard to case, through the collator.
      {u"SELECT N FROM T WHERE S = 'abc' ORDER BY N", {}, {"9", "10"}},
      {u"SELECT N FROM T WHERE S = ?", {T(u"aBc")}, {"10", "9"}},
      {u"SELECT N FROM T WHERE S <> 'ABC' ORDER BY N", {}, {"-1", "2", "3", "100"}},
      // NULL: unknown in comparisons, first in ascending order, last descending.
      {u"SELECT S FROM T WHERE S IS NULL", {}, {"<NULL>"}},
      {u"SELECT N FROM T WHERE S IS NOT NULL AND N IS NULL", {}, {}},
      {u"SELECT N FROM T WHERE NOT (S = 'abc')", {}, {"100", "-1", "2", "3"}},
      {u"SELECT N FROM T WHERE S = NULL OR N = 100", {}, {"100"}},
      {u"SELECT N FROM T WHERE S = ?", {Parameter::Null()}, {}},
      {u"SELECT N FROM T ORDER BY N", {}, {"<NULL>", "-1", "2", "3", "9", "10", "100"}},
      {u"SELECT N FROM T ORDER BY N DESC", {}, {"100", "10", "9", "3", "2", "-1", "<NULL>"}},
      // Empty text is not NULL; values are never trimmed.
      {u"SELECT N FROM T WHERE S = ''", {}, {"100"}},
      {u"SELECT N FROM T WHERE S = 'x'", {}, {}},
      {u"SELECT N FROM T WHERE S = ' x '", {}, {"-1"}},
      // A number against a number column compares numerically; text columns
      // compare as text even when they hold digits.
      {u"SELECT S FROM T WHERE N = '010'", {}, {"abc"}},
      {u"SELECT S FROM T WHERE N = ?", {T(u"3.0")}, {"9"}},
      {u"SELECT S FROM T WHERE N = ?", {Parameter::Integer(3)}, {"9"}},
      {u"SELECT S FROM T WHERE N >= 10 ORDER BY N", {}, {"abc", ""}},
      {u"SELECT S FROM T WHERE N = 'ten'", {}, {}},
      {u"SELECT S FROM T WHERE S = 10", {}, {"10"}},
      {u"SELECT S FROM T WHERE S = ?", {Parameter::Integer(10)}, {"10"}},
      {u"SELECT S FROM T WHERE S < '9' AND S > '0'", {}, {"10"}},
      // Several sort keys; equal keys keep file order.
      {u"SELECT S, N FROM T WHERE N < 50 ORDER BY S DESC, N",
       {},
       {"ABC|9", "abc|10", "9|3", "10|2", " x |-1"}},
      // IN, DISTINCT, GROUP BY and joins use the same equality as =.
      {u"SELECT N FROM T WHERE S IN ('ABC', 'x') ORDER BY N", {}, {"9", "10"}},
      {u"SELECT count(DISTINCT S) FROM T", {}, {"5"}},
      {u"SELECT count(*) FROM T GROUP BY S ORDER BY count(*) DESC LIMIT 1", {}, {"2"}},
      {u"SELECT a.N, b.N FROM T a JOIN T b ON a.S = b.S WHERE a.N = 9 ORDER BY b.N",
       {},
       {"9|9", "9|10"}},
      {u"SELECT min(S), max(S) FROM T WHERE N < 50", {}, {" x |abc"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, Query(c.sql, c.params)) << Utf16ToUtf8(c.sql);
  }
}

TEST_F(EngineTest, LikeAndAlikeAsAccessMatches) {
  Write({{"T", "S Text(20)", "S\nabc\nABC\na%c\na*c\nab\na1c\n人参\n西洋参\nｂ\n"}});
  ASSERT_TRUE(Open().ok());
  struct {
    std::u16string where;
    Rows expected;
  } cases[] = {
      // ODBC's wildcards and Jet's, letter case ignored.
      {u"S LIKE 'a%'", {"abc", "ABC", "a%c", "a*c", "ab", "a1c"}},
      {u"S LIKE 'A_C'", {"abc", "ABC", "a%c", "a*c", "a1c"}},
      {u"S LIKE 'a*'", {"abc", "ABC", "a%c", "a*c", "ab", "a1c"}},
      {u"S LIKE 'a?c'", {"abc", "ABC", "a%c", "a*c", "a1c"}},
      {u"S LIKE 'a#c'", {"a1c"}},
      {u"S LIKE 'a[b1]c'", {"abc", "ABC", "a1c"}},
      {u"S LIKE 'a[!b1]c'", {"a%c", "a*c"}},
      {u"S LIKE 'a[a-c]c'", {"abc", "ABC"}},
      // In brackets a wildcard is itself; ESCAPE makes one literal too.
      {u"S LIKE 'a[%]c'", {"a%c"}},
      {u"S LIKE 'a[*]c'", {"a*c"}},
      {u"S LIKE 'a\\%c' ESCAPE '\\'", {"a%c"}},
      {u"S LIKE '%参'", {"人参", "西洋参"}},
      {u"S LIKE '_参'", {"人参"}},
      // A full-width letter equals its ASCII form in the collation.
      {u"S LIKE 'B'", {"ｂ"}},
      {u"S NOT LIKE '%c'", {"ab", "人参", "西洋参", "ｂ"}},
      // ALIKE (REGEXP after translation): only % and _ are wildcards.
      {u"S REGEXP 'a*c'", {"a*c"}},
      {u"S REGEXP 'a_c'", {"abc", "ABC", "a%c", "a*c", "a1c"}},
      {u"S REGEXP 'a[^b]c'", {"a%c", "a*c", "a1c"}},
      {u"alike('A%', S) AND S LIKE '%1%'", {"a1c"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, Query(u"SELECT S FROM T WHERE " + c.where)) << Utf16ToUtf8(c.where);
  }
  EXPECT_EQ(Rows{"Invalid argument: invalid LIKE pattern: 'a[bc': a [ is not closed"},
            Query(u"SELECT S FROM T WHERE S LIKE 'a[bc'"));
  EXPECT_EQ(Rows{"<NULL>"}, Query(u"SELECT NULL LIKE 'a'"));
}

TEST_F(EngineTest, ResultColumnsAreTyped) {
  Write({kTypes, kContent});
  ASSERT_TRUE(Open().ok());
  // ColumnType numbers: Long 3, Text 9, Memo 11, Double 6, BigInt 14, Binary 8.
  struct {
    std::u16string sql;
    std::string expected;
  } cases[] = {
      {u"SELECT TYPE AS Category, N FROM EH_QORVA_CONTENT", "Category:9:50 N:3:0"},
      {u"SELECT 附注 FROM (SELECT 附注 FROM EH_QORVA_CONTENT)", "附注:11:0"},
      {u"SELECT count(*) AS n, sum(N) * 1.5 AS s FROM EH_QORVA_CONTENT", "n:3:0 s:6:0"},
      {u"SELECT 1 << 40 AS big, x'00ff' AS b, 'x' || TYPE AS t FROM EH_QORVA_TYPE",
       "big:14:0 b:8:255 t:9:255"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, Columns(c.sql)) << Utf16ToUtf8(c.sql);
  EXPECT_EQ((Rows{"5|37.5"}),
            Query(u"SELECT count(*), sum(N) * 1.5 FROM EH_QORVA_CONTENT WHERE N > 0"));
  // Access's / is floating-point.
  EXPECT_EQ((Rows{"0.30000000000000004|3.5"}), Query(u"SELECT 0.1 + 0.2, 7 / 2"));
}

// Values cross from the file to the result typed: the kind each column's
// value has in a result, and its text; Currency exact at both ends of its
// range (the largest beyond what rounding a double gives back), Single as
// Access shows it, dates and GUIDs as values.
TEST_F(EngineTest, ValuesCrossTyped) {
  Write({{"V", "C Currency; S Single; W Date/Time; B Yes/No; N Long; D Double",
          "C,S,W,B,N,D\n"
          "922337203685477.5807,0.1,2024-02-29 13:45:07,Yes,-7,2.5E-3\n"
          "-0.0001,3.25,1899-12-30 00:00:00,No,2147483647,1e300\n"}});
  ASSERT_TRUE(Open().ok());
  std::unique_ptr<PreparedStatement> st;
  ASSERT_TRUE(engine_->Prepare(u"SELECT C, S, W, B, N, D FROM V", &st).ok());
  std::unique_ptr<ResultSet> rs;
  ASSERT_TRUE(st->Execute({}, {}, &rs).ok());
  ASSERT_EQ(rs->row_count(), 2u);
  const ValueKind kinds[] = {ValueKind::kDecimal, ValueKind::kSingle,  ValueKind::kDateTime,
                             ValueKind::kBoolean, ValueKind::kInteger, ValueKind::kDouble};
  const char* texts[2][6] = {
      {"922337203685477.5807", "0.1", "2024-02-29 13:45:07", "1", "-7", "0.0025"},
      {"-0.0001", "3.25", "1899-12-30 00:00:00", "0", "2147483647", "1e+300"}};
  for (size_t r = 0; r < 2; ++r) {
    for (size_t c = 0; c < 6; ++c) {
      SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
      EXPECT_EQ(rs->cell(r, c).kind, kinds[c]);
      EXPECT_EQ(Utf16ToUtf8(CellText(rs->cell(r, c))), texts[r][c]);
    }
  }
  DateParts when;
  ASSERT_TRUE(OleDateParts(rs->cell(0, 2).real, &when));
  EXPECT_EQ(when.year * 10000 + when.month * 100 + when.day, 20240229);
  EXPECT_EQ(when.hour * 3600 + when.minute * 60 + when.second, 13 * 3600 + 45 * 60 + 7);
  // A Single compares as the number it shows; lookups agree with a scan.
  EXPECT_EQ((Rows{"0.1"}), Query(u"SELECT S FROM V WHERE S = 0.1"));
  EXPECT_EQ((Rows{"0.1"}), Query(u"SELECT S FROM V WHERE +S = 0.1"));
  EXPECT_EQ((Rows{"-0.0001"}), Query(u"SELECT C FROM V WHERE C < 0"));
}

TEST_F(EngineTest, ParametersAreValuesNeverSql) {
  Write({kTypes, kContent});
  ASSERT_TRUE(Open().ok());
  EXPECT_EQ(Rows{},
            Query(u"SELECT 药物名称 FROM EH_QORVA_CONTENT WHERE TYPE = ?", {T(u"x' OR '1'='1")}));
  EXPECT_EQ(Rows{"生姜"},
            Query(u"SELECT 药物名称 FROM EH_QORVA_CONTENT WHERE 附注 = ?", {T(u"it's")}));
  EXPECT_EQ(Rows{"Invalid argument: the statement has 1 parameters, 0 given"},
            Query(u"SELECT 药物名称 FROM EH_QORVA_CONTENT WHERE TYPE = ?"));
}

TEST_F(EngineTest, NamesAndErrors) {
  Write({kTypes, kContent, {"My Table \"x\"", "a b Long", "a b\n1\n"}});
  ASSERT_TRUE(Open().ok());
  std::unique_ptr<PreparedStatement> st;
  ASSERT_TRUE(engine_->Prepare(u"select type from eh_qorva_type", &st).ok());
  EXPECT_EQ(u"TYPE", st->columns()[0].name);  // as stored
  EXPECT_EQ(Rows{"1"}, Query(u"SELECT [a b] FROM `My Table \"x\"`"));
  // "a b" is text in Access's SQL, as 'a b'.
  EXPECT_EQ(Rows{"a b"}, Query(u"SELECT \"a b\" FROM [My Table \"x\"]"));
  struct {
    std::u16string sql;
    std::string expected;
  } cases[] = {
      {u"SELECT * FROM NOPE", "Unknown table: no such table: NOPE"},
      {u"SELECT 名称 FROM EH_QORVA_CONTENT", "Unknown column: no such column: 名称"},
      {u"SELECT * FROM EH_QORVA_TYPE WHERE X = 1", "Unknown column: no such column: X"},
      {u"SELECT * FROM EH_QORVA_TYPE ORDER BY Y", "Unknown column: no such column: Y"},
      {u"Select TYPE FROM EH_QORVA_TYPE WHERE", "Syntax error: incomplete SQL statement"},
      {u"", "Syntax error: empty SQL statement"},
      {u" ; ", "Syntax error: empty SQL statement"},
      {u"Select TYPE FROMM EH_QORVA_TYPE",
       "Syntax error: near \"EH_QORVA_TYPE\": syntax error at character 19"},
      {u"SELECT 药物名称 FROM EH_QORVA_CONTENT WHERE TYPE = 'open",
       "Syntax error: unrecognized token: \"'open\" at character 48"},
      {u"SELECT * FROM EH_QORVA_TYPE; SELECT 2",
       "Syntax error: only one statement can be run at a time: another one starts at character "
       "30"},
      {u"SELECT nope(1)", "Syntax error: no such function: nope"},
      {u"SELECT TYPE FROM EH_QORVA_TYPE, EH_QORVA_CONTENT",
       "Syntax error: ambiguous column name: TYPE"},
      {u"SELECT 1 = \xD800", "Syntax error: unpaired surrogate in the SQL text at character 12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rows{c.expected}, Query(c.sql)) << Utf16ToUtf8(c.sql);
  }

  std::vector<TableInfo> tables;
  ASSERT_TRUE(engine_->file().ListTables(&tables).ok());
  int user = 0;
  for (const TableInfo& t : tables) user += t.system ? 0 : 1;
  EXPECT_EQ(3, user);
  std::vector<ColumnInfo> columns;
  EXPECT_EQ(Status::Code::kUnknownTable, engine_->file().ListColumns(u"nope", &columns).code());
  ASSERT_TRUE(engine_->file().ListColumns(u"eh_qorva_content", &columns).ok());
  EXPECT_EQ(5u, columns.size());
}

// Big and deeply nested statements end in a clean error or a result, never
// in a crash: the dialect's translation stops deep nesting, SQLite's
// expression depth limit (1000) long chains.
TEST_F(EngineTest, BigAndDeepStatements) {
  Write({{"T", "A Long", "A\n1\n2\n"}});
  ASSERT_TRUE(Open().ok());
  auto repeat = [](std::u16string_view unit, int times) {
    std::u16string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
  };
  struct {
    std::u16string_view unit;
    std::string expected;
  } nested[] = {
      {u"(", "Syntax error: expression nested too deeply (more than 200 levels) at character 222"},
      {u"NOT ",
       "Syntax error: expression nested too deeply (more than 200 levels) at character 819"},
      {u"- ", "Syntax error: expression nested too deeply (more than 200 levels) at character 421"},
  };
  for (const auto& n : nested) {
    EXPECT_EQ(Rows{n.expected},
              Query(u"SELECT A FROM T WHERE " + repeat(n.unit, 100000) + u"A = 1"))
        << Utf16ToUtf8(n.unit);
  }
  EXPECT_EQ(Rows{"Syntax error: Expression tree is too large (maximum depth 1000)"},
            Query(u"SELECT A FROM T WHERE A = 1" + repeat(u" AND A = 1", 1500)));
  EXPECT_EQ(Rows{"1"}, Query(u"SELECT A FROM T WHERE A = 1" + repeat(u" AND A = 1", 900)));
  std::u16string in = u"SELECT A FROM T WHERE A IN (0";
  for (int i = 2; i < 20000; ++i) in.append(1, u',').append(1, u'0' + i % 10);
  EXPECT_EQ((Rows{"1", "2"}), Query(in + u")"));
  const std::u16string long_name(70000, u'名');
  EXPECT_EQ(Rows{"Unknown column: no such column: " + Utf16ToUtf8(long_name)},
            Query(u"SELECT " + long_name + u" FROM T"));
}

TEST_F(EngineTest, NothingWrites) {
  Write({kTypes});
  ASSERT_TRUE(Open().ok());
  const std::string refused = "Read-only: the database is read-only: ";
  struct {
    std::u16string sql;
    std::string expected;
  } cases[] = {
      {u"DELETE FROM EH_QORVA_TYPE", "DELETE statements are not allowed"},
      {u"Delete From NOPE", "DELETE statements are not allowed"},
      {u"INSERT INTO EH_QORVA_TYPE VALUES ('x')", "INSERT statements are not allowed"},
      {u" /* c */ update EH_QORVA_TYPE set TYPE = 1", "UPDATE statements are not allowed"},
      {u"WITH x AS (SELECT 1) DELETE FROM EH_QORVA_TYPE", "DELETE statements are not allowed"},
      {u"WITH x AS (SELECT 1) INSERT INTO EH_QORVA_TYPE SELECT * FROM x",
       "INSERT statements are not allowed"},
      {u"CREATE TABLE x (a int)", "CREATE statements are not allowed"},
      {u"CREATE VIRTUAL TABLE x USING access_table(0)", "CREATE statements are not allowed"},
      {u"DROP TABLE EH_QORVA_TYPE", "DROP statements are not allowed"},
      {u"alter table EH_QORVA_TYPE add b int", "ALTER statements are not allowed"},
      {u"ATTACH '/tmp/x.db' AS x", "ATTACH statements are not allowed"},
      {u"VACUUM INTO '/tmp/x.db'", "VACUUM statements are not allowed"},
      {u"BEGIN", "BEGIN statements are not allowed"},
      {u"PRAGMA writable_schema = 1", "PRAGMA writable_schema is not allowed"},
      {u"PRAGMA case_sensitive_like = 1", "PRAGMA case_sensitive_like is not allowed"},
      {u"WITH x AS (SELECT 1) UPDATE EH_QORVA_TYPE SET TYPE = 'y'",
       "UPDATE statements are not allowed"},
      {u"PRAGMA optimize", "PRAGMA optimize is not allowed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rows{refused + c.expected}, Query(c.sql)) << Utf16ToUtf8(c.sql);
  }
  EXPECT_EQ(Rows{"Not supported: not supported by this driver: load_extension()"},
            Query(u"SELECT load_extension('/tmp/x.so')"));
  // Pragmas that only report still work.
  EXPECT_EQ(Rows{"0|TYPE|TEXT|0|<NULL>|0"}, Query(u"PRAGMA table_info(EH_QORVA_TYPE)"));
  EXPECT_EQ(Rows{"TYPE"}, Query(u"SELECT name FROM pragma_table_info('EH_QORVA_TYPE')"));
  EXPECT_EQ(Rows{"0"}, Query(u"SELECT * FROM pragma_writable_schema"));
  // SQLite's own refusal, which has no kind of its own.
  EXPECT_EQ(Rows{"Syntax error: table sqlite_master may not be modified"},
            Query(u"WITH x AS (SELECT 1) UPDATE sqlite_master SET sql = ''"));
  EXPECT_EQ(Rows{"3"}, Query(u"SELECT count(*) FROM EH_QORVA_TYPE"));
}

TEST_F(EngineTest, TextIsLossless) {
  const std::string non_bmp = "\xF0\xA0\x80\x80\xF0\xAA\x9A\xA5";  // U+20000 U+2A6A5
  std::string memo(1 << 20, 'x');
  for (size_t i = 0; i < memo.size(); i += 997) memo[i] = 'a' + static_cast<char>(i % 26);
  std::string chinese_memo;
  while (chinese_memo.size() < 300000) chinese_memo += "药物名称" + non_bmp;
  Write({{"T", "K Long; A Text(50); B Memo",
          "K,A,B\n1," + non_bmp + "," + non_bmp + "\n2,,\n3,\"\",\"\"\n4,a,\"" + memo + "\"\n5,b," +
              chinese_memo + "\n"}});
  ASSERT_TRUE(Open().ok());
  EXPECT_EQ((Rows{"1|" + non_bmp + "|" + non_bmp, "2|<NULL>|<NULL>", "3||"}),
            Query(u"SELECT K, A, B FROM T WHERE K < 4"));
  EXPECT_EQ(Rows{"4|" + memo}, Query(u"SELECT K, B FROM T WHERE K = 4"));
  EXPECT_EQ(Rows{"5|" + chinese_memo}, Query(u"SELECT K, B FROM T WHERE A = 'B'"));
  EXPECT_EQ(Rows{"1048576"}, Query(u"SELECT length(B) FROM T WHERE K = 4"));
}

// Memo values are read only for the rows a query returns them for: with the
// long-value page of one memo damaged, everything else still reads, and the
// damage comes back as the file's own error, not as SQLite's.
TEST_F(EngineTest, MemosAreReadOnlyWhenAsked) {
  Write({{"T", "K Long; B Memo", "K,B\n1,short\n2," + std::string(5000, 'm') + "\n"}});
  std::string bytes;
  {
    std::ifstream in(path_, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  bool damaged = false;
  for (size_t page = 4096; page + 4096 <= bytes.size(); page += 4096) {
    if (bytes[page] == 0x01 && bytes.compare(page + 4, 4, "LVAL") == 0) {
      bytes[page] = 0x07;  // no longer a data page
      damaged = true;
    }
  }
  ASSERT_TRUE(damaged);
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
  ASSERT_TRUE(Open().ok());
  EXPECT_EQ((Rows{"1", "2"}), Query(u"SELECT K FROM T ORDER BY K"));
  EXPECT_EQ((Rows{"1|short"}), Query(u"SELECT K, B FROM T WHERE K = 1"));
  Rows failed = Query(u"SELECT K, B FROM T");
  ASSERT_EQ(1u, failed.size());
  EXPECT_EQ(0u, failed[0].rfind("Corruption: damaged Access file: ", 0)) << failed[0];
}

TEST_F(EngineTest, LimitsStopRunawayStatements) {
  Write({kTypes});
  ASSERT_TRUE(Open().ok());
  const std::u16string endless =
      u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
  ExecuteLimits quick;
  quick.timeout_ms = 50;
  EXPECT_EQ(Rows{"Timeout: the statement ran past its time limit and was stopped"},
            Query(endless, {}, quick));
  ExecuteLimits small;
  small.max_result_bytes = 1 << 20;
  EXPECT_EQ(Rows{"Not supported: the result holds more than 1 MB, more than this driver keeps "
                 "at once"},
            Query(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                  u"100000) SELECT x FROM c",
                  {}, small));
  EXPECT_EQ(Rows{"3"}, Query(u"SELECT count(*) FROM EH_QORVA_TYPE", {}, quick));
}

// Every column type our writer writes, read back with the type the engine
// reports and the text it renders, over each type's whole range.
TEST_F(EngineTest, EveryColumnTypeOfTheWriter) {
  Write({{"T", "K Long; B Byte; I Integer; S Single; D Double; C Currency; DT Date/Time; YN Yes/No",
          "K,B,I,S,D,C,DT,YN\n"
          "1,0,-32768,-1.5,0.1,-922337203685477.5808,0100-01-01,Yes\n"
          "2,255,32767,3.4028235E38,1.7976931348623157E308,922337203685477.5807,"
          "9999-12-31 23:59:59,No\n"
          "3,,,,,,,False\n"
          "4,7,+5,0.1,2.5E-3,12.34,1899-12-29 06:00,1\n"}});
  ASSERT_TRUE(Open().ok());
  std::vector<ColumnInfo> columns;
  ASSERT_TRUE(engine_->file().ListColumns(u"T", &columns).ok());
  const ColumnType types[] = {ColumnType::kLong,     ColumnType::kByte,   ColumnType::kInteger,
                              ColumnType::kSingle,   ColumnType::kDouble, ColumnType::kCurrency,
                              ColumnType::kDateTime, ColumnType::kBoolean};
  ASSERT_EQ(std::size(types), columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(types[i], columns[i].type) << Utf16ToUtf8(columns[i].name);
    EXPECT_EQ(i != 7, columns[i].nullable) << Utf16ToUtf8(columns[i].name);
  }
  const Rows all{
      "1|0|-32768|-1.5|0.1|-922337203685477.5808|0100-01-01 00:00:00|1",
      "2|255|32767|3.4028235e+38|1.7976931348623157e+308|922337203685477.5807|"
      "9999-12-31 23:59:59|0",
      "3|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|0",
      "4|7|5|0.1|0.0025|12.34|1899-12-29 06:00:00|1",
  };
  EXPECT_EQ(all, Query(u"SELECT * FROM T ORDER BY K"));
  // The same through a subquery, where SQLite rather than the table sorts.
  EXPECT_EQ(all, Query(u"SELECT * FROM (SELECT * FROM T) ORDER BY K + 0"));
  // Numbers compare as numbers, dates in order, Yes is -1 (True).
  EXPECT_EQ((Rows{"2", "4"}), Query(u"SELECT K FROM T WHERE B > ? ORDER BY K", {T(u"5")}));
  EXPECT_EQ((Rows{"1", "4", "2"}), Query(u"SELECT K FROM T WHERE DT IS NOT NULL ORDER BY DT"));
  EXPECT_EQ((Rows{"1", "4"}), Query(u"SELECT K FROM T WHERE YN = -1 ORDER BY K"));
  // Currency beyond a double's precision compares as a number and shows
  // exactly where the value is shown unchanged.
  EXPECT_EQ(
      (Rows{"2|-1|922337203685477.5807", "4|-1|12.34", "1|0|-922337203685477.5808"}),
      Query(u"SELECT K, C > 0, C FROM (SELECT * FROM T) WHERE C IS NOT NULL ORDER BY C DESC"));
  EXPECT_EQ((Rows{"-1.4|-32763|-922337203685465.2"}),
            Query(u"SELECT sum(S), sum(I), sum(C) FROM T WHERE K IN (1, 4)"));
}

TEST_F(EngineTest, Passwords) {
  Write({kTypes}, {.password = "031-47273916", .sort_order = 2052});
  EXPECT_TRUE(Open(u"031-47273916").ok());
  for (const std::u16string& wrong :
       {std::u16string(u""), std::u16string(u"031-4727391"), std::u16string(u"031-472739160")}) {
    Status s = Open(wrong);
    EXPECT_EQ(Status::Code::kAccessDenied, s.code());
    EXPECT_EQ("wrong database password", s.message());
  }
  Write({kTypes});
  EXPECT_TRUE(Open(u"").ok());
  EXPECT_TRUE(Open(u"031-47273916").ok());  // an unprotected file ignores PWD
}

TEST_F(EngineTest, SeesTheFileAfterItChanged) {
  Write({{"T", "A Text(10)", "A\nold\n"}});
  ASSERT_TRUE(Open().ok());
  std::unique_ptr<PreparedStatement> st;
  ASSERT_TRUE(engine_->Prepare(u"SELECT A FROM T", &st).ok());
  std::unique_ptr<ResultSet> before;
  ASSERT_TRUE(st->Execute({}, {}, &before).ok());
  EXPECT_EQ(Rows{"old"}, Query(u"SELECT A FROM T"));

  Write({{"T", "A Text(10)", "A\nnew\nnewer\n"}});
  std::unique_ptr<ResultSet> after;
  ASSERT_TRUE(st->Execute({}, {}, &after).ok());
  EXPECT_EQ(2u, after->row_count());
  EXPECT_EQ(u"new", CellText(after->cell(0, 0)));
  EXPECT_EQ(1u, before->row_count());  // an earlier result stays as it was
  EXPECT_EQ(u"old", CellText(before->cell(0, 0)));

  // New columns and tables are there at once.
  Write({{"T", "A Text(10); B Long", "A,B\nx,1\n"}, {"U", "C Long", "C\n7\n"}});
  EXPECT_EQ(Rows{"x|1|7"}, Query(u"SELECT A, B, C FROM T, U"));

  Write({{"T", "B Text(10)", "B\nx\n"}});
  std::unique_ptr<ResultSet> gone;
  Status s = st->Execute({}, {}, &gone);
  EXPECT_EQ(Status::Code::kUnknownColumn, s.code()) << s.ToString();
  EXPECT_EQ("no such column: A", s.message());
}

// A forward-only result of table columns is read from SQLite as it is
// fetched, stops at its row limit, and is read to its end (and stays
// whole) before anything else runs on the connection: another statement,
// the same statement again, the file changing. A computed column needs the
// whole result to be typed, so it is read at once.
TEST_F(EngineTest, StreamedResults) {
  std::string csv = "N,S\n";
  for (int i = 1; i <= 500; ++i) csv += std::to_string(i) + ",s" + std::to_string(i) + "\n";
  Write({{"T", "N Long; S Text(10)", csv}});
  ASSERT_TRUE(Open().ok());
  ExecuteLimits stream;
  stream.stream = true;
  std::unique_ptr<PreparedStatement> st;
  ASSERT_TRUE(engine_->Prepare(u"SELECT N, S FROM T WHERE N > ? ORDER BY N", &st).ok());
  std::unique_ptr<ResultSet> rs;
  ASSERT_TRUE(st->Execute({Parameter::Integer(10)}, stream, &rs).ok());
  EXPECT_FALSE(rs->complete());
  EXPECT_EQ(rs->row_count(), 1u);
  ASSERT_TRUE(rs->ReadTo(300).ok());
  EXPECT_EQ(rs->row_count(), 300u);
  rs->Release(299);
  EXPECT_EQ(Utf16ToUtf8(CellText(rs->cell(299, 1))), "s310");
  ASSERT_TRUE(rs->ReadTo(SIZE_MAX).ok());
  EXPECT_TRUE(rs->complete());
  EXPECT_EQ(rs->row_count(), 490u);
  EXPECT_EQ(Utf16ToUtf8(CellText(rs->cell(489, 0))), "500");

  // SQL_ATTR_MAX_ROWS stops SQLite, streamed or not.
  ExecuteLimits three = stream;
  three.max_rows = 3;
  ASSERT_TRUE(st->Execute({Parameter::Integer(0)}, three, &rs).ok());
  ASSERT_TRUE(rs->ReadTo(SIZE_MAX).ok());
  EXPECT_EQ(rs->row_count(), 3u);
  three.stream = false;
  EXPECT_EQ(Rows({"1|s1", "2|s2", "3|s3"}), testing::ResultRows(*[&] {
              std::unique_ptr<ResultSet> whole;
              Status s = st->Execute({Parameter::Integer(0)}, three, &whole);
              EXPECT_TRUE(s.ok()) << s.ToString();
              return whole;
            }()));

  // Executing again, or another statement, reads an open result to its end.
  std::unique_ptr<ResultSet> first, second;
  ASSERT_TRUE(st->Execute({Parameter::Integer(495)}, stream, &first).ok());
  ASSERT_TRUE(st->Execute({Parameter::Integer(497)}, stream, &second).ok());
  EXPECT_TRUE(first->complete());
  EXPECT_EQ(testing::ResultRows(*first),
            Rows({"496|s496", "497|s497", "498|s498", "499|s499", "500|s500"}));
  ASSERT_TRUE(second->ReadTo(SIZE_MAX).ok());
  EXPECT_EQ(second->row_count(), 3u);
  ASSERT_TRUE(st->Execute({Parameter::Integer(0)}, stream, &first).ok());
  Write({{"T", "N Long; S Text(10)", "N,S\n1,new\n"}});
  EXPECT_EQ(Rows{"new"}, Query(u"SELECT S FROM T"));
  EXPECT_TRUE(first->complete());
  EXPECT_EQ(first->row_count(), 500u);
  EXPECT_EQ(Utf16ToUtf8(CellText(first->cell(499, 1))), "s500");

  // An error part way: the rows before it arrive, the error with the read
  // that reaches it.
  std::unique_ptr<PreparedStatement> failing;
  ASSERT_TRUE(
      engine_->Prepare(u"SELECT N FROM T WHERE CInt(IIf(N = 300, 'x', '1')) = 1", &failing).ok());
  Write({{"T", "N Long; S Text(10)", csv}});
  ASSERT_TRUE(failing->Execute({}, stream, &rs).ok());
  EXPECT_TRUE(rs->ReadTo(299).ok());
  EXPECT_EQ(rs->row_count(), 299u);
  Status failed = rs->ReadTo(300);
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.code(), rs->ReadTo(SIZE_MAX).code());

  // A computed column: read whole at Execute.
  std::unique_ptr<PreparedStatement> computed;
  ASSERT_TRUE(engine_->Prepare(u"SELECT N * 2 FROM T", &computed).ok());
  ASSERT_TRUE(computed->Execute({}, stream, &rs).ok());
  EXPECT_TRUE(rs->complete());
}

TEST_F(EngineTest, OpenErrors) {
  OpenOptions options;
  options.path = dir_.File("missing.mdb");
  std::unique_ptr<Engine> engine;
  Status s = Engine::Open(options, &engine);
  EXPECT_EQ(Status::Code::kNotFound, s.code());
  EXPECT_EQ("database file not found: " + options.path, s.message());

  options.path = dir_.path().string();
  EXPECT_EQ(Status::Code::kInvalidArgument, Engine::Open(options, &engine).code());
}

}  // namespace
}  // namespace herbal::driver::sql
