// Real ODBC clients that nobody here wrote run the program's three queries
// on our driver: unixODBC's isql (8-bit) and iusql (wide), Python's pyodbc
// and Qt's ODBC SQL driver. The parameters hold apostrophes, double quotes,
// characters beyond the BMP and line breaks; one entry has a 1 MB memo.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/odbc/testing/tricky_herbs.h"
#include "testing/csv_compare.h"
#include "testing/run_command.h"

namespace herbal::odbc {
namespace {

using herbal::testing::HerbRow;
using Value = herbal::testing::Value;
using namespace herbal::odbc::testing;

class Herbs : public ::testing::Environment {
 public:
  void SetUp() override {
    sandbox = std::make_unique<herbal::testing::OdbcSandbox>();
    setenv("HOME", sandbox->directory().c_str(), 1);
    setenv("LC_ALL", "C", 1);  // the clients run in the C locale
    herbal::testing::RegisterOurDriver(*sandbox);
    WriteTrickyHerbs(sandbox->directory() / "herbs.mdb");
    sandbox->AddDataSource(
        "HERBS", herbal::testing::kAccessDriverName,
        "DBQ=" + (sandbox->directory() / "herbs.mdb").string() + "\nPWD=" + kPassword);
  }
  void TearDown() override { sandbox.reset(); }
  std::unique_ptr<herbal::testing::OdbcSandbox> sandbox;
};

Herbs* const kHerbs = static_cast<Herbs*>(::testing::AddGlobalTestEnvironment(new Herbs));

using herbal::testing::CommandResult;

// Runs a client with `input` on its standard input and `environment` set on
// top of the test's. Clients that are not built with the sanitizers get
// their runtime preloaded, since they load our (instrumented) driver.
CommandResult RunClient(const std::vector<std::string>& argv, bool preload_sanitizers,
                        const std::string& input = "", std::vector<std::string> environment = {}) {
#ifdef HERBAL_SANITIZER_RUNTIME
  if (preload_sanitizers) {
    environment.push_back(std::string("LD_PRELOAD=") + HERBAL_SANITIZER_RUNTIME);
    // The clients' own faults are not ours (iusql's strncpy overlaps).
    environment.push_back("ASAN_OPTIONS=detect_leaks=0:replace_str=0");
  }
#else
  (void)preload_sanitizers;
#endif
  return herbal::testing::RunCommand(argv, {input, std::move(environment)});
}

std::string Json(const Value& v) {
  if (!v) return "null";
  std::string out = "\"";
  for (unsigned char c : *v) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u%04x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string JsonRow(const std::vector<Value>& row) {
  std::string out = "[";
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out += ',';
    out += Json(row[i]);
  }
  return out + "]\n";
}

std::vector<Value> EntryValues(const HerbRow& row) {
  std::vector<Value> values = {row.type, row.name};
  values.insert(values.end(), row.details.begin(), row.details.end());
  return values;
}

// What a client prints for the three queries with (category, herb).
std::string Expected(const std::string& category, const std::string& herb) {
  std::string out;
  for (const char* c : {kBroken, "解表药", "清热药", kQuoted, kAsciiCategory}) out += JsonRow({c});
  out += "--\n";
  // In the database's order (pinyin: bai, gui, ma, zi).
  std::vector<const HerbRow*> herbs;
  for (const char* name : {"白芷", "桂枝", "麻黄", "紫苏", kQuotedHerb, kBrokenHerb, kAsciiHerb}) {
    for (const HerbRow& row : TrickyHerbRows()) {
      if (row.type == category && row.name == name) herbs.push_back(&row);
    }
  }
  for (const HerbRow* row : herbs) out += JsonRow({row->type, row->name});
  out += "--\n";
  for (const HerbRow* row : herbs) {
    if (row->name == herb) out += JsonRow(EntryValues(*row));
  }
  out += "--\n";
  return out;
}

struct Params {
  const char* category;
  const char* herb;
};
const Params kParams[] = {{kQuoted, kQuotedHerb}, {kBroken, kBrokenHerb}, {"解表药", "紫苏"}};

TEST(ClientsTest, Pyodbc) {
  const char* source = std::getenv("HERBAL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  for (const Params& p : kParams) {
    CommandResult run = RunClient(
        {"/usr/bin/python3", std::string(source) + "/driver/odbc/testing/pyodbc_client.py",
         "DSN=HERBS", p.category, p.herb},
        true);
    ASSERT_EQ(run.exit_code, 0) << run.out.substr(0, 2000) << run.err;
    EXPECT_TRUE(run.out == Expected(p.category, p.herb)) << p.category << "\n"
                                                         << run.out.substr(0, 3000);
  }
}

TEST(ClientsTest, QtOdbcDriver) {
  for (const Params& p : kParams) {
    CommandResult run = RunClient({HERBAL_QT_CLIENT, "HERBS", p.category, p.herb}, false);
    ASSERT_EQ(run.exit_code, 0) << run.out.substr(0, 2000) << run.err;
    EXPECT_TRUE(run.out == Expected(p.category, p.herb)) << p.category << "\n"
                                                         << run.out.substr(0, 3000);
  }
}

// isql and iusql take no parameters: the values go in as SQL literals with
// doubled apostrophes, one statement per line on standard input.
std::string Literal(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

TEST(ClientsTest, Isql) {
  const std::string queries =
      std::string(kCategoryQuery) + "\n" +
      "Select TYPE,药物名称 From EH_QORVA_CONTENT where TYPE=" + Literal(kQuoted) +
      " order by 药物名称\n" +
      "Select 药物名称,英文名称,别名 From EH_QORVA_CONTENT where Type=" + Literal(kQuoted) +
      " and 药物名称=" + Literal(kQuotedHerb) + "\n";
  const std::string expected = std::string(kBroken) + "\n解表药\n清热药\n" + kQuoted + "\n" +
                               kAsciiCategory + "\n" + kQuoted + "|" + kQuotedHerb + "\n" +
                               kQuotedHerb + "||\n";
  CommandResult run = RunClient({"isql", "-b", "-d|", "HERBS"}, true, queries);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out, expected);
}

// iusql narrows UTF-16 to single bytes itself (and widens its input byte by
// byte), so only ASCII text survives it whatever the driver does: its check
// keeps to ASCII values and SQL.
TEST(ClientsTest, Iusql) {
  const std::string queries =
      "Select TYPE From EH_QORVA_TYPE where TYPE=" + std::string(Literal(kAsciiCategory)) + "\n" +
      "Select * From EH_QORVA_CONTENT where Type=" + Literal(kAsciiCategory) + "\n";
  const std::string expected = std::string(kAsciiCategory) + "\n" + kAsciiCategory + "|" +
                               kAsciiHerb + "|ASCII|||||||||||\n";
  CommandResult run = RunClient({"iusql", "-b", "-d|", "HERBS"}, true, queries);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out, expected);
}

// scripts/register-driver.sh in a private configuration: run twice, one
// entry, which odbcinst and a connection through it find.
TEST(ClientsTest, RegisterScript) {
  const char* source = std::getenv("HERBAL_SOURCE_DIR");
  const char* build = std::getenv("HERBAL_BINARY_DIR");
  ASSERT_TRUE(source && build);
  const std::filesystem::path dir = kHerbs->sandbox->directory() / "sysini";
  std::filesystem::create_directories(dir);
  const std::string sysini = "ODBCSYSINI=" + dir.string();
  for (int i = 0; i < 2; ++i) {
    CommandResult result = RunClient(
        {"bash", std::string(source) + "/scripts/register-driver.sh", build}, false, "", {sysini});
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  }
  std::string ini = herbal::testing::Slurp((dir / "odbcinst.ini").string());
  const std::string section = "[Microsoft Access Driver (*.mdb)]";
  EXPECT_NE(ini.find(section), std::string::npos) << ini;
  EXPECT_EQ(ini.find(section), ini.rfind(section)) << ini;
  const std::string library =
      (std::filesystem::canonical(build) / "lib" / "libherbalaccessodbc.so").string();
  EXPECT_NE(ini.find("Driver=" + library + "\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Setup=" + library + "\n"), std::string::npos) << ini;
  CommandResult query =
      RunClient({"isql", "-k", "-b", "-d|",
                 "DRIVER={Microsoft Access Driver (*.mdb)};DBQ=" +
                     (kHerbs->sandbox->directory() / "herbs.mdb").string() + ";PWD=" + kPassword},
                true, "Select TYPE From EH_QORVA_TYPE where TYPE='清热药'\n", {sysini});
  EXPECT_EQ(query.out, "清热药\n") << query.err;
}

}  // namespace
}  // namespace herbal::odbc
