// Keyword-value pairs, as connection strings and installer attribute lists
// carry them. Bytes are kept as given (the 8-bit side may be UTF-8 or the
// caller's code page); keywords compare without regard to ASCII case.
#ifndef HERBAL_DRIVER_ODBC_KEYWORD_LIST_H_
#define HERBAL_DRIVER_ODBC_KEYWORD_LIST_H_

#include <string>
#include <string_view>
#include <vector>

namespace herbal::odbc {

struct KeywordValue {
  std::string keyword;  // blanks around it removed
  std::string value;    // as given
};

class KeywordList {
 public:
  // A connection string: "KEY=value;KEY={value};...". A braced value may hold
  // ';' and '=', and "}}" stands for one '}'. Pieces without '=' are ignored.
  static KeywordList FromConnectionString(std::string_view text);

  // An installer attribute list: "KEY=value" strings, each ended by NUL, the
  // list ended by an empty string (a second NUL). Each string may also hold
  // several pairs separated by ';'. A piece without '=' belongs to the value
  // before it, ';' included, so a directory holding ';' survives. `list` may
  // be null (empty list).
  static KeywordList FromAttributeList(const char* list);

  // The value of the first pair with that keyword, or nullptr.
  const std::string* Find(std::string_view keyword) const;
  // Sets the value of the first pair with that keyword, or appends one.
  void Set(std::string_view keyword, std::string_view value);

  const std::vector<KeywordValue>& pairs() const { return pairs_; }

 private:
  void AddPiece(std::string_view piece, bool continue_value);

  std::vector<KeywordValue> pairs_;
};

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_KEYWORD_LIST_H_
