// The engine end to end on databases written by our writer: the program's
// three queries, comparison and ordering, NULL, lossless text, long memos,
// passwords and re-reading a file that changed on disk.
#include "driver/core/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/unicode.h"
#include "testing/fixture_database.h"
#include "testing/temp_dir.h"

namespace herbal::driver {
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
    return Database::Open(options, &db_);
  }
  // Runs `sql`; returns the rows as "a|b|c" with NULL shown as <NULL>, or
  // the error as "Kind: message".
  std::vector<std::string> Query(const std::u16string& sql, std::vector<Parameter> params = {}) {
    std::unique_ptr<PreparedStatement> st;
    Status s = db_->Prepare(sql, &st);
    if (!s.ok()) return {s.ToString()};
    std::unique_ptr<ResultSet> rs;
    s = st->Execute(params, &rs);
    if (!s.ok()) return {s.ToString()};
    std::vector<std::string> rows;
    for (size_t r = 0; r < rs->row_count(); ++r) {
      std::string line;
      for (size_t c = 0; c < rs->columns().size(); ++c) {
        const Cell& cell = rs->cell(r, c);
        line += (c ? "|" : "") + (cell.is_null ? std::string("<NULL>") : Utf16ToUtf8(cell.text));
      }
      rows.push_back(line);
    }
    return rows;
  }

  herbal::testing::TempDir dir_;
  std::string path_ = dir_.File("TR_QORVA.mdb");
  std::unique_ptr<Database> db_;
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
                  {u"解表药"}));
  EXPECT_EQ(
      (Rows{"解表药|麻黄|辛温解表|发汗散寒|3"}),
      Query(u"Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?", {u"解表药", u"麻黄"}));
  EXPECT_EQ(Rows{}, Query(u"Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?",
                          {u"解表药", u"人参"}));

  std::unique_ptr<PreparedStatement> st;
  ASSERT_TRUE(db_->Prepare(u"select * from eh_qorva_content where type=?", &st).ok());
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
      {u"SELECT N FROM T WHERE S = ?", {u"aBc"}, {"10", "9"}},
      {u"SELECT N FROM T WHERE S <> 'ABC' ORDER BY N", {}, {"-1", "2", "3", "100"}},
      // NULL: unknown in comparisons, first in ascending order, last descending.
      {u"SELECT S FROM T WHERE S IS NULL", {}, {"<NULL>"}},
      {u"SELECT N FROM T WHERE S IS NOT NULL AND N IS NULL", {}, {}},
      {u"SELECT N FROM T WHERE NOT (S = 'abc')", {}, {"100", "-1", "2", "3"}},
      {u"SELECT N FROM T WHERE S = NULL OR N = 100", {}, {"100"}},
      {u"SELECT N FROM T WHERE S = ?", {std::nullopt}, {}},
      {u"SELECT N FROM T ORDER BY N", {}, {"<NULL>", "-1", "2", "3", "9", "10", "100"}},
      {u"SELECT N FROM T ORDER BY N DESC", {}, {"100", "10", "9", "3", "2", "-1", "<NULL>"}},
      // Empty text is not NULL; values are never trimmed.
      {u"SELECT N FROM T WHERE S = ''", {}, {"100"}},
      {u"SELECT N FROM T WHERE S = 'x'", {}, {}},
      {u"SELECT N FROM T WHERE S = ' x '", {}, {"-1"}},
      // A number against a number column compares numerically; text columns
      // compare as text even when they hold digits.
      {u"SELECT S FROM T WHERE N = '010'", {}, {"abc"}},
      {u"SELECT S FROM T WHERE N = ?", {u"3.0"}, {"9"}},
      {u"SELECT S FROM T WHERE N >= 10 ORDER BY N", {}, {"abc", ""}},
      {u"SELECT S FROM T WHERE N = 'ten'", {}, {}},
      {u"SELECT S FROM T WHERE S = 10", {}, {"10"}},
      {u"SELECT S FROM T WHERE S < '9' AND S > '0'", {}, {"10"}},
      // Several sort keys; equal keys keep file order.
      {u"SELECT S, N FROM T WHERE N < 50 ORDER BY S DESC, N",
       {},
       {"ABC|9", "abc|10", "9|3", "10|2", " x |-1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, Query(c.sql, c.params)) << Utf16ToUtf8(c.sql);
  }
}

TEST_F(EngineTest, ParametersAreValuesNeverSql) {
  Write({kTypes, kContent});
  ASSERT_TRUE(Open().ok());
  EXPECT_EQ(Rows{},
            Query(u"SELECT 药物名称 FROM EH_QORVA_CONTENT WHERE TYPE = ?", {u"x' OR '1'='1"}));
  EXPECT_EQ(Rows{"生姜"},
            Query(u"SELECT 药物名称 FROM EH_QORVA_CONTENT WHERE 附注 = ?", {u"it's"}));
}

TEST_F(EngineTest, NamesAndErrors) {
  Write({kTypes, kContent});
  ASSERT_TRUE(Open().ok());
  std::unique_ptr<PreparedStatement> st;
  ASSERT_TRUE(db_->Prepare(u"select type from eh_qorva_type", &st).ok());
  EXPECT_EQ(u"TYPE", st->columns()[0].name);  // as stored
  EXPECT_EQ(Rows{"Unknown table: no such table: NOPE"}, Query(u"SELECT * FROM NOPE"));
  EXPECT_EQ(Rows{"Unknown column: no such column: 名称"},
            Query(u"SELECT 名称 FROM EH_QORVA_CONTENT"));
  EXPECT_EQ(Rows{"Unknown column: no such column: X"},
            Query(u"SELECT * FROM EH_QORVA_TYPE WHERE X = 1"));
  EXPECT_EQ(Rows{"Unknown column: no such column: Y"},
            Query(u"SELECT * FROM EH_QORVA_TYPE ORDER BY Y"));
  EXPECT_EQ(Rows{"Read-only: the database is read-only: DELETE statements are not allowed"},
            Query(u"DELETE FROM EH_QORVA_TYPE"));

  std::vector<TableInfo> tables;
  ASSERT_TRUE(db_->ListTables(&tables).ok());
  int user = 0;
  for (const TableInfo& t : tables) user += t.system ? 0 : 1;
  EXPECT_EQ(2, user);
  std::vector<ColumnInfo> columns;
  EXPECT_EQ(Status::Code::kUnknownTable, db_->ListColumns(u"nope", &columns).code());
  ASSERT_TRUE(db_->ListColumns(u"eh_qorva_content", &columns).ok());
  EXPECT_EQ(5u, columns.size());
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
  ASSERT_TRUE(db_->ListColumns(u"T", &columns).ok());
  const ColumnType types[] = {ColumnType::kLong,     ColumnType::kByte,   ColumnType::kInteger,
                              ColumnType::kSingle,   ColumnType::kDouble, ColumnType::kCurrency,
                              ColumnType::kDateTime, ColumnType::kBoolean};
  ASSERT_EQ(std::size(types), columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(types[i], columns[i].type) << Utf16ToUtf8(columns[i].name);
    EXPECT_EQ(i != 7, columns[i].nullable) << Utf16ToUtf8(columns[i].name);
  }
  EXPECT_EQ((Rows{
                "1|0|-32768|-1.5|0.1|-922337203685477.5808|0100-01-01 00:00:00|1",
                "2|255|32767|3.4028235e+38|1.7976931348623157e+308|922337203685477.5807|"
                "9999-12-31 23:59:59|0",
                "3|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|0",
                "4|7|5|0.1|0.0025|12.34|1899-12-29 06:00:00|1",
            }),
            Query(u"SELECT * FROM T ORDER BY K"));
  // Numbers compare as numbers, dates in order.
  EXPECT_EQ((Rows{"2", "4"}), Query(u"SELECT K FROM T WHERE B > ? ORDER BY K", {u"5"}));
  EXPECT_EQ((Rows{"1", "4", "2"}), Query(u"SELECT K FROM T WHERE DT IS NOT NULL ORDER BY DT"));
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
  ASSERT_TRUE(db_->Prepare(u"SELECT A FROM T", &st).ok());
  std::unique_ptr<ResultSet> before;
  ASSERT_TRUE(st->Execute({}, &before).ok());
  EXPECT_EQ(Rows{"old"}, Query(u"SELECT A FROM T"));

  Write({{"T", "A Text(10)", "A\nnew\nnewer\n"}});
  std::unique_ptr<ResultSet> after;
  ASSERT_TRUE(st->Execute({}, &after).ok());
  EXPECT_EQ(2u, after->row_count());
  EXPECT_EQ(u"new", after->cell(0, 0).text);
  EXPECT_EQ(1u, before->row_count());  // an earlier result stays as it was
  EXPECT_EQ(u"old", before->cell(0, 0).text);

  Write({{"T", "B Text(10)", "B\nx\n"}});
  std::unique_ptr<ResultSet> gone;
  Status s = st->Execute({}, &gone);
  EXPECT_EQ(Status::Code::kUnknownColumn, s.code()) << s.ToString();
  EXPECT_EQ("no such column: A", s.message());
}

TEST_F(EngineTest, OpenErrors) {
  OpenOptions options;
  options.path = dir_.File("missing.mdb");
  std::unique_ptr<Database> db;
  Status s = Database::Open(options, &db);
  EXPECT_EQ(Status::Code::kNotFound, s.code());
  EXPECT_EQ("database file not found: " + options.path, s.message());

  options.path = dir_.path().string();
  EXPECT_EQ(Status::Code::kInvalidArgument, Database::Open(options, &db).code());
}

}  // namespace
}  // namespace herbal::driver
