// The driver's messages in the client's language: English as the driver
// makes them, or Chinese (Simplified) from the gettext catalogue
// odbc-herbal-access (zh_CN.mo, compiled from driver/odbc/po/zh_CN.po and
// installed in <prefix>/share/locale/zh_CN/LC_MESSAGES/).
//
// The catalogue's keys are the English texts, with %s for the parts that
// vary (a file name, a number, a quoted token, another message); its texts
// may take those parts in another order (%2$s). A message is translated by
// the key that matches all of it, the most specific one (the most fixed
// characters) when several do; each varying part is translated in turn when
// it is itself a message of the catalogue. A message no key matches stays
// English. Only the text changes: the SQLSTATE and the driver's prefix
// "[Herbal][Access Driver]" stay as they are.
//
// Which language: the connection attribute kAttrMessageLanguage when a
// client sets it to kEnglish or kChinese; otherwise the client's locale as
// gettext reads it from the environment (LANGUAGE, a list, unless the
// locale is C or POSIX; then LC_ALL, LC_MESSAGES, LANG). The locale need
// not be installed.
#ifndef HERBAL_DRIVER_ODBC_MESSAGES_H_
#define HERBAL_DRIVER_ODBC_MESSAGES_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/odbc/odbc_headers.h"

namespace herbal::odbc {

// The driver's own connection attribute (SQLSetConnectAttr, before or after
// connecting) choosing the language of its messages; an integer value.
inline constexpr SQLINTEGER kAttrMessageLanguage = SQL_DRIVER_CONN_ATTR_BASE + 1;
enum class MessageLanguage : SQLUINTEGER { kClientLocale = 0, kEnglish = 1, kChinese = 2 };

// The language the environment `get` reads (getenv, or a stand-in for
// tests) asks for: kChinese or kEnglish.
MessageLanguage LanguageOfLocale(const char* (*get)(const char* name));

class MessageCatalog {
 public:
  // The catalogue in the bytes of a .mo file, or nullopt when they are not
  // one (bad magic number, tables past the end).
  static std::optional<MessageCatalog> FromMo(std::string_view bytes);

  // The Chinese text of `english` (UTF-8), or `english` itself.
  std::string Translate(std::string_view english) const;

  // The number of keys.
  size_t size() const { return exact_.size() + patterns_.size(); }

 private:
  struct Pattern {
    std::vector<std::string> fixed;  // the key's text around its %s: one more than parts
    std::string text;                // the Chinese text, with %s or %N$s
    size_t fixed_length = 0;
  };
  std::string Translate(std::string_view english, int depth) const;
  static bool Match(const Pattern& pattern, std::string_view message,
                    std::vector<std::string_view>* parts);

  std::map<std::string, std::string, std::less<>> exact_;  // keys without %s
  std::vector<Pattern> patterns_;
};

// The Chinese catalogue beside the driver library (its own folder's
// ../share/locale, or ../../../share/locale as installed in
// /usr/lib/<multiarch>/odbc), loaded once; nullptr when it is not there.
const MessageCatalog* ChineseCatalog();

// `message` (a diagnostic's text with the driver's prefix, UTF-16) in
// `language`, kClientLocale meaning the environment's.
std::u16string MessageIn(const std::u16string& message, MessageLanguage language);

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_MESSAGES_H_
