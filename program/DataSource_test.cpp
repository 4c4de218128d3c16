#include "program/DataSource.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/SysUtils.h"

namespace herbal::program {
namespace {

AnsiString Gbk(std::u16string_view text) { return Utf16ToGb18030(text); }

TEST(DatabaseDirectoryTest, CutsAtTheLastSeparator) {
  struct Case {
    AnsiString path, directory;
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
      // A lead byte followed by 0x2F is one (malformed) character, not "/".
      {"/opt/x\x81/Project1", "/opt"},
  };
  for (const Case& c : cases) EXPECT_EQ(DatabaseDirectory(c.path), c.directory) << c.path;
}

TEST(DataSourceAttributesTest, EightPairsInOneLine) {
  AnsiString expected = "DSN=TRQORVA;DBQ=/opt/" + Gbk(u"草药") + "/TR_QORVA.mdb;DefaultDir=/opt/" +
                        Gbk(u"草药") +
                        ";FIL=MS Access;MaxBufferSize=2048;PageTimeout=5;"
                        "Description=TavrelQorva\xCF\xB5\xCD\xB3;PWD=031-47273916";
  EXPECT_EQ(DataSourceAttributes("/opt/" + Gbk(u"草药"), "031-47273916"), expected);
  EXPECT_EQ(DataSourceAttributes("/", "p"),
            "DSN=TRQORVA;DBQ=//TR_QORVA.mdb;DefaultDir=/;FIL=MS Access;MaxBufferSize=2048;"
            "PageTimeout=5;Description=TavrelQorva\xCF\xB5\xCD\xB3;PWD=p");
}

TEST(DataSourceAttributesTest, SemicolonInThePasswordIsRefusedWithoutShowingIt) {
  EXPECT_EQ(DataSourceAttributes("/opt/a;b", "p").substr(0, 34),
            "DSN=TRQORVA;DBQ=/opt/a;b/TR_QORVA.");
  try {
    DataSourceAttributes("/opt", "secret;DBQ=/x");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message.find("secret"), AnsiString::npos) << "password leaked";
  }
}

TEST(ExecutablePathTest, IsThisTestsAbsolutePath) {
  AnsiString path = ExecutablePath();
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
