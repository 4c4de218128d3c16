// The driver's entry points called directly (linked against the driver, no
// driver manager in between): the handle checks and the call-order checks
// that the driver manager would otherwise answer first.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/herbal_fixture.h"
#include "testing/run_command.h"

namespace {

std::string State(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0};
  SQLCHAR message[512];
  SQLINTEGER native;
  SQLSMALLINT length;
  if (!SQL_SUCCEEDED(
          SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) {
    return "";
  }
  return reinterpret_cast<char*>(state);
}

class EntryPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    herbal::testing::WriteHerbalDatabase(
        sandbox_.directory() / "h.mdb",
        {herbal::testing::CategoryTable({"解表药", "清热药"}), herbal::testing::ContentTable({})});
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &env_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_SUCCESS);
    std::string in = "DBQ=" + (sandbox_.directory() / "h.mdb").string();
    ASSERT_EQ(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS,
                               nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_), SQL_SUCCESS);
  }
  void TearDown() override {
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }

  SQLRETURN Prepare(const char* sql) {
    return SQLPrepare(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
  }

  herbal::testing::OdbcSandbox sandbox_;
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  SQLHSTMT stmt_ = nullptr;
};

TEST_F(EntryPointsTest, HandlesOfTheWrongKindAreRefused) {
  EXPECT_EQ(SQLExecute(nullptr), SQL_INVALID_HANDLE);
  EXPECT_EQ(SQLExecute(dbc_), SQL_INVALID_HANDLE);
  EXPECT_EQ(SQLDisconnect(stmt_), SQL_INVALID_HANDLE);
  EXPECT_EQ(SQLSetEnvAttr(dbc_, SQL_ATTR_ODBC_VERSION, nullptr, 0), SQL_INVALID_HANDLE);
  int not_a_handle[16] = {0};
  EXPECT_EQ(SQLFetch(not_a_handle), SQL_INVALID_HANDLE);
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, env_), SQL_INVALID_HANDLE);
}

TEST_F(EntryPointsTest, CallOrderFollowsTheStatementState) {
  SQLCHAR buffer[64];
  SQLLEN indicator;
  // Allocated: nothing to execute, fetch or read.
  EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR);
  EXPECT_EQ(State(SQL_HANDLE_STMT, stmt_), "HY010");
  EXPECT_EQ(SQLFetch(stmt_), SQL_ERROR);
  EXPECT_EQ(State(SQL_HANDLE_STMT, stmt_), "HY010");
  EXPECT_EQ(SQLCloseCursor(stmt_), SQL_ERROR);
  EXPECT_EQ(State(SQL_HANDLE_STMT, stmt_), "24000");

  // Prepared: executes; no cursor yet to fetch from.
  ASSERT_EQ(Prepare("Select TYPE From EH_QORVA_TYPE order by TYPE "), SQL_SUCCESS);
  EXPECT_EQ(SQLFetch(stmt_), SQL_ERROR);
  EXPECT_EQ(State(SQL_HANDLE_STMT, stmt_), "HY010");
  ASSERT_EQ(SQLExecute(stmt_), SQL_SUCCESS);

  // Cursor open: no data before the first fetch, no second execute.
  EXPECT_EQ(SQLGetData(stmt_, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_ERROR);
  EXPECT_EQ(State(SQL_HANDLE_STMT, stmt_), "24000");
  EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR);
  EXPECT_EQ(State(SQL_HANDLE_STMT, stmt_), "24000");
  EXPECT_EQ(Prepare("Select TYPE From EH_QORVA_TYPE"), SQL_ERROR);
  EXPECT_EQ(State(SQL_HANDLE_STMT, stmt_), "24000");

  ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
  ASSERT_EQ(SQLGetData(stmt_, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "解表药");
  EXPECT_EQ(SQLGetData(stmt_, 2, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_ERROR);
  EXPECT_EQ(State(SQL_HANDLE_STMT, stmt_), "07009");
  EXPECT_EQ(SQLFetchScroll(stmt_, SQL_FETCH_PRIOR, 0), SQL_ERROR);
  EXPECT_EQ(State(SQL_HANDLE_STMT, stmt_), "HY106");
  ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
  ASSERT_EQ(SQLFetch(stmt_), SQL_NO_DATA);
  EXPECT_EQ(SQLGetData(stmt_, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator), SQL_ERROR);
  EXPECT_EQ(State(SQL_HANDLE_STMT, stmt_), "24000");
  EXPECT_EQ(SQLMoreResults(stmt_), SQL_NO_DATA);

  // Closed: back to prepared, so it runs again.
  EXPECT_EQ(SQLCloseCursor(stmt_), SQL_ERROR) << "SQLMoreResults closed it";
  ASSERT_EQ(SQLExecute(stmt_), SQL_SUCCESS);
  ASSERT_EQ(SQLCloseCursor(stmt_), SQL_SUCCESS);
  ASSERT_EQ(SQLExecute(stmt_), SQL_SUCCESS);
  SQLLEN rows = 0;
  ASSERT_EQ(SQLRowCount(stmt_, &rows), SQL_SUCCESS);
  EXPECT_EQ(rows, 2);
}

TEST_F(EntryPointsTest, UnboundParametersAndDisconnectWithOpenStatements) {
  ASSERT_EQ(Prepare("Select TYPE From EH_QORVA_TYPE where TYPE=?"), SQL_SUCCESS);
  SQLSMALLINT count = 0;
  ASSERT_EQ(SQLNumParams(stmt_, &count), SQL_SUCCESS);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR);
  EXPECT_EQ(State(SQL_HANDLE_STMT, stmt_), "07002");
  // Freeing the connection while connected is out of order.
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, dbc_), SQL_ERROR);
  EXPECT_EQ(State(SQL_HANDLE_DBC, dbc_), "HY010");
}

// The lines of what `argv` printed that contain `part`; with `field` > 0,
// only their field-th blank-separated word (lines without one are left out).
std::string OutputLines(const std::vector<std::string>& argv, const std::string& part,
                        int field = 0) {
  std::istringstream lines(herbal::testing::RunCommand(argv).out);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(part) == std::string::npos) continue;
    if (field > 0) {
      std::istringstream stream(line);
      std::vector<std::string> words;
      for (std::string word; stream >> word;) words.push_back(word);
      if (words.size() < static_cast<size_t>(field)) continue;
      line = words[field - 1];
    }
    out += line + "\n";
  }
  return out;
}

// The library exports only the ODBC and set-up entry points, and needs the
// installer library but not the driver manager that loads it.
TEST(DriverLibraryTest, ExportsAndDependencies) {
  const std::string library = HERBAL_DRIVER_LIBRARY;
  std::string symbols = OutputLines({"nm", "-D", "--defined-only", library}, "", 3);
  ASSERT_FALSE(symbols.empty());
  size_t count = 0;
  for (size_t start = 0; start < symbols.size();) {
    size_t end = symbols.find('\n', start);
    std::string name = symbols.substr(start, end - start);
    start = end == std::string::npos ? symbols.size() : end + 1;
    if (name.empty()) continue;
    ++count;
    EXPECT_TRUE(name.rfind("SQL", 0) == 0 || name.rfind("ConfigDSN", 0) == 0) << name;
  }
  EXPECT_GE(count, 50u);
  for (const char* entry :
       {"SQLGetDiagRecW", "SQLGetDiagFieldW", "SQLDriverConnectW", "ConfigDSN"}) {
    EXPECT_NE(symbols.find(std::string(entry) + "\n"), std::string::npos) << entry;
  }
  std::string needed = OutputLines({"readelf", "-d", library}, "NEEDED");
  EXPECT_NE(needed.find("libodbcinst.so"), std::string::npos) << needed;
  EXPECT_EQ(needed.find("[libodbc.so"), std::string::npos) << needed;
}

}  // namespace
