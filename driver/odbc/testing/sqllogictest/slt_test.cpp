#include <gtest/gtest.h>

#include "driver/odbc/testing/sqllogictest/slt_database.h"
#include "driver/odbc/testing/sqllogictest/slt_results.h"
#include "driver/odbc/testing/sqllogictest/slt_script.h"

namespace herbal::sqllogictest {
namespace {

TEST(SqlLogicTest, FormatsValuesAsSqllogictestDoes) {
  struct Case {
    char type;
    Value value;
    const char* expected;
  };
  const Case cases[] = {
      {'I', "42", "42"},
      {'I', "-148.5", "-148"},  // cut towards zero, as SQLite's int64 of a real
      {'I', "148.9", "148"},
      {'I', "1.5E+2", "150"},
      {'I', "9007199254740993", "9007199254740993"},  // beyond a double, still exact
      {'I', "abc", "0"},
      {'I', std::nullopt, "NULL"},
      {'R', "2", "2.000"},
      {'R', "-0.0005", "-0.001"},
      {'R', "1.23456", "1.235"},
      {'T', "abc", "abc"},
      {'T', "", "(empty)"},
      {'T', "a\tb", "a@b"},
      {'T', "药", "@@@"},  // each byte outside printable ASCII
      {'T', std::nullopt, "NULL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, FormatValue(c.type, c.value)) << c.type << " " << c.value.value_or("-");
  }
}

TEST(SqlLogicTest, SortsRowsOrValuesAndHashes) {
  std::vector<std::string> rows = {"2", "b", "10", "a", "2", "a"};
  SortValues(SortMode::kRowSort, 2, &rows);
  EXPECT_EQ((std::vector<std::string>{"10", "a", "2", "a", "2", "b"}), rows);  // as strings
  std::vector<std::string> values = {"2", "b", "10", "a"};
  SortValues(SortMode::kValueSort, 2, &values);
  EXPECT_EQ((std::vector<std::string>{"10", "2", "a", "b"}), values);
  std::vector<std::string> kept = {"b", "a"};
  SortValues(SortMode::kNoSort, 1, &kept);
  EXPECT_EQ((std::vector<std::string>{"b", "a"}), kept);

  EXPECT_EQ("c0710d6b4f15dfa88f600b0e6b624077", HashValues({"1", "2", "3"}));
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", HashValues({}));
  EXPECT_EQ("72b876ccbd3d5d4fafd6e014287fa23c", HashValues({"a", "NULL", "(empty)"}));
}

TEST(SqlLogicTest, ParsesEveryKindOfRecord) {
  const char* script =
      "# a comment\n"
      "hash-threshold 8\n"
      "\n"
      "statement ok\n"
      "CREATE TABLE t1(a INTEGER, b TEXT)\n"
      "\n"
      "statement error\n"
      "INSERT INTO nope VALUES(1)\n"
      "\n"
      "skipif mysql\n"
      "query IT rowsort label-1\n"
      "SELECT a, b\n"
      "  FROM t1\n"
      "----\n"
      "1\n"
      "x\n"
      "\r\n"
      "onlyif mssql\n"
      "query I nosort\n"
      "SELECT 1\n"
      "----\n"
      "3 values hashing to c0710d6b4f15dfa88f600b0e6b624077\n"
      "\n"
      "halt\n";
  std::vector<Record> r;
  ASSERT_TRUE(ParseScript(script, "t.test", &r).ok());
  ASSERT_EQ(6u, r.size());
  EXPECT_EQ(Record::Kind::kHashThreshold, r[0].kind);
  EXPECT_EQ(8, r[0].threshold);
  EXPECT_EQ(Record::Kind::kStatement, r[1].kind);
  EXPECT_FALSE(r[1].expect_error);
  EXPECT_EQ("CREATE TABLE t1(a INTEGER, b TEXT)", r[1].sql);
  EXPECT_TRUE(r[2].expect_error);
  EXPECT_EQ(Record::Kind::kQuery, r[3].kind);
  EXPECT_EQ(11, r[3].line);
  EXPECT_EQ("IT", r[3].types);
  EXPECT_EQ(SortMode::kRowSort, r[3].sort);
  EXPECT_EQ("label-1", r[3].label);
  EXPECT_EQ("SELECT a, b\n  FROM t1", r[3].sql);
  EXPECT_EQ((std::vector<std::string>{"1", "x"}), r[3].values);
  EXPECT_TRUE(Applies(r[3], "sqlite"));
  EXPECT_FALSE(Applies(r[3], "mysql"));
  EXPECT_TRUE(r[4].hashed);
  EXPECT_EQ(3u, r[4].hashed_count);
  EXPECT_FALSE(Applies(r[4], "sqlite"));
  EXPECT_TRUE(Applies(r[4], "mssql"));
  EXPECT_TRUE(Matches(r[4], {"1", "2", "3"}));
  EXPECT_FALSE(Matches(r[4], {"1", "2", "4"}));
  EXPECT_TRUE(Matches(r[3], {"1", "x"}));
  EXPECT_FALSE(Matches(r[3], {"1"}));
  EXPECT_EQ(Record::Kind::kHalt, r[5].kind);
}

TEST(SqlLogicTest, ScriptErrorsNameTheLine) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"statement maybe\nSELECT 1\n", "t.test:1: statement must be followed by ok or error"},
      {"\n\nquery IX nosort\nSELECT 1\n", "t.test:3: unknown column type in \"IX\" (I, R or T)"},
      {"query I anysort\nSELECT 1\n", "t.test:1: unknown sort mode \"anysort\""},
      {"query I nosort\n----\n1\n", "t.test:1: the record has no SQL"},
      {"skipif mysql\n", "t.test:1: a condition without a record"},
      {"select 1\n", "t.test:1: unknown record \"select\""},
  };
  for (const Case& c : cases) {
    std::vector<Record> r;
    Status s = ParseScript(c.script, "t.test", &r);
    EXPECT_EQ(Status::Code::kInvalidArgument, s.code()) << c.script;
    EXPECT_EQ(c.message, s.message()) << c.script;
  }
}

TEST(SqlLogicTest, TablesBecomeWriterTables) {
  ScriptDatabase db;
  ASSERT_TRUE(db.Execute("CREATE TABLE t1(a INTEGER, b VARCHAR(10), c REAL, d)").ok());
  ASSERT_TRUE(db.Execute("INSERT INTO t1 VALUES(1, 'x\"y', 1.5, 7), (NULL, '', NULL, NULL)").ok());
  ASSERT_TRUE(db.Execute("CREATE TABLE t2(big INTEGER)").ok());
  ASSERT_TRUE(db.Execute("INSERT INTO t2 VALUES(3000000000)").ok());
  EXPECT_EQ(Status::Code::kInvalidArgument, db.Execute("INSERT INTO nope VALUES(1)").code());
  std::vector<herbal::testing::FixtureTable> tables;
  ASSERT_TRUE(db.ExportTables(&tables).ok());
  ASSERT_EQ(2u, tables.size());
  EXPECT_EQ("t1", tables[0].name);
  EXPECT_EQ("a Long; b Text(255); c Double; d Long", tables[0].columns);
  EXPECT_EQ("\"a\",\"b\",\"c\",\"d\"\n1,\"x\"\"y\",1.5,7\n,\"\",,\n", tables[0].csv);
  EXPECT_EQ("big Double", tables[1].columns);  // beyond a Long

  struct Refused {
    const char* statements;
    const char* message;
  };
  const Refused refused[] = {
      {"CREATE TABLE t(a INTEGER); INSERT INTO t VALUES('x')",
       "table t, column a: text and numbers in one column (an Access column has one type)"},
      {"CREATE TABLE t(a); INSERT INTO t VALUES(x'00')",
       "table t, column a: a binary value (the writer has no binary column)"},
      {"CREATE TABLE t(a INTEGER); INSERT INTO t VALUES(9007199254740993)",
       "table t, column a: 9007199254740993 needs more than a Double's 53 bits"},
  };
  for (const Refused& r : refused) {
    ScriptDatabase other;
    ASSERT_TRUE(other.Execute(r.statements).ok());
    Status s = other.ExportTables(&tables);
    EXPECT_EQ(Status::Code::kNotSupported, s.code()) << r.statements;
    EXPECT_EQ(r.message, s.message());
  }
}

}  // namespace
}  // namespace herbal::sqllogictest
