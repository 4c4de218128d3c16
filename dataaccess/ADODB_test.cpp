// The data-access layer through the real driver manager, on SQLite's ODBC
// driver: an independent driver keeps the layer honest about what it needs.
// The program's own driver is exercised end to end in the program's tests.
#include "dataaccess/ADODB.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dataaccess/ConnectionImpl.h"
#include "dataaccess/OdbcApi.h"
#include "dataaccess/OdbcError.h"
#include "testing/odbc_sandbox.h"
#include "testing/run_command.h"

namespace {

constexpr char kSqliteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
const WideString kConnectionString =
    u"Provider=MSDASQL.1;Persist Security Info=False;Data Source=TESTDB";

class AdoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kSqliteDriver)) GTEST_SKIP() << "libsqliteodbc missing";
    database_ = sandbox_.directory() / "test.sqlite";
    Sql("CREATE TABLE herbs (TYPE TEXT, Name TEXT, Notes TEXT);"
        "INSERT INTO herbs VALUES ('root', 'b', NULL);"
        "INSERT INTO herbs VALUES ('root', 'a', 'first');"
        "INSERT INTO herbs VALUES ('it''s', 'say \"hi\"', '  padded  ');");
    sandbox_.AddDriver("SQLite3", kSqliteDriver);
    sandbox_.AddDataSource("TESTDB", "SQLite3", "Database=" + database_.string());
    connection_.ConnectionString = kConnectionString;
  }

  void Sql(const std::string& statements) {
    herbal::testing::CommandResult run =
        herbal::testing::RunCommand({"sqlite3", database_.string(), statements});
    ASSERT_EQ(run.exit_code, 0) << statements << "\n" << run.err;
  }

  herbal::testing::OdbcSandbox sandbox_;
  std::filesystem::path database_;
  TADOConnection connection_;
};

TEST_F(AdoTest, FirstQueryOpensTheConnectionWhichStaysOpen) {
  EXPECT_FALSE(connection_.Connected());
  {
    TADOQuery query(&connection_);
    query.SQL = "select Name from herbs where TYPE = ? order by Name";
    query.Parameters = {{"root"}};
    query.Open();
    EXPECT_TRUE(connection_.Connected());
    std::string names;
    for (; !query.Eof(); query.Next()) names += query.FieldByName("Name")->AsString + ",";
    EXPECT_EQ(names, "a,b,");
  }
  EXPECT_TRUE(connection_.Connected());
}

TEST_F(AdoTest, TextParametersAreBoundNotSpliced) {
  struct Case {
    const char* type;
    const char* name;
  };
  for (Case c : {Case{"it's", "say \"hi\""}, Case{"root", "a"}}) {
    TADOQuery query(&connection_);
    query.SQL = "select * from herbs where TYPE=? and Name=?";
    query.Parameters = {{c.type}, {c.name}};
    query.Open();
    ASSERT_FALSE(query.Eof()) << c.type;
    EXPECT_EQ(query.FieldByName("name")->AsString, c.name);
  }
  // A parameter that would change the statement if it were spliced in.
  TADOQuery query(&connection_);
  query.SQL = "select * from herbs where TYPE=?";
  query.Parameters = {{"x' or '1'='1"}};
  query.Open();
  EXPECT_TRUE(query.Eof());
}

TEST_F(AdoTest, FieldsByNameIgnoreCaseNullIsEmptyAndMissingFieldRaises) {
  TADOQuery query(&connection_);
  query.SQL = "select * from herbs where Name='b'";
  query.Open();
  EXPECT_EQ(query.FieldByName("type")->AsString, "root");
  EXPECT_EQ(query.FieldByName("TYPE")->AsString, "root");
  EXPECT_EQ(query.FieldByName("Notes")->AsString, "");
  try {
    query.FieldByName("附注");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message, "Field '附注' not found");
  }
}

TEST_F(AdoTest, ValuesArriveWholeAndUntrimmed) {
  Sql("INSERT INTO herbs VALUES ('long', 'memo', replace(hex(zeroblob(524288)), '00', 'ab'));");
  TADOQuery query(&connection_);
  query.SQL = "select Notes from herbs where TYPE=? order by Name";
  query.Parameters = {{"long"}};
  query.Open();
  std::string notes = query.FieldByName("Notes")->AsString;
  EXPECT_EQ(notes.size(), 1048576u);
  EXPECT_EQ(notes.find_first_not_of("ab"), std::string::npos);
  query.Close();
  query.Parameters = {{"it's"}};
  query.Open();
  EXPECT_EQ(query.FieldByName("Notes")->AsString, "  padded  ");
}

TEST_F(AdoTest, OneQueryObjectRunsAgainWithNewParametersAndNewText) {
  TADOQuery query(&connection_);
  query.SQL = "select count(*) as n from herbs where TYPE=?";
  for (auto [type, count] : {std::pair{"root", "2"}, {"it's", "1"}, {"none", "0"}}) {
    query.Close();
    query.Parameters = {{type}};
    query.Open();
    EXPECT_EQ(query.FieldByName("N")->AsString, count) << type;
  }
  query.Close();
  query.SQL = "select 'x' as y";
  query.Parameters.clear();
  query.Open();
  EXPECT_EQ(query.FieldByName("y")->AsString, "x");
}

TEST_F(AdoTest, FailedQueryRaisesTheDriversDescriptionAndLeavesTheQueryClosed) {
  TADOQuery query(&connection_);
  query.SQL = "select * from no_such_table";
  try {
    query.Open();
    FAIL();
  } catch (const EADOError& e) {
    EXPECT_NE(e.Message.find("no_such_table"), std::string::npos) << e.Message;
    EXPECT_NE(e.Message.back(), '.');
    EXPECT_NE(e.Message.back(), ' ');
  }
  EXPECT_FALSE(query.Active());
  EXPECT_TRUE(query.Eof());
  query.SQL = "select 1 as one";
  query.Open();
  EXPECT_EQ(query.FieldByName("one")->AsString, "1");
}

TEST_F(AdoTest, MissingDataSourceRaisesTheDriverManagersDescription) {
  connection_.ConnectionString =
      u"Provider=MSDASQL.1;Persist Security Info=False;Data Source=NOSUCHDSN";
  TADOQuery query(&connection_);
  query.SQL = "select 1 as one";
  try {
    query.Open();
    FAIL();
  } catch (const EADOError& e) {
    EXPECT_EQ(e.Message,
              "[unixODBC][Driver Manager]Data source name not found and no default "
              "driver specified");
  }
  EXPECT_FALSE(connection_.Connected());
}

TEST_F(AdoTest, FailedOpenLeavesTheConnectionClosedAndTheNextQueryTriesAgain) {
  // A database in a folder that does not exist yet cannot be opened.
  auto folder = sandbox_.directory() / "later";
  sandbox_.AddDataSource("LATER", "SQLite3", "Database=" + (folder / "db").string());
  connection_.ConnectionString =
      u"Provider=MSDASQL.1;Persist Security Info=False;Data Source=LATER";
  TADOQuery query(&connection_);
  query.SQL = "select 1 as one";
  EXPECT_THROW(query.Open(), EADOError);
  EXPECT_FALSE(connection_.Connected());
  std::filesystem::create_directory(folder);
  query.Open();
  EXPECT_TRUE(connection_.Connected());
  EXPECT_EQ(query.FieldByName("one")->AsString, "1");
}

TEST(OdbcApiTest, MissingDriverManagerRaisesTheCreationError) {
  try {
    herbal::dataaccess::LoadOdbcApi("libherbal-no-such-driver-manager.so.2");
    FAIL();
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.Message,
              "Error creating object.  Please verify that the Microsoft Data Access "
              "Components 2.1 (or later) have been properly installed");
    EXPECT_STREQ(e.ClassName(), "EOleSysError");
  }
}

TEST(ErrorTextTest, DescriptionThenSystemMessageThenCode) {
  using herbal::dataaccess::ErrorText;
  struct Case {
    std::u16string description, system;
    uint32_t code;
    std::string expected;
  };
  const Case cases[] = {
      {u"Could not find file.", u"sys", 1, "Could not find file"},
      {u"Trailing . . ", u"sys", 1, "Trailing"},
      {u"Inner. stops stay", u"", 1, "Inner. stops stay"},
      {u"错误。", u"", 1, "\xB4\xED\xCE\xF3\xA1\xA3"},  // a full-width stop stays
      {u" . ", u"System text.", 1, "System text"},
      {u"", u"", 0x80004005, "OLE error 80004005"},
      {u"...", u" ", 0x1F, "OLE error 0000001f"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorText(c.description, c.system, c.code), c.expected);
  }
}

TEST(DataSourceNameTest, TakesTheDataSourcePair) {
  using herbal::dataaccess::DataSourceName;
  EXPECT_EQ(DataSourceName(u"Provider=MSDASQL.1;Persist Security Info=False;Data Source=TRQORVA"),
            u"TRQORVA");
  EXPECT_EQ(DataSourceName(u"data source = X Y ;Provider=MSDASQL.1"), u"X Y");
  EXPECT_EQ(DataSourceName(u"Provider=MSDASQL.1"), u"");
  EXPECT_EQ(DataSourceName(u""), u"");
}

}  // namespace
