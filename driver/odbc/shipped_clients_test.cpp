// Clients that nobody here wrote, on the shipped database through the driver
// manager: pandas' read_sql, pyodbc's catalog and parameters, unixODBC's isql
// and LibreOffice Base through its ODBC connector; and, on the shipped
// database and on a small one whose text lies beyond the BMP (astral_herbs.h),
// PHP's ext/odbc and PDO_ODBC, Perl's DBI with DBD::ODBC, a Qt program on
// QODBC and pyodbc's catalog calls. The clients compare what they read with
// the CSV sources and print every statement they ran and every check; this
// test prints that and fails when a check did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/odbc/testing/astral_herbs.h"
#include "testing/access_samples.h"
#include "testing/csv_compare.h"
#include "testing/herbal_fixture.h"
#include "testing/odbc_sandbox.h"
#include "testing/run_command.h"

namespace herbal::odbc {
namespace {

using herbal::testing::CommandResult;

constexpr char kDataSource[] = "QORVA";
constexpr char kAstralSource[] = "ASTRAL";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class ShippedDatabase : public ::testing::Environment {
 public:
  void SetUp() override {
    if (Env("HERBAL_BIN_DIR").empty() || Env("HERBAL_PASSWORD_FILE").empty()) return;
    std::string password = herbal::testing::Slurp(Env("HERBAL_PASSWORD_FILE"));
    if (!password.empty() && password.back() == '\n') password.pop_back();
    shipped_password = password;
    sandbox = std::make_unique<herbal::testing::OdbcSandbox>();
    setenv("HOME", sandbox->directory().c_str(), 1);
    setenv("LC_ALL", "C", 1);  // the clients run in the C locale
    herbal::testing::RegisterOurDriver(*sandbox);
    sandbox->AddDataSource(kDataSource, herbal::testing::kAccessDriverName,
                           "DBQ=" + Env("HERBAL_BIN_DIR") + "/TR_QORVA.mdb\nPWD=" + password);
    astral = sandbox->directory() / "astral";
    odbc::testing::WriteAstralHerbs(Env("HERBAL_SOURCE_DIR") + "/data/TR_QORVA.schema", astral);
    sandbox->AddDataSource(
        kAstralSource, herbal::testing::kAccessDriverName,
        "DBQ=" + (astral / "TR_QORVA.mdb").string() + "\nPWD=" + odbc::testing::kAstralPassword);
  }
  void TearDown() override { sandbox.reset(); }
  std::unique_ptr<herbal::testing::OdbcSandbox> sandbox;
  std::filesystem::path astral;  // the astral database and its CSV sources
  std::string shipped_password;
};

ShippedDatabase* const kShipped =
    static_cast<ShippedDatabase*>(::testing::AddGlobalTestEnvironment(new ShippedDatabase));

// Runs a client with `input` on its standard input. The clients are not
// built with the sanitizers, so they get their runtime preloaded, since they
// load our (instrumented) driver.
CommandResult RunClient(const std::vector<std::string>& argv, const std::string& input = "",
                        std::vector<std::string> environment = {}) {
#ifdef HERBAL_SANITIZER_RUNTIME
  environment.push_back(std::string("LD_PRELOAD=") + HERBAL_SANITIZER_RUNTIME);
  // The clients' own faults and leaks are not ours.
  environment.push_back("ASAN_OPTIONS=detect_leaks=0:replace_str=0");
#endif
  environment.push_back("PYTHONDONTWRITEBYTECODE=1");  // nothing written beside the scripts
  std::cout << "running:";
  for (const std::string& arg : argv) std::cout << " " << arg;
  std::cout << std::endl;
  return herbal::testing::RunCommand(argv, {input, std::move(environment)});
}

class ShippedClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kShipped->sandbox) GTEST_SKIP() << "run through ctest";
    data_ = Env("HERBAL_SOURCE_DIR") + "/data";
    clients_ = Env("HERBAL_SOURCE_DIR") + "/driver/odbc/testing/clients/";
  }
  // Runs one of the Python clients, which exits with 0 when every check held.
  void RunPython(const std::string& script, std::vector<std::string> arguments) {
    std::vector<std::string> argv = {"/usr/bin/python3", clients_ + script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    CommandResult run = RunClient(argv);
    std::cout << run.out << std::flush;
    EXPECT_EQ(run.exit_code, 0) << run.err;
  }
  std::string data_, clients_;
};

TEST_F(ShippedClientsTest, Pandas) {
  RunPython("pandas_client.py", {std::string("DSN=") + kDataSource, data_});
}

TEST_F(ShippedClientsTest, Pyodbc) {
  RunPython("pyodbc_client.py", {std::string("DSN=") + kDataSource, data_});
}

TEST_F(ShippedClientsTest, LibreOfficeBase) {
  const std::filesystem::path work = kShipped->sandbox->directory() / "libreoffice";
  std::filesystem::create_directories(work);
  RunPython("libreoffice_base_client.py", {kDataSource, data_, work.string()});
}

// isql prints each row as its columns joined by "|"; the expected rows come
// from the CSV source.
TEST_F(ShippedClientsTest, Isql) {
  std::string error;
  auto rows = herbal::testing::CsvRows(herbal::testing::Slurp(data_ + "/EH_QORVA_CONTENT.csv"),
                                       false, &error);
  ASSERT_EQ(error, "");
  ASSERT_GT(rows.size(), 1u);
  const std::vector<std::string> header = rows.front();
  rows.erase(rows.begin());
  std::map<std::string, int> per_type;
  std::string gui_zhi_english;
  for (const auto& row : rows) {
    ++per_type[row[0]];
    if (row[1] == "桂枝") gui_zhi_english = row[3];
  }
  ASSERT_EQ(header[3], "英文名称");
  const struct {
    std::string sql, expected;
  } cases[] = {
      {"SELECT count(*) FROM EH_QORVA_CONTENT", std::to_string(rows.size())},
      {"SELECT TYPE, count(*) FROM EH_QORVA_CONTENT WHERE TYPE = '补虚药' GROUP BY TYPE",
       "补虚药|" + std::to_string(per_type["补虚药"])},
      {"SELECT count(*) FROM (SELECT DISTINCT TYPE FROM EH_QORVA_CONTENT)",
       std::to_string(per_type.size())},
      {"SELECT 英文名称 FROM EH_QORVA_CONTENT WHERE 药物名称 = '桂枝'", gui_zhi_english},
      {"SELECT TOP 1 [药物名称] & ' (' & `TYPE` & ')' FROM EH_QORVA_CONTENT WHERE 药物名称 = "
       "'桂枝'",
       "桂枝 (解表药)"},
  };
  for (const auto& c : cases) {
    std::cout << "isql: " << c.sql << std::endl;
    CommandResult run = RunClient({"isql", "-b", "-d|", kDataSource}, c.sql + "\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, c.expected + "\n") << c.sql << "\n" << run.err;
  }
  // A bad statement: isql shows the driver's message, naming the table, and
  // the SQLSTATE as ODBC 2 spells it (isql asks for ODBC 2). The driver
  // manager narrows the driver's wide message to the locale's character set,
  // so this runs in a UTF-8 locale, as a terminal would (in the C locale the
  // Chinese name comes out as one byte per character).
  CommandResult run = RunClient({"isql", "-b", "-v", "-d|", kDataSource},
                                "SELECT * FROM 没有这个表\n", {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(run.out, "[S0002][Herbal][Access Driver]no such table: 没有这个表\n") << run.err;
  // (under the sanitizers their runtime's warnings come first)
  EXPECT_TRUE(run.err.ends_with("[ISQL]ERROR: Could not SQLPrepare\n")) << run.err;
}

// pyodbc's key and index calls on a file Access wrote with keys, indexes and
// relationships (read in place).
TEST_F(ShippedClientsTest, PyodbcKeysOfAnAccessMadeFile) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("indexTestV2000.mdb");
  RunPython("pyodbc_keys_client.py",
            {herbal::testing::AccessSample("indexTestV2000.mdb").string()});
}

// The clients of every kind on each database: its data source and the
// folder of its CSV sources.
struct Database {
  const char* name;
  const char* data_source;
};

class EveryClientTest : public ShippedClientsTest, public ::testing::WithParamInterface<Database> {
 protected:
  std::string data_source() const { return GetParam().data_source; }
  std::string data() const {
    return GetParam().data_source == std::string(kAstralSource) ? kShipped->astral.string() : data_;
  }
  void Run(std::vector<std::string> argv, std::vector<std::string> environment = {}) {
    CommandResult run = RunClient(argv, "", std::move(environment));
    std::cout << run.out << std::flush;
    EXPECT_EQ(run.exit_code, 0) << run.err;
  }
};

// PHP loads its extensions with RTLD_DEEPBIND, which the sanitizers'
// runtime refuses once preloaded: the PHP clients run in the normal build.
void SkipPhpUnderSanitizers() {
#ifdef HERBAL_SANITIZER_RUNTIME
  GTEST_SKIP() << "php's RTLD_DEEPBIND extensions cannot load the sanitizers' runtime";
#endif
}

TEST_P(EveryClientTest, PhpOdbc) {
  SkipPhpUnderSanitizers();
  if (IsSkipped()) return;
  Run({"php", clients_ + "php_client.php", "odbc", data_source(), data()});
}

TEST_P(EveryClientTest, PhpPdoOdbc) {
  SkipPhpUnderSanitizers();
  if (IsSkipped()) return;
  Run({"php", clients_ + "php_client.php", "pdo", data_source(), data()});
}

TEST_P(EveryClientTest, PerlDbdOdbc) {
  Run({"perl", clients_ + "perl_client.pl", data_source(), data()});
}

// Once with the password left to the data source, once set with
// setPassword as Qt applications do (given in the environment).
TEST_P(EveryClientTest, QtQodbc) {
  Run({HERBAL_QT_CATALOG_CLIENT, data_source(), data()});
  const std::string password =
      data_source() == kAstralSource ? odbc::testing::kAstralPassword : kShipped->shipped_password;
  Run({HERBAL_QT_CATALOG_CLIENT, data_source(), data()}, {"QT_CLIENT_PASSWORD=" + password});
}

TEST_P(EveryClientTest, PyodbcCatalog) {
  Run({"/usr/bin/python3", clients_ + "pyodbc_catalog_client.py", "DSN=" + data_source(), data()});
}

const Database kDatabases[] = {{"Shipped", kDataSource}, {"Astral", kAstralSource}};
INSTANTIATE_TEST_SUITE_P(Databases, EveryClientTest, ::testing::ValuesIn(kDatabases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace herbal::odbc
