// The SQL tokenizer: one allocation-free function that returns the length
// and kind of the token at a position, driven by a character-class table.
// Bare identifiers may hold any character above U+007F (CJK names such as
// 药物名称 need no brackets); [bracketed] names may hold anything but ']'.
#ifndef HERBAL_DRIVER_CORE_SQL_TOKENIZER_H_
#define HERBAL_DRIVER_CORE_SQL_TOKENIZER_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace herbal::driver {

enum class TokenKind {
  kSpace,
  kIdentifier,  // a bare name or a keyword (see LookupKeyword)
  kBracketed,   // [name]
  kString,      // 'text' with '' for a quote
  kNumber,      // 12, 3.5, .5, 1e3
  kParameter,   // ?
  kComma,
  kLeftParen,
  kRightParen,
  kStar,
  kSemicolon,
  kDot,
  kEq,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kUnterminated,  // a string or bracketed name without its closing character
  kIllegal,       // a character no token starts with
  kEnd,           // the end of the text (length 0)
};

enum class Keyword {
  kNone,
  kSelect,
  kFrom,
  kWhere,
  kOrder,
  kBy,
  kAsc,
  kDesc,
  kAnd,
  kOr,
  kNot,
  kIs,
  kNull,
  // Statements that would write.
  kInsert,
  kUpdate,
  kDelete,
  kCreate,
  kDrop,
  kAlter,
  // Valid SQL this driver does not run.
  kDistinct,
  kTop,
  kJoin,
  kInner,
  kLeft,
  kRight,
  kOn,
  kGroup,
  kHaving,
  kUnion,
  kLike,
  kIn,
  kBetween,
  kAs,
  kInto,
  kAll,
  kExists,
};

// Returns the length of the token that starts at sql[pos] and stores its kind.
// REQUIRES: pos <= sql.size().
size_t NextToken(std::u16string_view sql, size_t pos, TokenKind* kind);

// The keyword a bare identifier spells (ASCII letters, any case), or kNone.
Keyword LookupKeyword(std::u16string_view word);

// Whether the keyword starts a statement that would change the database.
bool IsWriteKeyword(Keyword k);

// The value of a kString token ('it''s' -> it's) or the name in a kBracketed
// token ([a b] -> a b).
std::u16string TokenValue(std::u16string_view token, TokenKind kind);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_SQL_TOKENIZER_H_
