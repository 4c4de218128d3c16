// The tokenizer of the Access dialect: SQLite's token classes (blanks,
// "--" and "/* */" comments, 'strings', X'blobs', numbers, names, parameters,
// operators) plus Access's own: [bracketed] and `backquoted` names, "double
// quoted" text, #date# literals, the & \ ^ operators and the braces of ODBC
// escapes. One allocation-free function returns a token's length and kind.
//
// Bare names start with a letter, '_' or any byte above 0x7F (so CJK names
// need no brackets) and go on with those, digits and '$'. Text is UTF-8; the
// tokenizer never splits a multi-byte character because every byte above
// 0x7F is a name byte.
#ifndef HERBAL_DRIVER_SQL_ACCESS_TOKENIZER_H_
#define HERBAL_DRIVER_SQL_ACCESS_TOKENIZER_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace herbal::driver::sql {

enum class AccessToken {
  kSpace,         // blanks
  kComment,       // -- to the end of the line, or /* ... */ (possibly unclosed at the end)
  kName,          // a bare name or keyword
  kBracketed,     // [name]: anything but ']' inside
  kBackquoted,    // `name`: anything but '`' inside
  kDoubleQuoted,  // "text" with "" for a quote: Access's other string literal
  kString,        // 'text' with '' for a quote
  kBlob,          // X'0A1B'
  kNumber,        // 12, 3.5, .5, 1e3, 0x1F
  kParameter,     // ?, ?12, :name, @name, $name
  kDate,          // #...#
  kOperator,      // = == < <= > >= <> != + - * / % & | ~ ^ \ ! << >> || -> ->>
  kComma,
  kDot,
  kLeftParen,
  kRightParen,
  kLeftBrace,
  kRightBrace,
  kSemicolon,
  kUnterminated,  // a quoted token or #date# without its closing character
  kIllegal,       // a character no token starts with
  kEnd,           // the end of the text (length 0)
};

// Returns the length in bytes of the token that starts at sql[pos] and
// stores its kind. REQUIRES: pos <= sql.size().
size_t NextAccessToken(std::string_view sql, size_t pos, AccessToken* kind);

// The offset of the first token at or after `pos` that is neither blanks nor a
// comment (sql.size() at the end). REQUIRES: pos <= sql.size().
size_t SkipBlanksAndComments(std::string_view sql, size_t pos);

// Whether only blanks, comments and ';' follow `pos`.
bool OnlyBlanksFollow(std::string_view sql, size_t pos);

// `name` (UTF-8) as an SQL identifier: in double quotes, a " inside doubled.
std::string QuotedSqlName(std::string_view name);

}  // namespace herbal::driver::sql

#endif  // HERBAL_DRIVER_SQL_ACCESS_TOKENIZER_H_
