#include "program/DataSource.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/SysUtils.h"

namespace herbal::program {
namespace {

AnsiString Gbk(std::u16string_view text) { return Utf16ToGb18030(text); }

// The text the installer gets, and which pieces went as file names.
std::string Joined(const std::vector<dataaccess::AttributePiece>& pieces) {
  std::string text;
  for (const auto& piece : pieces) text += piece.file_name ? "<" + piece.bytes + ">" : piece.bytes;
  return text;
}

TEST(DatabaseDirectoryTest, CutsAtTheLastSeparator) {
  struct Case {
    std::string path, directory;
  };
  const Case cases[] = {
      {"/opt/herbal/bin/Project1", "/opt/herbal/bin"},
      {"/Project1", "/"},    // root: the separator stays
      {"//Project1", "//"},  // a separator after a separator stays
      {"/opt//Project1", "/opt//"},
      {"Project1", ""},
      {"", ""},
      {"bin/Project1", "bin"},
      {"/opt/a;b/Project1", "/opt/a;b"},
      {Gbk(u"/home/张三/草药/Project1"), Gbk(u"/home/张三/草药")},
      {"/home/\xE5\xBC\xA0\xE4\xB8\x89/Project1", "/home/\xE5\xBC\xA0\xE4\xB8\x89"},  // UTF-8
      // A byte that could lead a double-byte character but has no valid
      // trail byte after it is a character of its own: the "/" stays one.
      {"/opt/x\x81/Project1", "/opt/x\x81"},
      {"/srv/caf\xE9/Project1", "/srv/caf\xE9"},  // Latin-1 "café"
      {"/srv/caf\xE9\xFF/Project1", "/srv/caf\xE9\xFF"},
      {"/srv/\x81\x30\x81\x30/Project1", "/srv/\x81\x30\x81\x30"},  // four-byte form
      {"/srv/\x81\x30/Project1", "/srv/\x81\x30"},
  };
  for (const Case& c : cases) EXPECT_EQ(DatabaseDirectory(c.path), c.directory) << c.path;
}

TEST(DataSourceAttributesTest, SixPiecesTheDirectoryAsAFileName) {
  const std::string folder = "/opt/" + Gbk(u"草药");
  EXPECT_EQ(Joined(DataSourceAttributes(folder, "031-47273916")),
            "DSN=TRQORVA;DBQ=<" + folder + ">/TR_QORVA.mdb;DefaultDir=<" + folder +
                ">;FIL=MS Access;MaxBufferSize=2048;PageTimeout=5;"
                "Description=TavrelQorva\xCF\xB5\xCD\xB3;PWD=031-47273916");
  EXPECT_EQ(Joined(DataSourceAttributes("/", "p")),
            "DSN=TRQORVA;DBQ=</>/TR_QORVA.mdb;DefaultDir=</>;FIL=MS Access;MaxBufferSize=2048;"
            "PageTimeout=5;Description=TavrelQorva\xCF\xB5\xCD\xB3;PWD=p");
  // The installer gets the program text in UTF-8 and the folder unchanged:
  // here GBK bytes, as a folder unpacked from a Chinese Windows archive.
  EXPECT_EQ(dataaccess::InstallerText(DataSourceAttributes(folder, "p")),
            "DSN=TRQORVA;DBQ=" + folder + "/TR_QORVA.mdb;DefaultDir=" + folder +
                ";FIL=MS Access;MaxBufferSize=2048;PageTimeout=5;"
                "Description=TavrelQorva\xE7\xB3\xBB\xE7\xBB\x9F;PWD=p");
}

TEST(DataSourceAttributesTest, FolderOrPasswordThatWouldAddPairsIsRefused) {
  const AnsiString folder_message =
      Gbk(u"程序所在文件夹的名称含有换行符或分号（;），无法登记数据源 TRQORVA。"
          u"请把程序放到名称中没有这两种字符的文件夹里再启动");
  struct Case {
    std::string directory, password;
    AnsiString message;
  };
  const Case cases[] = {
      {"/opt/a;PWD=x", "p", folder_message},
      {"/opt/a\n[Evil]\nDriver=/tmp/evil.so", "p", folder_message},
      {"/opt/a\rb", "p", folder_message},
      {"/opt", "secret;DBQ=/x",
       "The database password setting contains a semicolon, which the data source cannot hold"},
  };
  for (const Case& c : cases) {
    try {
      DataSourceAttributes(c.directory, c.password);
      ADD_FAILURE() << c.directory;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, c.message) << c.directory;
    }
  }
}

TEST(ExecutablePathTest, IsThisTestsAbsolutePath) {
  std::string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_NE(path.find("test"), AnsiString::npos);
  EXPECT_EQ(SettingsFile().filename(), "Project1.ini");
}

TEST(DatabasePasswordTest, ReadFromTheDatabaseSectionOrDefault) {
  auto file = std::filesystem::temp_directory_path() / "herbal-password-test.ini";
  struct Case {
    const char* text;
    AnsiString password;
  };
  const Case cases[] = {
      {nullptr, DefaultDatabasePassword()},
      {"", DefaultDatabasePassword()},
      {"[Other]\nPassword=x\n", DefaultDatabasePassword()},
      {"[Database]\r\nPassword = new-pass \r\n", "new-pass"},
      {"; comment\n[Database]\nUser=a\nPassword=\xE8\x8D\xAF\n[Other]\nPassword=x\n", Gbk(u"药")},
      {"[Database]\nPassword=\n", ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(file);
    if (c.text != nullptr) std::ofstream(file, std::ios::binary) << c.text;
    EXPECT_EQ(DatabasePassword(file), c.password) << (c.text ? c.text : "(no file)");
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace herbal::program
