// Registering data sources through the installer (SQLConfigDataSource loads
// our ConfigDSN from the driver entry's Setup library), then connecting to
// them through the driver manager.
#include <gtest/gtest.h>
#include <odbcinst.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "common/gb18030.h"
#include "common/unicode.h"
#include "driver/odbc/testing/odbc_test_client.h"
#include "testing/herbal_fixture.h"
#include "testing/run_command.h"

namespace herbal::odbc {
namespace {

using testing::Api;
using testing::Diag;
using testing::OdbcTestClient;

constexpr char kPassword[] = "031-47273916";

class Sandbox : public ::testing::Environment {
 public:
  void SetUp() override {
    sandbox = std::make_unique<herbal::testing::OdbcSandbox>();
    setenv("HOME", sandbox->directory().c_str(), 1);
    herbal::testing::RegisterOurDriver(*sandbox);
    // The program's folder: a ';' and Chinese in its name.
    folder = sandbox->directory() / "草药;参考";
    std::filesystem::create_directories(folder);
    herbal::testing::WriteHerbalDatabase(
        folder / "TR_QORVA.mdb",
        {herbal::testing::CategoryTable({"解表药", "清热药"}), herbal::testing::ContentTable({})},
        kPassword);
  }
  void TearDown() override { sandbox.reset(); }

  std::unique_ptr<herbal::testing::OdbcSandbox> sandbox;
  std::filesystem::path folder;
};

Sandbox* const kSandbox = static_cast<Sandbox*>(::testing::AddGlobalTestEnvironment(new Sandbox));

// The attribute text exactly as the program builds it: one string, pairs
// separated by ';', the Windows separator before the file name.
std::string ProgramAttributes(const std::string& dir, const std::string& password) {
  return "DSN=TRQORVA;DBQ=" + dir + "\\TR_QORVA.mdb;DefaultDir=" + dir +
         ";FIL=MS Access;MaxBufferSize=2048;PageTimeout=5;Description=TavrelQorva系统;PWD=" +
         password + std::string(2, '\0');
}

bool Configure(WORD request, const std::string& attributes) {
  return SQLConfigDataSource(reinterpret_cast<HWND>(1), request, herbal::testing::kAccessDriverName,
                             attributes.c_str());
}

std::string InstallerError() {
  DWORD code = 0;
  char message[1024] = {0};
  WORD length = 0;
  std::string all;
  for (WORD i = 1; SQLInstallerError(i, &code, message, sizeof message, &length) == SQL_SUCCESS;
       ++i) {
    all += message;
    all += '\n';
  }
  return all;
}

std::string UserIni() { return kSandbox->sandbox->UserIniText(); }

mode_t UserIniMode() {
  struct stat st {};
  ::stat(kSandbox->sandbox->user_ini().c_str(), &st);
  return st.st_mode & 07777;
}

// Connects to TRQORVA the way the program does (no user, no password) and
// lists the categories, or returns the connect diagnostic.
std::string CategoriesOrError() {
  OdbcTestClient client;
  Diag diag;
  if (!SQL_SUCCEEDED(client.Connect("DSN=TRQORVA", Api::kWide, &diag))) {
    return diag.sqlstate + " " + diag.message;
  }
  auto result = client.Query("Select TYPE From EH_QORVA_TYPE order by TYPE ", {}, Api::kWide);
  if (result.rc != SQL_SUCCESS) return result.diag.sqlstate + " " + result.diag.message;
  std::string out;
  for (const auto& row : result.rows) out += row[0].value_or("<NULL>") + "|";
  return out;
}

TEST(ConfigDsnTest, ProgramRegistrationThenConnect) {
  // An existing file readable by others is tightened before the password
  // goes into it.
  std::ofstream(kSandbox->sandbox->user_ini()) << "[Other]\nDriver=x\n";
  ::chmod(kSandbox->sandbox->user_ini().c_str(), 0644);

  ASSERT_TRUE(Configure(ODBC_ADD_DSN, ProgramAttributes(kSandbox->folder.string(), kPassword)))
      << InstallerError();
  EXPECT_EQ(UserIniMode(), 0600u);
  std::string ini = UserIni();
  EXPECT_NE(ini.find("DBQ=" + kSandbox->folder.string() + "\\TR_QORVA.mdb"), std::string::npos)
      << ini;
  EXPECT_NE(ini.find("Description=TavrelQorva系统"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[Other]"), std::string::npos) << "other data sources stay";
  EXPECT_EQ(CategoriesOrError(), "解表药|清热药|");
}

TEST(ConfigDsnTest, FolderInTheProgramsCodePage) {
  // The program's strings are GB18030; a folder name sent that way is found.
  std::string folder;
  ASSERT_TRUE(EncodeGb18030(Utf8ToUtf16(kSandbox->folder.string()).value(), &folder).ok());
  ASSERT_TRUE(Configure(ODBC_ADD_DSN, ProgramAttributes(folder, kPassword))) << InstallerError();
  EXPECT_EQ(CategoriesOrError(), "解表药|清热药|");
}

TEST(ConfigDsnTest, AddReplacesConfigChangesRemoveDeletes) {
  ASSERT_TRUE(Configure(ODBC_ADD_DSN, ProgramAttributes(kSandbox->folder.string(), kPassword)));
  ASSERT_NE(UserIni().find("PageTimeout=5"), std::string::npos);

  // Adding again, in the standard NUL-separated form, replaces every key.
  std::string dbq = (kSandbox->folder / "TR_QORVA.mdb").string();
  std::string standard = "DSN=TRQORVA";
  standard += '\0';
  standard += "DBQ=" + dbq;
  standard += '\0';
  standard += std::string("PWD=") + kPassword;
  standard += std::string(2, '\0');
  ASSERT_TRUE(Configure(ODBC_ADD_DSN, standard)) << InstallerError();
  EXPECT_EQ(UserIni().find("PageTimeout"), std::string::npos) << UserIni();
  EXPECT_EQ(CategoriesOrError(), "解表药|清热药|");

  // Changing one key keeps the others; a wrong password is refused and never
  // shown.
  ASSERT_TRUE(Configure(ODBC_CONFIG_DSN, std::string("DSN=TRQORVA;PWD=guess-0042") + '\0' + '\0'));
  EXPECT_NE(UserIni().find("DBQ=" + dbq), std::string::npos);
  std::string refused = CategoriesOrError();
  EXPECT_EQ(refused, "28000 [Herbal][Access Driver]wrong database password");
  EXPECT_EQ(refused.find("guess-0042"), std::string::npos);
  EXPECT_EQ(UserIniMode(), 0600u);

  ASSERT_TRUE(Configure(ODBC_REMOVE_DSN, std::string("DSN=TRQORVA") + '\0' + '\0'));
  EXPECT_EQ(UserIni().find("[TRQORVA]"), std::string::npos);
  // The driver manager in this process keeps its own cache of ini values, so
  // a fresh process shows that the source is gone.
  herbal::testing::CommandResult isql =
      herbal::testing::RunCommand({"isql", "-v", "-b", "TRQORVA"});
  const std::string output = isql.out + isql.err;
  EXPECT_NE(isql.exit_code, 0) << output;
  EXPECT_NE(output.find("IM002"), std::string::npos) << output;
}

TEST(ConfigDsnTest, RefusalsAreReportedWithoutThePassword) {
  struct Case {
    WORD request;
    std::string attributes;
    const char* message;
  };
  const Case cases[] = {
      {ODBC_ADD_DSN, std::string("DBQ=/x.mdb;PWD=secret-1") + '\0' + '\0',
       "the attributes name no data source (DSN=)"},
      {ODBC_CONFIG_DSN, std::string("DSN=NOSUCH;PWD=secret-1") + '\0' + '\0',
       "no data source named NOSUCH"},
      {ODBC_ADD_DSN, std::string("DSN=bad[name];PWD=secret-1") + '\0' + '\0',
       "invalid data source name: bad[name]"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Configure(c.request, c.attributes)) << c.message;
    std::string error = InstallerError();
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.find("secret-1"), std::string::npos) << error;
  }
}

TEST(ConfigDsnTest, RegistrationsAtOnceKeepEveryOtherSourceAndComment) {
  // Programs starting together each register while the others do: none may
  // lose a section another wrote, nor a comment, nor a key of its own.
  const std::string before = "# sources of other programs\n[Unrelated]\nDriver=x\nDBQ=/u.mdb\n";
  std::ofstream(kSandbox->sandbox->user_ini(), std::ios::trunc) << before;
  constexpr int kProcesses = 8, kRounds = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int r = 0; r < kRounds && ok; ++r) {
        const std::string own = "DSN=SRC" + std::to_string(p) + ";DBQ=/" + std::to_string(p) +
                                ".mdb;PWD=p" + std::string(2, '\0');
        ok = Configure(ODBC_ADD_DSN, own) &&
             Configure(ODBC_ADD_DSN, ProgramAttributes(kSandbox->folder.string(), kPassword));
      }
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a registration failed";
  }
  const std::string ini = UserIni();
  EXPECT_EQ(ini.substr(0, before.size()), before) << ini;
  for (int p = 0; p < kProcesses; ++p) {
    const std::string section = "[SRC" + std::to_string(p) +
                                "]\nDriver=" + herbal::testing::kAccessDriverName + "\nDBQ=/" +
                                std::to_string(p) + ".mdb\nPWD=p\n";
    EXPECT_NE(ini.find(section), std::string::npos) << section << " in\n" << ini;
  }
  EXPECT_NE(ini.find("[TRQORVA]\nDriver="), std::string::npos) << ini;
  EXPECT_EQ(ini.find("[TRQORVA]"), ini.rfind("[TRQORVA]")) << ini;
  EXPECT_EQ(UserIniMode(), 0600u);
  EXPECT_EQ(CategoriesOrError(), "解表药|清热药|");
}

TEST(ConfigDsnTest, ValuesThatWouldAddLinesAreRefused) {
  const std::string before = UserIni();
  const std::string attributes[] = {
      "DSN=TRQORVA;DBQ=/opt/a\n[Evil]\nDriver=/tmp/evil.so;PWD=secret-2" + std::string(2, '\0'),
      "DSN=TRQORVA;DBQ=/opt/" + std::string(1000, 'a') + "[Evil];PWD=secret-2" +
          std::string(2, '\0'),
  };
  for (const std::string& a : attributes) {
    EXPECT_FALSE(Configure(ODBC_ADD_DSN, a));
    std::string error = InstallerError();
    EXPECT_NE(error.find("the value of DBQ"), std::string::npos) << error;
    EXPECT_EQ(error.find("secret-2"), std::string::npos) << error;
    EXPECT_EQ(UserIni(), before);
  }
}

}  // namespace
}  // namespace herbal::odbc
