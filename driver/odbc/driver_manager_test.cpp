// The driver through the real driver manager (unixODBC) in a private ODBC
// configuration, on herbal databases written by our writer: the program's
// three queries with awkward parameters over both APIs, long memos read in
// pieces, NULLs, the connect errors and the statement errors.
#include <gtest/gtest.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "common/unicode.h"
#include "driver/odbc/testing/odbc_test_client.h"
#include "driver/odbc/testing/tricky_herbs.h"
#include "testing/access_samples.h"
#include "testing/herbal_fixture.h"
#include "testing/temp_dir.h"
#include "testing/wait_bounds.h"

namespace herbal::odbc {
namespace {

using testing::Api;
using testing::Diag;
using testing::kBroken;
using testing::kCategoryQuery;
using testing::kEntryQuery;
using testing::kHerbQuery;
using testing::kQuoted;
using testing::LongMemo;
using testing::OdbcTestClient;
using testing::QueryResult;
using testing::Row;

// One private ODBC configuration for the whole process: the driver manager
// keeps what it read from the ini files, so they must not move under it.
class Herbs : public ::testing::Environment {
 public:
  void SetUp() override {
    std::setlocale(LC_ALL, "C");  // text must come through whatever the locale
    sandbox = std::make_unique<herbal::testing::OdbcSandbox>();
    setenv("HOME", sandbox->directory().c_str(), 1);
    herbal::testing::RegisterOurDriver(*sandbox);
    database = sandbox->directory() / "herbs.mdb";
    testing::WriteTrickyHerbs(database);
    sandbox->AddDataSource("HERBS", herbal::testing::kAccessDriverName,
                           "DBQ=" + database.string() + "\nPWD=" + testing::kPassword);
  }
  void TearDown() override { sandbox.reset(); }

  std::unique_ptr<herbal::testing::OdbcSandbox> sandbox;
  std::filesystem::path database;
};

Herbs* const kHerbs = static_cast<Herbs*>(::testing::AddGlobalTestEnvironment(new Herbs));

class DriverManagerTest : public ::testing::Test {
 protected:
  const std::filesystem::path& directory() const { return kHerbs->sandbox->directory(); }
  const std::filesystem::path& database() const { return kHerbs->database; }
};

std::vector<std::string> Column(const QueryResult& result, size_t column) {
  std::vector<std::string> out;
  for (const Row& row : result.rows) out.push_back(row.at(column).value_or("<NULL>"));
  return out;
}

class ProgramQueriesTest : public DriverManagerTest, public ::testing::WithParamInterface<Api> {};

TEST_P(ProgramQueriesTest, CategoriesHerbsAndEntries) {
  OdbcTestClient client;
  ASSERT_TRUE(SQL_SUCCEEDED(client.Connect("DSN=HERBS", GetParam())));

  QueryResult categories = client.Query(kCategoryQuery, {}, GetParam());
  ASSERT_EQ(categories.rc, SQL_SUCCESS) << categories.diag.message;
  EXPECT_EQ(categories.columns, std::vector<std::string>{"TYPE"});
  // The Chinese order of the database: pinyin (jia, jie, qing), Han before Latin.
  EXPECT_EQ(Column(categories, 0), (std::vector<std::string>{kBroken, "解表药", "清热药", kQuoted,
                                                             testing::kAsciiCategory}));

  struct HerbCase {
    const char* category;
    std::vector<std::string> herbs;
  };
  const HerbCase herb_cases[] = {
      {"解表药", {"白芷", "桂枝", "麻黄", "紫苏"}},
      {kQuoted, {"it's \"𠀀\""}},
      {kBroken, {"丙\n丁"}},
      {"清热药", {}},
      {"'; drop table EH_QORVA_TYPE; --", {}},
  };
  for (const HerbCase& c : herb_cases) {
    QueryResult herbs = client.Query(kHerbQuery, {c.category}, GetParam());
    ASSERT_EQ(herbs.rc, SQL_SUCCESS) << c.category << ": " << herbs.diag.message;
    EXPECT_EQ(Column(herbs, 1), c.herbs) << c.category;
  }

  struct EntryCase {
    const char* category;
    const char* herb;
    const char* classification;  // nullptr: no row
  };
  const EntryCase entry_cases[] = {
      {"解表药", "麻黄", "发散风寒药"},
      {kQuoted, "it's \"𠀀\"", "引号"},
      {kBroken, "丙\n丁", "换行"},
      {"解表药", "丙\n丁", nullptr},
  };
  for (const EntryCase& c : entry_cases) {
    QueryResult entry = client.Query(kEntryQuery, {c.category, c.herb}, GetParam());
    ASSERT_EQ(entry.rc, SQL_SUCCESS) << c.herb << ": " << entry.diag.message;
    ASSERT_EQ(entry.columns, herbal::testing::ContentColumnNames());
    if (c.classification == nullptr) {
      EXPECT_TRUE(entry.rows.empty()) << c.herb;
      continue;
    }
    ASSERT_EQ(entry.rows.size(), 1u) << c.herb;
    EXPECT_EQ(entry.rows[0][2], c.classification);
  }

  QueryResult ma = client.Query(kEntryQuery, {"解表药", "麻黄"}, GetParam());
  ASSERT_EQ(ma.rows.size(), 1u);
  EXPECT_EQ(ma.rows[0][3], "Ephedra");
  EXPECT_EQ(ma.rows[0][12], "") << "empty text is not NULL";
  EXPECT_EQ(ma.rows[0][13], std::nullopt) << "NULL comes back as SQL_NULL_DATA";
  EXPECT_EQ(ma.rows[0][4], std::nullopt);
}

TEST_P(ProgramQueriesTest, LongMemoInOddChunks) {
  OdbcTestClient client;
  ASSERT_TRUE(SQL_SUCCEEDED(client.Connect("DSN=HERBS", GetParam())));
  const std::string memo = LongMemo();
  for (size_t chunk : {4097u, 65536u}) {
    QueryResult entry = client.Query(kEntryQuery, {"解表药", "紫苏"}, GetParam(), chunk);
    ASSERT_EQ(entry.rc, SQL_SUCCESS) << entry.diag.message;
    ASSERT_EQ(entry.rows.size(), 1u);
    EXPECT_TRUE(entry.rows[0][13] == memo) << "memo differs in chunks of " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(Apis, ProgramQueriesTest, ::testing::Values(Api::kWide, Api::kAnsi),
                         [](const auto& info) {
                           return std::string(info.param == Api::kWide ? "Wide" : "Ansi");
                         });

// The raw chunk protocol through the driver manager: 01004 with the bytes
// still to come, until the last piece; then SQL_NO_DATA.
TEST_F(DriverManagerTest, GetDataReportsRemainingBytes) {
  OdbcTestClient client;
  ASSERT_TRUE(SQL_SUCCEEDED(client.Connect("DSN=HERBS", Api::kWide)));
  SQLHSTMT stmt;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client.dbc(), &stmt), SQL_SUCCESS);
  std::u16string sql = u"Select 附注 From EH_QORVA_CONTENT where 药物名称='紫苏'";
  ASSERT_EQ(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(sql.data()), SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
  const std::u16string memo = Utf8ToUtf16(LongMemo()).value();
  size_t got = 0;
  SQLWCHAR buffer[1000];
  while (true) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(stmt, 1, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA) break;
    ASSERT_EQ(static_cast<size_t>(indicator), (memo.size() - got) * 2);
    size_t n = std::char_traits<char16_t>::length(reinterpret_cast<char16_t*>(buffer));
    if (rc == SQL_SUCCESS_WITH_INFO) {
      EXPECT_EQ(OdbcTestClient::FirstDiag(SQL_HANDLE_STMT, stmt).sqlstate, "01004");
      EXPECT_TRUE(n == 999 || n == 998) << n;
    } else {
      ASSERT_EQ(rc, SQL_SUCCESS);
      EXPECT_EQ(got + n, memo.size());
    }
    got += n;
  }
  EXPECT_EQ(got, memo.size());
  SQLLEN indicator = 0;
  EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_WCHAR, buffer, sizeof buffer, &indicator), SQL_NO_DATA);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

struct ConnectCase {
  const char* name;
  std::string (*make)(const std::filesystem::path& dir, const std::filesystem::path& good);
  const char* password;
  const char* sqlstate;
  std::string (*message)(const std::string& path);
};

std::string Prefix() { return "[Herbal][Access Driver]"; }

const ConnectCase kConnectCases[] = {
    {"MissingFile", [](const auto& dir, const auto&) { return (dir / "absent.mdb").string(); },
     "031-47273916", "08001",
     [](const std::string& p) { return Prefix() + "database file not found: " + p; }},
    {"NotAnAccessFile",
     [](const auto& dir, const auto&) {
       std::ofstream(dir / "notes.mdb") << std::string(8192, 'x');
       return (dir / "notes.mdb").string();
     },
     "", "HY000", nullptr},
    {"Damaged",
     [](const auto& dir, const auto& good) {
       std::filesystem::path damaged = dir / "damaged.mdb";
       std::filesystem::copy_file(good, damaged, std::filesystem::copy_options::overwrite_existing);
       // Page 2 (the catalog) overwritten with junk.
       std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
       file.seekp(2 * 4096);
       file << std::string(4096, '\xA5');
       return damaged.string();
     },
     "031-47273916", "HY000", nullptr},
    {"WrongPassword", [](const auto&, const auto& good) { return good.string(); }, "guessed",
     "28000", [](const std::string&) { return Prefix() + "wrong database password"; }},
};

class ConnectErrorTest : public DriverManagerTest,
                         public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectErrorTest, ReportsSqlStateAndMessage) {
  const ConnectCase& c = GetParam();
  const std::string path = c.make(directory(), database());
  for (Api api : {Api::kWide, Api::kAnsi}) {
    OdbcTestClient client;
    Diag diag;
    std::string connection =
        "DRIVER={Microsoft Access Driver (*.mdb)};DBQ=" + path + ";PWD=" + c.password;
    EXPECT_EQ(client.Connect(connection, api, &diag), SQL_ERROR);
    EXPECT_EQ(diag.sqlstate, c.sqlstate);
    if (c.message) {
      EXPECT_EQ(diag.message, c.message(path));
    } else {
      EXPECT_EQ(diag.message.rfind(Prefix(), 0), 0u) << diag.message;
      const char* expected =
          std::string(c.name) == "Damaged" ? "damaged Access file" : "not an Access file";
      EXPECT_NE(diag.message.find(expected), std::string::npos) << diag.message;
    }
    if (*c.password) {
      EXPECT_EQ(diag.message.find(c.password), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectErrorTest, ::testing::ValuesIn(kConnectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The variables of the client's locale, set for one case and put back.
class LocaleScope {
 public:
  LocaleScope(const char* lang, const char* language) {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
    if (lang) setenv("LANG", lang, 1);
    if (language) setenv("LANGUAGE", language, 1);
  }
  ~LocaleScope() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The driver's messages are Chinese, from its catalogue, when the client
// asks for them through the driver's connection attribute or its locale;
// the SQLSTATE stays as it is.
TEST_F(DriverManagerTest, MessagesAreChineseWhenTheClientAsks) {
  const std::string path = (directory() / "absent.mdb").string();
  const std::string english = Prefix() + "database file not found: " + path;
  const std::string chinese = Prefix() + "找不到数据库文件：" + path;
  constexpr SQLINTEGER kMessageLanguage = SQL_DRIVER_CONN_ATTR_BASE + 1;
  struct Case {
    const char* what;
    const char* lang;
    const char* language;
    int attribute;  // -1: not set
    const std::string& expected;
  };
  const Case cases[] = {
      {"no locale", nullptr, nullptr, -1, english},
      {"English locale", "en_US.UTF-8", nullptr, -1, english},
      {"Chinese locale", "zh_CN.UTF-8", nullptr, -1, chinese},
      {"LANGUAGE over a C.UTF-8 locale", "C.UTF-8", "zh_CN:en", -1, chinese},
      {"asked for Chinese", nullptr, nullptr, 2, chinese},
      {"asked for English in a Chinese locale", "zh_CN.UTF-8", nullptr, 1, english},
      {"the locale's choice asked for", "zh_CN.UTF-8", nullptr, 0, chinese},
  };
  for (const Case& c : cases) {
    LocaleScope locale(c.lang, c.language);
    for (Api api : {Api::kWide, Api::kAnsi}) {
      OdbcTestClient client;
      if (c.attribute >= 0) {
        ASSERT_EQ(
            SQLSetConnectAttr(client.dbc(), kMessageLanguage,
                              reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(c.attribute)), 0),
            SQL_SUCCESS)
            << c.what;
      }
      Diag diag;
      EXPECT_EQ(client.Connect("DRIVER={Microsoft Access Driver (*.mdb)};DBQ=" + path, api, &diag),
                SQL_ERROR);
      EXPECT_EQ(diag.sqlstate, "08001") << c.what;
      EXPECT_EQ(diag.message, c.expected) << c.what;
    }
  }
  // A statement's message follows its connection's choice.
  std::string messages[2], states[2];
  for (int attribute : {1, 2}) {
    OdbcTestClient client;
    ASSERT_EQ(SQLSetConnectAttr(client.dbc(), kMessageLanguage,
                                reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(attribute)), 0),
              SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(client.Connect("DSN=HERBS", Api::kWide)));
    QueryResult result = client.Query("SELECT * FROM NoSuchTable", {}, Api::kWide);
    EXPECT_EQ(result.rc, SQL_ERROR);
    messages[attribute - 1] = result.diag.message;
    states[attribute - 1] = result.diag.sqlstate;
  }
  EXPECT_EQ(states[0], "42S02");
  EXPECT_EQ(states[1], states[0]);
  EXPECT_NE(messages[1], messages[0]) << messages[0];
  EXPECT_EQ(messages[1].rfind(Prefix(), 0), 0u) << messages[1];
  EXPECT_NE(messages[1].find("NoSuchTable"), std::string::npos) << messages[1];
}

// The output connection string names the driver or data source as the
// client did, so that the client can connect again with it; a password shows
// only when the client gave it itself.
TEST_F(DriverManagerTest, OutputConnectionStringConnectsAgain) {
  const std::string dbq = "DBQ=" + database().string() + ";";
  const std::string driver = "DRIVER={Microsoft Access Driver (*.mdb)};";
  const std::string pwd = std::string("PWD=") + testing::kPassword + ";";
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"DSN=HERBS", "DSN=HERBS;" + dbq},  // the data source's PWD stays out
      {driver + dbq + pwd, driver + dbq + pwd},
      {"Driver=Microsoft Access Driver (*.mdb);" + pwd + dbq, driver + dbq + pwd},
      {"DSN=HERBS;" + pwd, "DSN=HERBS;" + dbq + pwd},
  };
  for (const Case& c : cases) {
    for (Api api : {Api::kWide, Api::kAnsi}) {
      OdbcTestClient client;
      Diag diag;
      ASSERT_EQ(client.Connect(c.in, api, &diag), SQL_SUCCESS) << c.in << ": " << diag.message;
      EXPECT_EQ(client.out_connection_string(), c.out) << c.in;
      OdbcTestClient again;
      ASSERT_EQ(again.Connect(client.out_connection_string(), api, &diag), SQL_SUCCESS)
          << client.out_connection_string() << ": " << diag.message;
      EXPECT_EQ(again.Query(kCategoryQuery, {}, api).rc, SQL_SUCCESS);
    }
  }
}

// Qt's QODBC (6.4) passes names, connection strings and bound QStrings with
// lengths that count their terminating NUL; each is read up to the NUL.
TEST_F(DriverManagerTest, LengthsThatCountTheNul) {
  OdbcTestClient client;
  ASSERT_TRUE(SQL_SUCCEEDED(client.Connect("DSN=HERBS", Api::kWide)));
  SQLHSTMT stmt;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client.dbc(), &stmt), SQL_SUCCESS);
  auto rows = [&] {
    size_t n = 0;
    while (SQLFetch(stmt) == SQL_SUCCESS) ++n;
    SQLFreeStmt(stmt, SQL_CLOSE);
    return n;
  };
  SQLCHAR table[] = "EH_QORVA_CONTENT";
  std::u16string wide_table = u"EH_QORVA_CONTENT";
  auto* wtable = reinterpret_cast<SQLWCHAR*>(wide_table.data());
  const SQLSMALLINT with_nul = sizeof table;  // 17
  ASSERT_EQ(SQLTables(stmt, nullptr, 0, nullptr, 0, table, with_nul, nullptr, 0), SQL_SUCCESS);
  EXPECT_EQ(rows(), 1u);
  ASSERT_EQ(SQLTablesW(stmt, nullptr, 0, nullptr, 0, wtable, with_nul, nullptr, 0), SQL_SUCCESS);
  EXPECT_EQ(rows(), 1u);
  ASSERT_EQ(SQLColumns(stmt, nullptr, 0, nullptr, 0, table, with_nul, nullptr, 0), SQL_SUCCESS);
  EXPECT_EQ(rows(), herbal::testing::ContentColumnNames().size());
  ASSERT_EQ(SQLColumnsW(stmt, nullptr, 0, nullptr, 0, wtable, with_nul, nullptr, 0), SQL_SUCCESS);
  EXPECT_EQ(rows(), herbal::testing::ContentColumnNames().size());

  // Text parameters whose length counts the NUL: LEN sees three characters
  // and LIKE finds the rows.
  struct ParamCase {
    const char* sql;
    SQLSMALLINT c_type;
    const char* expected;
  };
  const ParamCase params[] = {
      {"SELECT LEN(?)", SQL_C_CHAR, "3"},
      {"SELECT LEN(?)", SQL_C_WCHAR, "3"},
      {"SELECT COUNT(*) FROM EH_QORVA_CONTENT WHERE 药物名称 LIKE ?", SQL_C_WCHAR, "1"},
  };
  for (const ParamCase& c : params) {
    std::string narrow = std::string(c.sql).find("LIKE") != std::string::npos ? "%桂%" : "abc";
    std::u16string wide = Utf8ToUtf16(narrow).value();
    SQLPOINTER value = c.c_type == SQL_C_CHAR ? static_cast<SQLPOINTER>(narrow.data())
                                              : static_cast<SQLPOINTER>(wide.data());
    SQLLEN length = c.c_type == SQL_C_CHAR ? static_cast<SQLLEN>(narrow.size() + 1)
                                           : static_cast<SQLLEN>((wide.size() + 1) * 2);
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, c.c_type, SQL_WVARCHAR, 255, 0, value,
                               length, &length),
              SQL_SUCCESS);
    std::u16string sql = Utf8ToUtf16(c.sql).value();
    ASSERT_EQ(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(sql.data()), SQL_NTS), SQL_SUCCESS)
        << c.sql << ": " << OdbcTestClient::FirstDiag(SQL_HANDLE_STMT, stmt).message;
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    SQLCHAR out[32] = {0};
    SQLLEN indicator = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, out, sizeof out, &indicator)));
    EXPECT_STREQ(reinterpret_cast<char*>(out), c.expected) << c.sql;
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);

  // A connection string and a data-source name with their NUL counted.
  SQLHENV env;
  SQLHDBC dbc;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
  SQLCHAR in[] = "DSN=HERBS";
  EXPECT_EQ(SQLDriverConnect(dbc, nullptr, in, sizeof in, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
            SQL_SUCCESS)
      << OdbcTestClient::FirstDiag(SQL_HANDLE_DBC, dbc).message;
  SQLDisconnect(dbc);
  std::u16string wide_in = u"DSN=HERBS";
  EXPECT_EQ(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(wide_in.data()),
                              static_cast<SQLSMALLINT>(wide_in.size() + 1), nullptr, 0, nullptr,
                              SQL_DRIVER_NOPROMPT),
            SQL_SUCCESS)
      << OdbcTestClient::FirstDiag(SQL_HANDLE_DBC, dbc).message;
  SQLDisconnect(dbc);
  SQLCHAR dsn[] = "HERBS";
  SQLCHAR password[] = "031-47273916";
  EXPECT_EQ(SQLConnect(dbc, dsn, sizeof dsn, nullptr, 0, password, sizeof password), SQL_SUCCESS)
      << OdbcTestClient::FirstDiag(SQL_HANDLE_DBC, dbc).message;
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// An empty password, given as DBD::ODBC and PHP give one (PWD= in the
// connection string, or an empty SQLConnect argument), keeps the data
// source's password through every connect function; a wrong one does not.
TEST_F(DriverManagerTest, EmptyPasswordKeepsTheDataSources) {
  struct Case {
    const char* connection;
    SQLRETURN rc;
  };
  const Case cases[] = {
      {"DSN=HERBS;PWD=", SQL_SUCCESS},      {"DSN=HERBS;UID=;PWD=", SQL_SUCCESS},
      {"DSN=HERBS;PWD={}", SQL_SUCCESS},    {"PWD=;DSN=HERBS", SQL_SUCCESS},
      {"DSN=HERBS;PWD=guessed", SQL_ERROR},
  };
  for (const Case& c : cases) {
    for (Api api : {Api::kWide, Api::kAnsi}) {
      OdbcTestClient client;
      Diag diag;
      EXPECT_EQ(client.Connect(c.connection, api, &diag), c.rc) << c.connection << diag.message;
    }
  }
  SQLHENV env;
  SQLHDBC dbc;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
  SQLCHAR dsn[] = "HERBS", empty[] = "";
  EXPECT_EQ(SQLConnect(dbc, dsn, SQL_NTS, empty, SQL_NTS, empty, SQL_NTS), SQL_SUCCESS);
  SQLDisconnect(dbc);
  EXPECT_EQ(SQLConnect(dbc, dsn, SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS);
  SQLDisconnect(dbc);
  std::u16string wdsn = u"HERBS", wempty;
  EXPECT_EQ(SQLConnectW(dbc, reinterpret_cast<SQLWCHAR*>(wdsn.data()), SQL_NTS,
                        reinterpret_cast<SQLWCHAR*>(wempty.data()), SQL_NTS,
                        reinterpret_cast<SQLWCHAR*>(wempty.data()), SQL_NTS),
            SQL_SUCCESS);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// Parameters sent at execution, as PDO_ODBC sends every input parameter:
// SQLExecute (or SQLExecDirect) answers SQL_NEED_DATA, SQLParamData names
// each parameter by its bound pointer, SQLPutData sends it in pieces, and
// the last SQLParamData runs the statement.
TEST_F(DriverManagerTest, ParametersSentAtExecution) {
  OdbcTestClient client;
  ASSERT_TRUE(SQL_SUCCEEDED(client.Connect("DSN=HERBS", Api::kWide)));
  SQLHSTMT stmt;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client.dbc(), &stmt), SQL_SUCCESS);
  auto state = [&] { return OdbcTestClient::FirstDiag(SQL_HANDLE_STMT, stmt).sqlstate; };
  auto first_value = [&] {
    SQLCHAR out[64] = {0};
    SQLLEN indicator = 0;
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS) << state();
    EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, out, sizeof out, &indicator)));
    SQLFreeStmt(stmt, SQL_CLOSE);
    return indicator == SQL_NULL_DATA ? std::string("NULL")
                                      : std::string(reinterpret_cast<char*>(out));
  };
  auto exec = [&](const char16_t* sql, bool direct) {
    std::u16string text = sql;
    auto* w = reinterpret_cast<SQLWCHAR*>(text.data());
    if (direct) return SQLExecDirectW(stmt, w, SQL_NTS);
    EXPECT_EQ(SQLPrepareW(stmt, w, SQL_NTS), SQL_SUCCESS);
    return SQLExecute(stmt);
  };
  const std::string gui = "桂枝";  // six bytes of UTF-8, sent as 2 + 4
  const std::u16string wgui = u"桂枝";
  const char16_t* by_name = u"SELECT COUNT(*) FROM EH_QORVA_CONTENT WHERE 药物名称 = ?";
  struct Piece {
    const void* data;
    SQLLEN length;
  };
  struct Case {
    const char* name;
    const char16_t* sql;
    SQLSMALLINT c_type, sql_type;
    SQLLEN length;  // what the indicator holds
    std::vector<Piece> pieces;
    const char* expected;
  };
  const int32_t forty_one = 41;
  const Case cases[] = {
      {"utf-8 split inside a character",
       by_name,
       SQL_C_CHAR,
       SQL_WVARCHAR,
       SQL_LEN_DATA_AT_EXEC(0),
       {{gui.data(), 2}, {gui.data() + 2, 4}},
       "1"},
      {"utf-8 with SQL_NTS",
       by_name,
       SQL_C_CHAR,
       SQL_VARCHAR,
       SQL_DATA_AT_EXEC,
       {{gui.c_str(), SQL_NTS}},
       "1"},
      {"utf-16 in pieces",
       by_name,
       SQL_C_WCHAR,
       SQL_WLONGVARCHAR,
       SQL_LEN_DATA_AT_EXEC(4),
       {{wgui.data(), 2}, {wgui.data() + 1, 2}},
       "1"},
      {"binary in pieces",
       u"SELECT LEN(?)",
       SQL_C_BINARY,
       SQL_LONGVARBINARY,
       SQL_LEN_DATA_AT_EXEC(6),
       {{"abc", 3}, {"def", 3}},
       "6"},
      {"NULL",
       u"SELECT COUNT(*) FROM EH_QORVA_TYPE WHERE ? IS NULL",
       SQL_C_CHAR,
       SQL_VARCHAR,
       SQL_DATA_AT_EXEC,
       {{nullptr, SQL_NULL_DATA}},
       "5"},
      {"a number in one piece",
       u"SELECT ? + 1",
       SQL_C_SLONG,
       SQL_INTEGER,
       SQL_DATA_AT_EXEC,
       {{&forty_one, 0}},
       "42"},
  };
  for (bool direct : {false, true}) {
    for (const Case& c : cases) {
      SQLLEN indicator = c.length;
      int token_target = 0;
      ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, c.c_type, c.sql_type, 255, 0,
                                 &token_target, 0, &indicator),
                SQL_SUCCESS);
      ASSERT_EQ(exec(c.sql, direct), SQL_NEED_DATA) << c.name << ": " << state();
      SQLPOINTER token = nullptr;
      ASSERT_EQ(SQLParamData(stmt, &token), SQL_NEED_DATA) << c.name;
      EXPECT_EQ(token, &token_target) << c.name;
      for (const Piece& piece : c.pieces) {
        ASSERT_EQ(SQLPutData(stmt, const_cast<void*>(piece.data), piece.length), SQL_SUCCESS)
            << c.name << ": " << state();
      }
      ASSERT_EQ(SQLParamData(stmt, &token), SQL_SUCCESS) << c.name << ": " << state();
      EXPECT_EQ(first_value(), c.expected) << c.name << (direct ? " (direct)" : "");
    }
  }

  // Two parameters, the second sent at execution; a second piece of a
  // number is refused; a cancelled execution can run again.
  const std::string herb = "桂枝";
  SQLLEN nts = SQL_NTS, at_exec = SQL_DATA_AT_EXEC;
  int second = 0;
  SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0,
                   const_cast<char*>(herb.c_str()), 0, &nts);
  SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &second, 0, &at_exec);
  ASSERT_EQ(exec(u"SELECT COUNT(*) FROM EH_QORVA_CONTENT WHERE 药物名称 = ? AND ? = 1", false),
            SQL_NEED_DATA);
  SQLPOINTER token = nullptr;
  ASSERT_EQ(SQLParamData(stmt, &token), SQL_NEED_DATA);
  EXPECT_EQ(token, &second);
  const int32_t one = 1;
  ASSERT_EQ(SQLPutData(stmt, const_cast<int32_t*>(&one), 0), SQL_SUCCESS);
  EXPECT_EQ(SQLPutData(stmt, const_cast<int32_t*>(&one), 0), SQL_ERROR);
  EXPECT_EQ(state(), "HY019");
  ASSERT_EQ(SQLCancel(stmt), SQL_SUCCESS);
  ASSERT_EQ(SQLExecute(stmt), SQL_NEED_DATA) << state();
  ASSERT_EQ(SQLParamData(stmt, &token), SQL_NEED_DATA);
  ASSERT_EQ(SQLPutData(stmt, const_cast<int32_t*>(&one), 0), SQL_SUCCESS);
  ASSERT_EQ(SQLParamData(stmt, &token), SQL_SUCCESS) << state();
  EXPECT_EQ(first_value(), "1");
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

// A Text(255) column through the 8-bit API is sized for its UTF-8 form (3
// bytes per UTF-16 unit), so that a client binding SQL_C_CHAR buffers by
// these sizes (PHP, DBD::ODBC) never cuts a value; the wide API counts
// characters.
TEST_F(DriverManagerTest, TextSizesHoldTheUtf8Form) {
  struct Case {
    Api api;
    SQLULEN column_size;
    SQLLEN display_size, octet_length, length;
  };
  const Case cases[] = {{Api::kAnsi, 765, 765, 765, 765}, {Api::kWide, 255, 255, 510, 255}};
  for (const Case& c : cases) {
    OdbcTestClient client;
    ASSERT_TRUE(SQL_SUCCEEDED(client.Connect("DSN=HERBS", c.api)));
    SQLHSTMT stmt;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client.dbc(), &stmt), SQL_SUCCESS);
    SQLCHAR sql[] = "SELECT * FROM EH_QORVA_CONTENT";
    ASSERT_EQ(SQLPrepare(stmt, sql, SQL_NTS), SQL_SUCCESS);
    const SQLUSMALLINT column = 3;  // 类别 Text(255)
    SQLULEN size = 0;
    SQLSMALLINT type = 0;
    if (c.api == Api::kAnsi) {
      SQLCHAR name[64];
      ASSERT_EQ(
          SQLDescribeCol(stmt, column, name, sizeof name, nullptr, &type, &size, nullptr, nullptr),
          SQL_SUCCESS);
    } else {
      SQLWCHAR name[64];
      ASSERT_EQ(SQLDescribeColW(stmt, column, name, 64, nullptr, &type, &size, nullptr, nullptr),
                SQL_SUCCESS);
    }
    EXPECT_EQ(type, SQL_WVARCHAR);
    EXPECT_EQ(size, c.column_size);
    auto attribute = [&](SQLUSMALLINT field) {
      SQLLEN value = 0;
      SQLRETURN rc = c.api == Api::kAnsi
                         ? SQLColAttribute(stmt, column, field, nullptr, 0, nullptr, &value)
                         : SQLColAttributeW(stmt, column, field, nullptr, 0, nullptr, &value);
      EXPECT_EQ(rc, SQL_SUCCESS);
      return value;
    };
    EXPECT_EQ(attribute(SQL_DESC_DISPLAY_SIZE), c.display_size);
    EXPECT_EQ(attribute(SQL_DESC_OCTET_LENGTH), c.octet_length);
    EXPECT_EQ(attribute(SQL_DESC_LENGTH), c.length);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
}

bool CursorLibraryLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libodbccr") != std::string::npos) return true;
  }
  return false;
}

// Static cursors scroll every way in rowsets, bound column- or row-wise,
// SQLSetPos positions SQLGetData, and bookmarks find their rows again; with
// SQL_CUR_USE_IF_NEEDED (PDO_ODBC's default) unixODBC's cursor library
// stays unloaded, so SQLGetData works on unbound columns after bound ones.
TEST_F(DriverManagerTest, ScrollableCursorsInRowsets) {
  SQLHENV env;
  SQLHDBC dbc;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
  ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_ODBC_CURSORS,
                              reinterpret_cast<SQLPOINTER>(SQL_CUR_USE_IF_NEEDED), SQL_IS_UINTEGER),
            SQL_SUCCESS);
  SQLCHAR in[] = "DSN=HERBS";
  ASSERT_TRUE(SQL_SUCCEEDED(
      SQLDriverConnect(dbc, nullptr, in, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
  EXPECT_FALSE(CursorLibraryLoaded());
  SQLHSTMT stmt;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
  auto state = [&] {
    return OdbcTestClient::FirstDiag(SQL_HANDLE_STMT, stmt, Api::kAnsi).sqlstate;
  };
  auto set = [&](SQLINTEGER attribute, SQLULEN value) {
    ASSERT_EQ(SQLSetStmtAttr(stmt, attribute, reinterpret_cast<SQLPOINTER>(value), 0), SQL_SUCCESS)
        << attribute << ": " << state();
  };
  // The five categories in the database's order.
  const std::vector<std::string> all = {kBroken, "解表药", "清热药", kQuoted,
                                        testing::kAsciiCategory};
  SQLCHAR sql[] = "Select TYPE From EH_QORVA_TYPE order by TYPE";

  set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC);
  set(SQL_ATTR_ROW_ARRAY_SIZE, 2);
  SQLULEN fetched = 0;
  SQLUSMALLINT status[2];
  SQLCHAR names[2][64];
  SQLLEN indicators[2];
  ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_SUCCESS);
  ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0), SQL_SUCCESS);
  ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_CHAR, names, sizeof names[0], indicators), SQL_SUCCESS);
  ASSERT_EQ(SQLExecDirect(stmt, sql, SQL_NTS), SQL_SUCCESS) << state();
  // What a fetch put in the rowset: its rows' names, "-" for a row past the
  // end, "!" after them for 01S06, "no data" for SQL_NO_DATA.
  auto rowset = [&](SQLSMALLINT orientation, SQLLEN offset) {
    SQLRETURN rc = SQLFetchScroll(stmt, orientation, offset);
    if (rc == SQL_NO_DATA) return std::string("no data");
    if (!SQL_SUCCEEDED(rc)) return "error " + state();
    std::string out;
    for (size_t i = 0; i < 2; ++i) {
      if (i >= fetched) {
        out += status[i] == SQL_ROW_NOROW ? "|-" : "|?";
        continue;
      }
      std::string name(reinterpret_cast<char*>(names[i]));
      auto at = std::find(all.begin(), all.end(), name);
      out += '|';
      out += at == all.end() ? name : std::to_string(at - all.begin() + 1);
    }
    if (rc == SQL_SUCCESS_WITH_INFO && state() == "01S06") out += "!";
    return out;
  };
  struct Step {
    SQLSMALLINT orientation;
    SQLLEN offset;
    const char* rows;
  };
  const Step steps[] = {
      {SQL_FETCH_NEXT, 0, "|1|2"},        {SQL_FETCH_NEXT, 0, "|3|4"},
      {SQL_FETCH_NEXT, 0, "|5|-"},        {SQL_FETCH_NEXT, 0, "no data"},
      {SQL_FETCH_PRIOR, 0, "|4|5"},       {SQL_FETCH_FIRST, 0, "|1|2"},
      {SQL_FETCH_LAST, 0, "|4|5"},        {SQL_FETCH_ABSOLUTE, 3, "|3|4"},
      {SQL_FETCH_RELATIVE, -1, "|2|3"},   {SQL_FETCH_PRIOR, 0, "|1|2!"},
      {SQL_FETCH_PRIOR, 0, "no data"},    {SQL_FETCH_ABSOLUTE, -1, "|5|-"},
      {SQL_FETCH_ABSOLUTE, 6, "no data"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(rowset(step.orientation, step.offset), step.rows)
        << step.orientation << " " << step.offset;
  }
  // SQLSetPos picks the row SQLGetData reads.
  ASSERT_EQ(rowset(SQL_FETCH_ABSOLUTE, 3), "|3|4");
  ASSERT_EQ(SQLSetPos(stmt, 2, SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_SUCCESS) << state();
  SQLCHAR name[64];
  SQLLEN indicator = 0;
  ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, name, sizeof name, &indicator), SQL_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), all[3]);
  EXPECT_EQ(SQLSetPos(stmt, 3, SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_ERROR);
  EXPECT_EQ(state(), "HY107");
  EXPECT_EQ(SQLSetPos(stmt, 1, SQL_DELETE, SQL_LOCK_NO_CHANGE), SQL_ERROR);
  SQLFreeStmt(stmt, SQL_CLOSE);
  SQLFreeStmt(stmt, SQL_UNBIND);

  // Row-wise binding: each row's name and indicator side by side.
  struct RowBuffer {
    SQLCHAR name[64];
    SQLLEN indicator;
  } rows[2];
  set(SQL_ATTR_ROW_BIND_TYPE, sizeof(RowBuffer));
  ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_CHAR, rows[0].name, sizeof rows[0].name, &rows[0].indicator),
            SQL_SUCCESS);
  ASSERT_EQ(SQLExecDirect(stmt, sql, SQL_NTS), SQL_SUCCESS) << state();
  ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_LAST, 0), SQL_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rows[0].name)), all[3]);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rows[1].name)), all[4]);
  EXPECT_EQ(rows[1].indicator, static_cast<SQLLEN>(all[4].size()));
  SQLFreeStmt(stmt, SQL_CLOSE);
  SQLFreeStmt(stmt, SQL_UNBIND);
  set(SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN);

  // Bookmarks: a row's bookmark fetches it again.
  set(SQL_ATTR_ROW_ARRAY_SIZE, 1);
  set(SQL_ATTR_USE_BOOKMARKS, SQL_UB_VARIABLE);
  ASSERT_EQ(SQLExecDirect(stmt, sql, SQL_NTS), SQL_SUCCESS) << state();
  ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_ABSOLUTE, 4), SQL_SUCCESS);
  uint32_t bookmark = 0;
  ASSERT_EQ(SQLGetData(stmt, 0, SQL_C_VARBOOKMARK, &bookmark, sizeof bookmark, &indicator),
            SQL_SUCCESS);
  ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_FIRST, 0), SQL_SUCCESS);
  ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_FETCH_BOOKMARK_PTR, &bookmark, 0), SQL_SUCCESS);
  ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_BOOKMARK, 0), SQL_SUCCESS) << state();
  ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, name, sizeof name, &indicator), SQL_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), all[3]);
  SQLFreeStmt(stmt, SQL_CLOSE);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);

  // A forward-only cursor: SQL_FETCH_NEXT only; a bound column, then
  // SQLGetData on the unbound memo after it.
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
  SQLCHAR entry[] = "Select TYPE, 附注 From EH_QORVA_CONTENT where 药物名称 = '紫苏'";
  ASSERT_EQ(SQLExecDirect(stmt, entry, SQL_NTS), SQL_SUCCESS) << state();
  EXPECT_EQ(SQLFetchScroll(stmt, SQL_FETCH_PRIOR, 0), SQL_ERROR);
  EXPECT_EQ(state(), "HY106");
  ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_CHAR, name, sizeof name, &indicator), SQL_SUCCESS);
  ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), "解表药");
  std::vector<char> memo(8 << 20);
  SQLLEN memo_length = 0;
  ASSERT_EQ(
      SQLGetData(stmt, 2, SQL_C_CHAR, memo.data(), static_cast<SQLLEN>(memo.size()), &memo_length),
      SQL_SUCCESS)
      << state();
  EXPECT_TRUE(std::string(memo.data(), static_cast<size_t>(memo_length)) == LongMemo());
  EXPECT_FALSE(CursorLibraryLoaded());
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// Files Access itself wrote (read in place): a Jet 4 password and Jet 3
// text with our CodePage key.
TEST_F(DriverManagerTest, AccessMadeSamples) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("V2000_with-password.mdb", "testV1997.mdb");
  const std::filesystem::path samples = herbal::testing::AccessSamplesDir();
  struct Case {
    std::string connection;
    SQLRETURN rc;
    const char* sqlstate;
  };
  const std::string driver = "DRIVER={Microsoft Access Driver (*.mdb)};DBQ=";
  const Case cases[] = {
      {driver + (samples / "V2000_with-password.mdb").string() + ";PWD=password", SQL_SUCCESS, ""},
      {driver + (samples / "V2000_with-password.mdb").string(), SQL_ERROR, "28000"},
      {driver + (samples / "testV1997.mdb").string() + ";CodePage=1252", SQL_SUCCESS, ""},
      {driver + (samples / "testV1997.mdb").string() + ";CodePage=latin", SQL_ERROR, "HY000"},
  };
  for (const Case& c : cases) {
    OdbcTestClient client;
    Diag diag;
    EXPECT_EQ(client.Connect(c.connection, Api::kWide, &diag), c.rc) << c.connection;
    EXPECT_EQ(diag.sqlstate, c.sqlstate) << c.connection << ": " << diag.message;
    if (c.rc != SQL_SUCCESS) continue;
    QueryResult rows = client.Query("Select * From Table1", {}, Api::kWide);
    EXPECT_EQ(rows.rc, SQL_SUCCESS) << rows.diag.message;
    EXPECT_FALSE(rows.rows.empty()) << c.connection;
  }
  OdbcTestClient client;
  Diag diag;
  client.Connect(driver + (samples / "testV1997.mdb").string() + ";CodePage=latin", Api::kWide,
                 &diag);
  EXPECT_EQ(diag.message, Prefix() + "CodePage must be a code page number, not 'latin'");
}

// Every row of a statement's result, each column read as UTF-8 text ("-"
// for NULL), joined by "|".
std::vector<std::string> ResultRows(SQLHSTMT stmt) {
  std::vector<std::string> rows;
  SQLSMALLINT columns = 0;
  SQLNumResultCols(stmt, &columns);
  while (SQL_SUCCEEDED(SQLFetch(stmt))) {
    std::string row;
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
      SQLCHAR value[256] = {0};
      SQLLEN indicator = 0;
      SQLGetData(stmt, c, SQL_C_CHAR, value, sizeof value, &indicator);
      if (c > 1) row += '|';
      row += indicator == SQL_NULL_DATA ? std::string("-") : reinterpret_cast<char*>(value);
    }
    rows.push_back(row);
  }
  SQLFreeStmt(stmt, SQL_CLOSE);
  return rows;
}

// Keys and indexes from files Access wrote: the index descriptors of the
// table definitions and the relationships of MSysRelationships (their
// cascade rules as Jackcess's tests of the same file state them).
TEST_F(DriverManagerTest, KeysAndIndexesOfAccessMadeFiles) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("indexTestV2000.mdb", "testV1997.mdb");
  struct File {
    const char* name;
    const char* keyed_table;  // whose primary key is listed
    std::vector<std::string> keys;
    std::vector<std::string> statistics;  // of Table1
  };
  const File files[] = {
      // Unique first; the indexes kept for the two relationships are not listed.
      {"indexTestV2000.mdb",
       "table1",
       {"-|-|Table1|id|1|PrimaryKey"},
       {"-|-|Table1|-|-|-|0|-|-|-|-|-|-", "-|-|Table1|0|-|PrimaryKey|3|1|id|A|-|-|-",
        "-|-|Table1|1|-|id|3|1|id|A|-|-|-"}},
      // Jet 3: the same descriptors at Jet 3's offsets.
      {"testV1997.mdb",
       "Table2",
       {"-|-|Table2|column1|1|PrimaryKey"},
       {"-|-|Table1|-|-|-|0|-|-|-|-|-|-", "-|-|Table1|0|-|PrimaryKey|3|1|A|A|-|-|-",
        "-|-|Table1|1|-|B|3|1|B|A|-|-|-"}},
  };
  for (const File& file : files) {
    OdbcTestClient client;
    Diag diag;
    ASSERT_EQ(client.Connect("DRIVER={Microsoft Access Driver (*.mdb)};DBQ=" +
                                 (herbal::testing::AccessSamplesDir() / file.name).string(),
                             Api::kAnsi, &diag),
              SQL_SUCCESS)
        << diag.message;
    SQLHSTMT stmt;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client.dbc(), &stmt), SQL_SUCCESS);
    auto text = [](const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); };
    ASSERT_EQ(SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, text(file.keyed_table), SQL_NTS),
              SQL_SUCCESS);
    EXPECT_EQ(ResultRows(stmt), file.keys) << file.name;
    ASSERT_EQ(SQLStatistics(stmt, nullptr, 0, nullptr, 0, text("Table1"), SQL_NTS, SQL_INDEX_ALL,
                            SQL_QUICK),
              SQL_SUCCESS);
    EXPECT_EQ(ResultRows(stmt), file.statistics) << file.name;
    if (std::string(file.name) == "testV1997.mdb") {
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      continue;
    }
    ASSERT_EQ(SQLStatistics(stmt, nullptr, 0, nullptr, 0, text("Table1"), SQL_NTS, SQL_INDEX_UNIQUE,
                            SQL_QUICK),
              SQL_SUCCESS);
    EXPECT_EQ(ResultRows(stmt).size(), 2u);
    // Table2Table1 cascades deletes (grbit 4096), Table3Table1 updates (256).
    ASSERT_EQ(SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                             text("Table1"), SQL_NTS),
              SQL_SUCCESS);
    EXPECT_EQ(ResultRows(stmt),
              (std::vector<std::string>{
                  "-|-|Table2|id|-|-|Table1|otherfk1|1|3|0|Table2Table1|PrimaryKey|7",
                  "-|-|Table3|id|-|-|Table1|otherfk2|1|0|3|Table3Table1|PrimaryKey|7"}));
    ASSERT_EQ(SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, text("Table3"), SQL_NTS, nullptr, 0,
                             nullptr, 0, nullptr, 0),
              SQL_SUCCESS);
    EXPECT_EQ(ResultRows(stmt),
              (std::vector<std::string>{
                  "-|-|Table3|id|-|-|Table1|otherfk2|1|0|3|Table3Table1|PrimaryKey|7"}));
    ASSERT_EQ(SQLSpecialColumns(stmt, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, text("Table2"),
                                SQL_NTS, SQL_SCOPE_SESSION, SQL_NULLABLE),
              SQL_SUCCESS);
    ASSERT_EQ(ResultRows(stmt).size(), 1u);
    ASSERT_EQ(SQLSpecialColumns(stmt, SQL_ROWVER, nullptr, 0, nullptr, 0, text("Table2"), SQL_NTS,
                                SQL_SCOPE_SESSION, SQL_NULLABLE),
              SQL_SUCCESS);
    EXPECT_TRUE(ResultRows(stmt).empty());
    ASSERT_EQ(SQLProcedures(stmt, nullptr, 0, nullptr, 0, nullptr, 0), SQL_SUCCESS);
    EXPECT_TRUE(ResultRows(stmt).empty());
    // No such table: no rows, no error.
    ASSERT_EQ(SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, text("Nothing"), SQL_NTS), SQL_SUCCESS);
    EXPECT_TRUE(ResultRows(stmt).empty());
    // SQL_ALL_TABLE_TYPES lists each type once, also as DBD::ODBC quotes it.
    for (const char* types : {"%", "'%'"}) {
      ASSERT_EQ(SQLTables(stmt, text(""), 0, text(""), 0, text(""), 0, text(types), SQL_NTS),
                SQL_SUCCESS);
      EXPECT_EQ(ResultRows(stmt), (std::vector<std::string>{"-|-|-|LINK|-", "-|-|-|SYSTEM TABLE|-",
                                                            "-|-|-|TABLE|-", "-|-|-|VIEW|-"}));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
}

// Access's Numeric (Decimal) columns through the driver manager: the type,
// precision and scale SQLColumns gives, the values, and WHERE on them.
TEST_F(DriverManagerTest, AccessMadeNumericColumns) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("fixedNumericTestV2000.mdb");
  const std::string file =
      (herbal::testing::AccessSamplesDir() / "fixedNumericTestV2000.mdb").string();
  OdbcTestClient client;
  Diag diag;
  ASSERT_EQ(
      client.Connect("DRIVER={Microsoft Access Driver (*.mdb)};DBQ=" + file, Api::kWide, &diag),
      SQL_SUCCESS)
      << diag.message;
  SQLHSTMT stmt;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client.dbc(), &stmt), SQL_SUCCESS);
  SQLCHAR table[] = "test";
  ASSERT_EQ(SQLColumns(stmt, nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0), SQL_SUCCESS);
  std::vector<std::string> described;
  while (SQLFetch(stmt) == SQL_SUCCESS) {
    SQLCHAR name[64], type[64];
    SQLINTEGER size = 0;
    SQLSMALLINT digits = 0, data_type = 0;
    SQLLEN ind;
    SQLGetData(stmt, 4, SQL_C_CHAR, name, sizeof name, &ind);
    SQLGetData(stmt, 5, SQL_C_SSHORT, &data_type, 0, &ind);
    SQLGetData(stmt, 6, SQL_C_CHAR, type, sizeof type, &ind);
    SQLGetData(stmt, 7, SQL_C_SLONG, &size, 0, &ind);
    SQLGetData(stmt, 9, SQL_C_SSHORT, &digits, 0, &ind);
    if (data_type != SQL_NUMERIC) continue;
    described.push_back(std::string(reinterpret_cast<char*>(name)) + " " +
                        reinterpret_cast<char*>(type) + "(" + std::to_string(size) + "," +
                        std::to_string(digits) + ")");
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  EXPECT_EQ(described, (std::vector<std::string>{"col2 DECIMAL(18,0)", "col3 DECIMAL(18,0)",
                                                 "col4 DECIMAL(18,0)", "col5 DECIMAL(18,0)",
                                                 "col6 DECIMAL(18,0)", "col7 DECIMAL(18,0)"}));
  for (Api api : {Api::kWide, Api::kAnsi}) {
    QueryResult values =
        client.Query("SELECT col2, col3, col4, col5, col6, col7 FROM test", {}, api);
    ASSERT_EQ(values.rc, SQL_SUCCESS) << values.diag.message;
    ASSERT_EQ(values.rows.size(), 1u);
    EXPECT_EQ(values.rows[0], (Row{"1", "0", "0", "4", "-1", "1"}));
    struct Case {
      const char* sql;
      std::vector<testing::Value> params;
      size_t rows;
    };
    const Case cases[] = {{"SELECT col1 FROM test WHERE col2 = 1", {}, 1},
                          {"SELECT col1 FROM test WHERE col6 = ?", {"-1"}, 1},
                          {"SELECT col1 FROM test WHERE col5 = ? AND col3 = 0", {"4"}, 1},
                          {"SELECT col1 FROM test WHERE col2 = 2", {}, 0}};
    for (const Case& c : cases) {
      QueryResult found = client.Query(c.sql, c.params, api);
      ASSERT_EQ(found.rc, SQL_SUCCESS) << c.sql << ": " << found.diag.message;
      EXPECT_EQ(found.rows.size(), c.rows) << c.sql;
    }
  }
}

TEST_F(DriverManagerTest, StatementErrors) {
  struct Case {
    const char* sql;
    const char* sqlstate;
    const char* message;
  };
  const Case cases[] = {
      {"Select TYPE From NO_SUCH_TABLE", "42S02", "no such table: NO_SUCH_TABLE"},
      {"Select 没有 From EH_QORVA_TYPE", "42S22", "no such column: 没有"},
      {"Select From", "42000", nullptr},
      {"Delete From EH_QORVA_TYPE", "42000", nullptr},
  };
  OdbcTestClient client;
  ASSERT_TRUE(SQL_SUCCEEDED(client.Connect("DSN=HERBS", Api::kWide)));
  for (const Case& c : cases) {
    for (Api api : {Api::kWide, Api::kAnsi}) {
      QueryResult result = client.Query(c.sql, {}, api);
      EXPECT_EQ(result.rc, SQL_ERROR) << c.sql;
      EXPECT_EQ(result.diag.sqlstate, c.sqlstate) << c.sql;
      if (c.message) {
        EXPECT_EQ(result.diag.message, Prefix() + c.message) << c.sql;
      }
    }
  }
}

TEST_F(DriverManagerTest, CatalogInfoAndCursorRequests) {
  OdbcTestClient client;
  ASSERT_TRUE(SQL_SUCCEEDED(client.Connect("DSN=HERBS", Api::kWide)));
  SQLCHAR version[16] = {0};
  SQLSMALLINT length = 0;
  ASSERT_EQ(SQLGetInfo(client.dbc(), SQL_DRIVER_ODBC_VER, version, sizeof version, &length),
            SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(version), "03.00");
  SQLUINTEGER conversions = 0;
  ASSERT_EQ(
      SQLGetInfo(client.dbc(), SQL_CONVERT_VARCHAR, &conversions, sizeof conversions, nullptr),
      SQL_SUCCESS);
  EXPECT_TRUE(conversions & SQL_CVT_WVARCHAR);
  // Names quoted with the reported quote character, as LibreOffice quotes
  // them, reach their table.
  SQLCHAR quote[4] = {0};
  ASSERT_EQ(SQLGetInfo(client.dbc(), SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length),
            SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(quote), "`");
  QueryResult counted = client.Query("SELECT COUNT(*) FROM `EH_QORVA_CONTENT` WHERE `TYPE` = ?",
                                     {testing::Value("解表药")}, Api::kWide);
  ASSERT_EQ(counted.rc, SQL_SUCCESS) << counted.diag.message;
  ASSERT_EQ(counted.rows.size(), 1u);
  EXPECT_NE(counted.rows[0][0], testing::Value("0"));

  // Scalar functions SQLGetInfo reports run through their ODBC escape.
  struct FunctionCase {
    SQLUSMALLINT info;
    SQLUINTEGER bit;
    const char* sql;
    const char* value;
  };
  const FunctionCase functions[] = {
      {SQL_STRING_FUNCTIONS, SQL_FN_STR_UCASE, "SELECT {fn UCASE('ab')}", "AB"},
      {SQL_STRING_FUNCTIONS, SQL_FN_STR_LOCATE, "SELECT {fn LOCATE('c', 'abc')}", "3"},
      {SQL_STRING_FUNCTIONS, SQL_FN_STR_SUBSTRING, "SELECT {fn SUBSTRING('甘草片', 2, 1)}", "草"},
      {SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_MOD, "SELECT {fn MOD(7, 3)}", "1"},
      {SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_TRUNCATE, "SELECT {fn TRUNCATE(2.567, 1)}", "2.5"},
      {SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_DAYOFWEEK, "SELECT {fn DAYOFWEEK({d '2024-01-07'})}", "1"},
      {SQL_TIMEDATE_ADD_INTERVALS, SQL_FN_TSI_MONTH,
       "SELECT {fn TIMESTAMPADD(SQL_TSI_MONTH, 1, {ts '2024-01-31 08:00:00'})}",
       "2024-02-29 08:00:00"},
      {SQL_SYSTEM_FUNCTIONS, SQL_FN_SYS_IFNULL, "SELECT {fn IFNULL(NULL, 'x')}", "x"},
      {SQL_CONVERT_FUNCTIONS, SQL_FN_CVT_CONVERT, "SELECT {fn CONVERT('42', SQL_INTEGER)} + 1",
       "43"},
  };
  for (const FunctionCase& f : functions) {
    SQLUINTEGER bits = 0;
    ASSERT_EQ(SQLGetInfo(client.dbc(), f.info, &bits, sizeof bits, nullptr), SQL_SUCCESS);
    EXPECT_TRUE(bits & f.bit) << f.sql;
    QueryResult r = client.Query(f.sql, {}, Api::kWide);
    ASSERT_EQ(r.rc, SQL_SUCCESS) << f.sql << ": " << r.diag.message;
    ASSERT_EQ(r.rows.size(), 1u) << f.sql;
    EXPECT_EQ(r.rows[0][0], testing::Value(f.value)) << f.sql;
  }

  SQLHSTMT stmt;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client.dbc(), &stmt), SQL_SUCCESS);
  // A keyset cursor is asked for; the static one it gets is as good, since
  // nothing changes under it.
  EXPECT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE,
                           reinterpret_cast<SQLPOINTER>(SQL_CURSOR_KEYSET_DRIVEN), SQL_IS_UINTEGER),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(OdbcTestClient::FirstDiag(SQL_HANDLE_STMT, stmt).sqlstate, "01S02");
  SQLULEN cursor_type = 0;
  ASSERT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, &cursor_type, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(cursor_type, SQL_CURSOR_STATIC);

  ASSERT_EQ(
      SQLTables(stmt, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>("EH%")),
                SQL_NTS, reinterpret_cast<SQLCHAR*>(const_cast<char*>("'TABLE'")), SQL_NTS),
      SQL_SUCCESS);
  std::vector<std::string> tables;
  while (SQLFetch(stmt) == SQL_SUCCESS) {
    SQLCHAR name[128];
    SQLLEN indicator;
    SQLGetData(stmt, 3, SQL_C_CHAR, name, sizeof name, &indicator);
    tables.emplace_back(reinterpret_cast<char*>(name));
  }
  EXPECT_EQ(tables, (std::vector<std::string>{"EH_QORVA_CONTENT", "EH_QORVA_TYPE"}));
  SQLFreeStmt(stmt, SQL_CLOSE);

  ASSERT_EQ(SQLColumns(stmt, nullptr, 0, nullptr, 0,
                       reinterpret_cast<SQLCHAR*>(const_cast<char*>("EH_QORVA_CONTENT")), SQL_NTS,
                       nullptr, 0),
            SQL_SUCCESS);
  std::vector<std::string> columns;
  SQLSMALLINT first_type = 0;
  while (SQLFetch(stmt) == SQL_SUCCESS) {
    SQLCHAR name[128];
    SQLLEN indicator;
    SQLGetData(stmt, 4, SQL_C_CHAR, name, sizeof name, &indicator);
    if (columns.empty()) SQLGetData(stmt, 5, SQL_C_SSHORT, &first_type, 0, &indicator);
    columns.emplace_back(reinterpret_cast<char*>(name));
  }
  EXPECT_EQ(columns, herbal::testing::ContentColumnNames());
  EXPECT_EQ(first_type, SQL_WVARCHAR);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

// Bounds on waiting, lengthened in the sanitizers' build.
constexpr double kSlack = herbal::testing::kWaitSlack;

// SQLCancel from a second thread stops a running statement at once: the
// executing call returns HY008, and the statement and the connection run
// the next statement. A query timeout gives HYT00 the same way.
TEST_F(DriverManagerTest, CancelAndTimeoutStopARunningStatement) {
  OdbcTestClient client;
  ASSERT_TRUE(SQL_SUCCEEDED(client.Connect("DSN=HERBS", Api::kWide)));
  SQLHSTMT stmt;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client.dbc(), &stmt), SQL_SUCCESS);
  auto state = [&] { return OdbcTestClient::FirstDiag(SQL_HANDLE_STMT, stmt).sqlstate; };
  std::u16string endless =
      u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
  auto* sql = reinterpret_cast<SQLWCHAR*>(endless.data());
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  };

  std::atomic<bool> running{false};
  SQLRETURN rc = SQL_SUCCESS;
  std::thread worker([&] {
    running = true;
    rc = SQLExecDirectW(stmt, sql, SQL_NTS);
  });
  while (!running) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto cancelled_at = Clock::now();
  EXPECT_EQ(SQLCancel(stmt), SQL_SUCCESS);
  worker.join();
  EXPECT_LT(seconds(cancelled_at), 1.0 * kSlack);
  EXPECT_EQ(rc, SQL_ERROR);
  EXPECT_EQ(state(), "HY008");

  SQLULEN one_second = 1;
  ASSERT_EQ(
      SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(one_second), 0),
      SQL_SUCCESS);
  const auto started = Clock::now();
  EXPECT_EQ(SQLExecDirectW(stmt, sql, SQL_NTS), SQL_ERROR);
  EXPECT_EQ(state(), "HYT00");
  EXPECT_LT(seconds(started), 2.0 * kSlack);

  std::u16string count = u"SELECT COUNT(*) FROM EH_QORVA_TYPE";
  ASSERT_EQ(SQLPrepareW(stmt, reinterpret_cast<SQLWCHAR*>(count.data()), SQL_NTS), SQL_SUCCESS)
      << state();
  ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << state();
  EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
  // Executing again while the cursor is open is refused (24000) and
  // changes nothing: the cursor goes on, and once it is closed the
  // statement runs again.
  EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
  EXPECT_EQ(state(), "24000");
  EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
  ASSERT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);
  EXPECT_EQ(SQLExecute(stmt), SQL_SUCCESS) << state();
  EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

// The connection's limits come from the connection string (or the data
// source); a statement past one fails with HY001 naming its key, and a value
// that is not a number in range refuses the connection.
TEST_F(DriverManagerTest, ConnectionLimitsFromTheConnectionString) {
  {
    OdbcTestClient client;
    ASSERT_TRUE(SQL_SUCCEEDED(client.Connect("DSN=HERBS;MaxValueSize=1", Api::kAnsi)));
    QueryResult big = client.Query("SELECT Space(600000)", {}, Api::kAnsi);
    EXPECT_EQ(big.rc, SQL_ERROR);
    EXPECT_EQ(big.diag.sqlstate, "HY001");
    EXPECT_NE(big.diag.message.find("MaxValueSize"), std::string::npos) << big.diag.message;
    QueryResult fits = client.Query("SELECT Len(Space(400000))", {}, Api::kAnsi);
    ASSERT_EQ(fits.rc, SQL_SUCCESS) << fits.diag.message;
    EXPECT_EQ(fits.rows.at(0).at(0), "400000");
  }
  {
    OdbcTestClient client;
    ASSERT_TRUE(SQL_SUCCEEDED(client.Connect("DSN=HERBS;MaxStatementLength=1", Api::kAnsi)));
    QueryResult longer = client.Query("SELECT '" + std::string(2000, 'x') + "'", {}, Api::kAnsi);
    EXPECT_EQ(longer.diag.sqlstate, "HY001");
    EXPECT_NE(longer.diag.message.find("MaxStatementLength"), std::string::npos)
        << longer.diag.message;
  }
  for (const char* bad :
       {"MaxValueSize=abc", "MaxValueSize=0", "MaxCallMemory=-1", "MaxResultSize=99999999999"}) {
    OdbcTestClient client;
    Diag diag;
    EXPECT_EQ(client.Connect(std::string("DSN=HERBS;") + bad, Api::kAnsi, &diag), SQL_ERROR) << bad;
    EXPECT_NE(diag.message.find("must be a whole number"), std::string::npos)
        << bad << ": " << diag.message;
  }
}

}  // namespace
// Saved queries and linked tables through the catalog functions: select and
// union queries are views, parameter and action queries procedures, a link
// whose file is not found a LINK naming it; a view reads, an action query
// is refused as read-only (42000 with its reason).
TEST_F(DriverManagerTest, SavedQueriesAndLinksInTheCatalog) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("queryTestV2007.accdb", "linkerTestV2007.accdb");
  auto text = [](const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); };
  herbal::testing::TempDir dir;
  // The linking file alone, without the file its link names beside it.
  const std::string lone = dir.File("linker.accdb");
  std::filesystem::copy_file(herbal::testing::AccessSamplesDir() / "linkerTestV2007.accdb", lone);
  struct {
    std::string file;
    const char* types;
    std::vector<std::string> rows;
  } cases[] = {
      {(herbal::testing::AccessSamplesDir() / "queryTestV2007.accdb").string(),
       "VIEW",
       {"-|-|CrosstabQuery|VIEW|-", "-|-|SelectQuery|VIEW|-", "-|-|UnionQuery|VIEW|-"}},
      {lone,
       "LINK,TABLE",
       {"-|-|Table2|LINK|Z:\\jackcess_test\\linkeeTest.accdb", "-|-|Table1|TABLE|-"}},
      {(herbal::testing::AccessSamplesDir() / "linkerTestV2007.accdb").string(),
       "LINK,TABLE",
       {"-|-|Table1|TABLE|-", "-|-|Table2|TABLE|-"}},
  };
  for (const auto& c : cases) {
    OdbcTestClient client;
    Diag diag;
    ASSERT_EQ(
        client.Connect("DRIVER={Microsoft Access Driver (*.mdb)};DBQ=" + c.file, Api::kAnsi, &diag),
        SQL_SUCCESS)
        << diag.message;
    SQLHSTMT stmt;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client.dbc(), &stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLTables(stmt, nullptr, 0, nullptr, 0, text("%"), SQL_NTS, text(c.types), SQL_NTS),
              SQL_SUCCESS);
    EXPECT_EQ(c.rows, ResultRows(stmt)) << c.file;
    SQLFreeStmt(stmt, SQL_CLOSE);
    if (c.file.find("queryTest") != std::string::npos) {
      ASSERT_EQ(SQLProcedures(stmt, nullptr, 0, nullptr, 0, text("%Query"), SQL_NTS), SQL_SUCCESS);
      EXPECT_EQ(ResultRows(stmt),
                (std::vector<std::string>{
                    "-|-|DeleteQuery|0|0|0|-|1", "-|-|MakeTableQuery|0|0|0|-|1",
                    "-|-|PassthroughQuery|0|0|0|-|1", "-|-|AppendQuery|0|0|0|-|1",
                    "-|-|DataDefinitionQuery|0|0|0|-|1", "-|-|UpdateQuery|1|0|0|-|1"}));
      SQLFreeStmt(stmt, SQL_CLOSE);
      // A view's columns, as reading it gives them.
      ASSERT_EQ(SQLColumns(stmt, nullptr, 0, nullptr, 0, text("SelectQuery"), SQL_NTS, text("col_"),
                           SQL_NTS),
                SQL_SUCCESS);
      std::vector<std::string> columns;
      for (const std::string& row : ResultRows(stmt)) {
        columns.push_back(row.substr(0, row.find('|', row.find("SelectQuery|") + 12)));
      }
      EXPECT_EQ(columns, (std::vector<std::string>{"-|-|SelectQuery|col1", "-|-|SelectQuery|col2",
                                                   "-|-|SelectQuery|col3"}));
      SQLFreeStmt(stmt, SQL_CLOSE);
      EXPECT_EQ(SQLExecDirect(stmt, text("SELECT count(*) FROM [SelectQuery]"), SQL_NTS),
                SQL_SUCCESS);
      EXPECT_EQ(ResultRows(stmt), (std::vector<std::string>{"0"}));
      SQLFreeStmt(stmt, SQL_CLOSE);
      EXPECT_EQ(SQLExecDirect(stmt, text("{call DeleteQuery}"), SQL_NTS), SQL_ERROR);
      SQLCHAR state[6] = {};
      SQLCHAR message[512] = {};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      ASSERT_EQ(
          SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, message, sizeof message, &length),
          SQL_SUCCESS);
      EXPECT_STREQ("42000", reinterpret_cast<char*>(state));
      EXPECT_NE(nullptr, std::strstr(reinterpret_cast<char*>(message),
                                     "the database is read-only: DeleteQuery is a delete query"));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
}

}  // namespace herbal::odbc
