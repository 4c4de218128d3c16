// The Chinese catalogue of the driver's messages: reading a .mo file,
// matching a message to its key (varying parts, messages within messages,
// parts in another order), and the language a client's locale asks for.
#include "driver/odbc/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace herbal::odbc {
namespace {

// A .mo file (little-endian, no hash table) holding `entries`, sorted by key
// as msgfmt writes them, after the header entry.
std::string Mo(std::vector<std::pair<std::string, std::string>> entries) {
  entries.insert(entries.begin(), {"", "Content-Type: text/plain; charset=UTF-8\n"});
  const uint32_t n = static_cast<uint32_t>(entries.size());
  std::string out(28 + 16 * n, '\0');
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
  put(0, 0x950412de);
  put(8, n);
  put(12, 28);
  put(16, 28 + 8 * n);
  for (uint32_t i = 0; i < n; ++i) {
    for (int column = 0; column < 2; ++column) {
      const std::string& s = column == 0 ? entries[i].first : entries[i].second;
      put(28 + 8 * n * column + 8 * i, static_cast<uint32_t>(s.size()));
      put(28 + 8 * n * column + 8 * i + 4, static_cast<uint32_t>(out.size()));
      out += s;
      out += '\0';
    }
  }
  return out;
}

TEST(MessageCatalogTest, MessagesMatchTheirKeysWithTheirVaryingParts) {
  const std::optional<MessageCatalog> catalog = MessageCatalog::FromMo(Mo({
      {"database file not found: %s", "找不到数据库文件：%s"},
      {"wrong database password", "数据库密码错误"},
      {"damaged Access file: %s", "Access 文件已损坏：%s"},
      {"damaged Access file: page %s row %s: %s", "Access 文件已损坏：第 %1$s 页第 %2$s 行：%3$s"},
      {"page %s lies past the end of the file (%s pages)",
       "第 %1$s 页在文件末尾之后（共 %2$s 页）"},
      {"saved query %s takes %s parameters, %s given",
       "已存查询 %1$s 需要 %2$s 个参数，给了 %3$s 个"},
      {"near %s: syntax error%s", "%s 附近有语法错误%s"},
      {" at character %s", "，在第 %s 个字符处"},
      {"100%% sure: %s", "百分之百：%s"},
  }));
  ASSERT_TRUE(catalog.has_value());
  EXPECT_EQ(catalog->size(), 9u);
  struct Case {
    const char* english;
    const char* chinese;
  };
  const Case cases[] = {
      {"wrong database password", "数据库密码错误"},
      {"database file not found: /srv/草药/TR_QORVA.mdb",
       "找不到数据库文件：/srv/草药/TR_QORVA.mdb"},
      // The most specific key wins; its parts are translated in turn.
      {"damaged Access file: page 7 row 3: overflow",
       "Access 文件已损坏：第 7 页第 3 行：overflow"},
      {"damaged Access file: page 12 lies past the end of the file (9 pages)",
       "Access 文件已损坏：第 12 页在文件末尾之后（共 9 页）"},
      {"saved query \"Q: a, b\" takes 2 parameters, 1 given",
       "已存查询 \"Q: a, b\" 需要 2 个参数，给了 1 个"},
      // An empty part, and a part that is a message of its own.
      {"near \"x\": syntax error", "\"x\" 附近有语法错误"},
      {"near \"x\": syntax error at character 5", "\"x\" 附近有语法错误，在第 5 个字符处"},
      {"100% sure: yes", "百分之百：yes"},
      // No key: English as it was.
      {"database file not found", "database file not found"},
      {"a message of another kind", "a message of another kind"},
  };
  for (const Case& c : cases) EXPECT_EQ(catalog->Translate(c.english), c.chinese) << c.english;
}

TEST(MessageCatalogTest, BytesThatAreNoCatalogueAreRefused) {
  std::string good = Mo({{"a", "甲"}});
  EXPECT_TRUE(MessageCatalog::FromMo(good).has_value());
  EXPECT_FALSE(MessageCatalog::FromMo("").has_value());
  EXPECT_FALSE(MessageCatalog::FromMo(std::string(28, '\0')).has_value());  // no magic
  std::string cut = good.substr(0, good.size() - 6);                        // a text past the end
  EXPECT_FALSE(MessageCatalog::FromMo(cut).has_value());
  std::string far = good;
  const uint32_t beyond = 0x7fffffff;
  std::memcpy(&far[12], &beyond, 4);  // the key table past the end
  EXPECT_FALSE(MessageCatalog::FromMo(far).has_value());
}

const std::map<std::string, std::string>* fake_environment = nullptr;
const char* Fake(const char* name) {
  auto it = fake_environment->find(name);
  return it == fake_environment->end() ? nullptr : it->second.c_str();
}

TEST(MessageLanguageTest, TheLocaleChoosesAsGettextDoes) {
  struct Case {
    std::map<std::string, std::string> environment;
    MessageLanguage language;
  };
  const MessageLanguage zh = MessageLanguage::kChinese, en = MessageLanguage::kEnglish;
  const Case cases[] = {
      {{}, en},
      {{{"LANG", "zh_CN.UTF-8"}}, zh},
      {{{"LANG", "zh_SG.GB18030"}}, zh},
      {{{"LANG", "zh_TW.UTF-8"}}, en},  // Traditional: no catalogue of its own
      {{{"LANG", "de_DE.UTF-8"}}, en},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, zh},
      {{{"LC_ALL", "C"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, en},
      // LANGUAGE is a list, read unless the locale is C or POSIX.
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "zh_CN"}}, zh},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:zh_CN:en"}}, zh},
      {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en_GB:zh_CN"}}, en},
      {{{"LANGUAGE", "zh_CN"}}, en},
      {{{"LC_ALL", "POSIX"}, {"LANGUAGE", "zh_CN"}}, en},
  };
  for (const Case& c : cases) {
    fake_environment = &c.environment;
    std::string shown;
    for (const auto& [k, v] : c.environment) shown += k + "=" + v + " ";
    EXPECT_EQ(LanguageOfLocale(&Fake), c.language) << shown;
  }
  fake_environment = nullptr;
}

}  // namespace
}  // namespace herbal::odbc
