// The shipped database holds exactly the source CSV files, with the column
// types the program's tables are built with, and the configured password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/unicode.h"
#include "jet/header.h"
#include "testing/csv_compare.h"
#include "testing/run_command.h"

namespace herbal::writer {
namespace {

using herbal::testing::CommandResult;
using herbal::testing::CsvRows;
using herbal::testing::RunCommand;
using herbal::testing::Slurp;
using jet::JetHeader;
using jet::ReadJetHeader;

// Rows of CSV text; NULL and empty text are both "", as mdb-export cannot
// tell them apart.
std::vector<std::vector<std::string>> Parse(std::string_view text, bool null_word) {
  std::string error;
  auto rows = CsvRows(text, null_word, &error);
  EXPECT_EQ(error, "");
  return rows;
}

class ShippedDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("HERBAL_BIN_DIR");
    const char* source = std::getenv("HERBAL_SOURCE_DIR");
    if (!bin || !source) GTEST_SKIP() << "run through ctest";
    database_ = std::string(bin) + "/TR_QORVA.mdb";
    data_ = std::string(source) + "/data/";
  }
  std::string Export(const std::string& table) {
    CommandResult r = RunCommand({"mdb-export", "-0", "NULL", database_, table});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    return r.out;
  }
  std::string database_, data_;
};

TEST_F(ShippedDatabaseTest, TablesEqualTheSourceCsv) {
  for (const char* table : {"EH_QORVA_TYPE", "EH_QORVA_CONTENT"}) {
    auto expected = Parse(Slurp(data_ + table + ".csv"), false);
    auto actual = Parse(Export(table), true);
    ASSERT_GT(expected.size(), 1u) << table;
    EXPECT_EQ(actual, expected) << table;
  }
}

TEST_F(ShippedDatabaseTest, ColumnTypes) {
  CommandResult r = RunCommand({"mdb-schema", database_});
  ASSERT_EQ(r.exit_code, 0);
  std::string expected_content = "CREATE TABLE [EH_QORVA_CONTENT]\n (\n";
  const std::pair<const char*, const char*> columns[] = {
      {"TYPE", "Text (50)"},
      {"药物名称", "Text (50)"},
      {"类别", "Text (50)"},
      {"英文名称", "Text (100)"},
      {"别名", "Text (255)"},
      {"来源", "Memo/Hyperlink (255)"},
      {"植物形态1", "Text (255)"},
      {"植物形态2", "Memo/Hyperlink (255)"},
      {"生长地", "Memo/Hyperlink (255)"},
      {"采制", "Memo/Hyperlink (255)"},
      {"化学成分", "Memo/Hyperlink (255)"},
      {"性味", "Text (255)"},
      {"功能主治", "Memo/Hyperlink (255)"},
      {"附注", "Memo/Hyperlink (255)"},
  };
  for (size_t i = 0; i < std::size(columns); ++i) {
    expected_content += std::string("\t[") + columns[i].first + "]\t\t\t" + columns[i].second +
                        (i + 1 < std::size(columns) ? ", \n" : "\n");
  }
  expected_content += ");\n";
  EXPECT_NE(r.out.find("CREATE TABLE [EH_QORVA_TYPE]\n (\n\t[TYPE]\t\t\tText (50)\n);\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(expected_content), std::string::npos) << r.out;
}

TEST_F(ShippedDatabaseTest, PasswordAndSortOrderAreTheSettings) {
  const char* password_file = std::getenv("HERBAL_PASSWORD_FILE");
  if (!password_file) GTEST_SKIP() << "HERBAL_PASSWORD_FILE not set";
  std::string password = Slurp(password_file);
  password = password.substr(0, password.find('\n'));
  JetHeader header;
  ASSERT_TRUE(ReadJetHeader(Slurp(database_), &header).ok());
  EXPECT_EQ(header.password, Utf8ToUtf16(password).value_or(u"?"));
  EXPECT_EQ(header.sort_order, 2052);
}

// The build keeps the password from other users: the file that carries it
// to the writer and its folder are the owner's alone, and the world-readable
// CMakeCache.txt does not hold it.
TEST_F(ShippedDatabaseTest, TheBuildKeepsThePasswordFromOthers) {
  const char* password_file = std::getenv("HERBAL_PASSWORD_FILE");
  const char* build = std::getenv("HERBAL_BINARY_DIR");
  if (!password_file || !build) GTEST_SKIP() << "run through ctest";
  const std::filesystem::path file(password_file);
  for (const std::filesystem::path& p : {file, file.parent_path()}) {
    const auto perms = std::filesystem::status(p).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none)
        << p;
  }
  std::string password = Slurp(password_file);
  password = password.substr(0, password.find('\n'));
  const std::string cache = Slurp(std::string(build) + "/CMakeCache.txt");
  ASSERT_FALSE(cache.empty());
  EXPECT_EQ(cache.find("HERBAL_DATABASE_PASSWORD:"), std::string::npos);
  if (!password.empty()) {
    EXPECT_EQ(cache.find(password), std::string::npos);
  }
}

}  // namespace
}  // namespace herbal::writer
