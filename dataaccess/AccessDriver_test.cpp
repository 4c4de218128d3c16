// The data-access layer over the program's own driver, through the real
// driver manager, on databases written by our writer: text beyond GBK, long
// memos, and the descriptions of failed opens.
#include <gtest/gtest.h>

#include <fstream>

#include "common/SysUtils.h"
#include "dataaccess/ADODB.h"
#include "testing/herbal_fixture.h"
#include "testing/odbc_sandbox.h"

namespace herbal::testing {
namespace {

AnsiString Gbk(std::u16string_view text) { return Utf16ToGb18030(text); }

class AccessDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(OurDriverLibrary())) << OurDriverLibrary();
    RegisterOurDriver(sandbox_);
    database_ = sandbox_.directory() / "herbs.mdb";
    // unixODBC caches what it read from odbc.ini for 20 seconds, whatever
    // the file: every data source of this process gets a name of its own.
    static int count = 0;
    dsn_ = "HERBS" + std::to_string(count++);
    connection_.ConnectionString = u"Provider=MSDASQL.1;Persist Security Info=False;Data Source=" +
                                   std::u16string(dsn_.begin(), dsn_.end());
  }

  void AddDataSource(const std::string& dbq, const std::string& password) {
    sandbox_.AddDataSource(dsn_, kAccessDriverName, "DBQ=" + dbq + "\nPWD=" + password);
  }

  AnsiString OpenFailure() {
    TADOQuery query(&connection_);
    query.SQL = "Select TYPE From EH_QORVA_TYPE order by TYPE ";
    try {
      query.Open();
    } catch (const EADOError& e) {
      EXPECT_FALSE(connection_.Connected());
      EXPECT_FALSE(e.Message.empty());
      EXPECT_NE(e.Message.back(), '.');
      return e.Message;
    }
    ADD_FAILURE() << "the open succeeded";
    return {};
  }

  OdbcSandbox sandbox_;
  std::string dsn_;
  std::filesystem::path database_;
  TADOConnection connection_;
};

TEST_F(AccessDriverTest, TextBeyondGbkAndQuotesTravelBothWays) {
  std::string long_memo(1 << 20, 'x');
  long_memo.replace(0, 3, "药");
  HerbRow a{"𠀀类", "it's \"𠀀\"", {}};
  a.details[0] = "𪚥";
  a.details[11] = long_memo;
  WriteHerbalDatabase(database_, {CategoryTable({"𠀀类"}), ContentTable({a})}, "pw");
  AddDataSource(database_.string(), "pw");

  TADOQuery query(&connection_);
  query.SQL = Gbk(u"Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?");
  query.Parameters = {{Gbk(u"𠀀类")}, {Gbk(u"it's \"𠀀\"")}};
  query.Open();
  ASSERT_FALSE(query.Eof());
  EXPECT_EQ(query.FieldByName(Gbk(u"类别"))->AsString, Gbk(u"𪚥"));
  EXPECT_EQ(query.FieldByName("type")->AsString, Gbk(u"𠀀类"));
  std::string notes = query.FieldByName(Gbk(u"附注"))->AsString;
  EXPECT_EQ(notes.size(), long_memo.size() - 3 + 2);  // 药 is 3 bytes in UTF-8, 2 in GBK
  EXPECT_EQ(notes.substr(0, 2), Gbk(u"药"));
  EXPECT_EQ(query.FieldByName(Gbk(u"别名"))->AsString, "");  // NULL
  query.Next();
  EXPECT_TRUE(query.Eof());
}

TEST_F(AccessDriverTest, FailedOpensCarryTheDriversDescription) {
  WriteHerbalDatabase(database_, {CategoryTable({"a"})}, "right-password");
  std::ofstream(sandbox_.directory() / "text.mdb") << "not a database, just text\n";
  struct Case {
    std::string dbq, password, message;
  };
  const std::string missing = (sandbox_.directory() / "missing.mdb").string();
  const Case cases[] = {
      // Chinese, as ADO reports them on a Chinese system: the connection
      // asks the driver for its Chinese messages.
      {missing, "", "[Herbal][Access Driver]" + Gbk(u"找不到数据库文件：") + missing},
      {database_.string(), "wrong-password", "[Herbal][Access Driver]" + Gbk(u"数据库密码错误")},
      {(sandbox_.directory() / "text.mdb").string(), "",
       "[Herbal][Access Driver]" +
           Gbk(u"不是 Access 文件：第 0 页只有 26 字节，至少应有 160 字节")},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = dsn_ + "CASE" + std::to_string(n++);
    sandbox_.AddDataSource(name, kAccessDriverName, "DBQ=" + c.dbq + "\nPWD=" + c.password);
    connection_.Close();
    connection_.ConnectionString =
        u"Provider=MSDASQL.1;Data Source=" + std::u16string(name.begin(), name.end());
    AnsiString message = OpenFailure();
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(message.find("-password"), AnsiString::npos) << "password shown: " << message;
  }
}

TEST_F(AccessDriverTest, AfterAFailedOpenTheNextQueryOpens) {
  AddDataSource(database_.string(), "");
  OpenFailure();  // the file is not there yet
  WriteHerbalDatabase(database_, {CategoryTable({"b", "a"})});
  TADOQuery query(&connection_);
  query.SQL = "Select TYPE From EH_QORVA_TYPE order by TYPE ";
  query.Open();
  EXPECT_EQ(query.FieldByName("TYPE")->AsString, "a");
}

}  // namespace
}  // namespace herbal::testing
