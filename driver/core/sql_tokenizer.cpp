#include "driver/core/sql_tokenizer.h"

#include <array>

#include "common/ascii.h"

namespace herbal::driver {
namespace {

enum CharClass : unsigned char {
  cSpace,
  cIdStart,
  cDigit,
  cQuote,
  cBracket,
  cQuestion,
  cComma,
  cLParen,
  cRParen,
  cStar,
  cSemi,
  cDot,
  cEq,
  cLt,
  cGt,
  cBang,
  cMinus,
  cIllegal,
};

constexpr std::array<unsigned char, 128> MakeClasses() {
  std::array<unsigned char, 128> t{};
  for (auto& c : t) c = cIllegal;
  for (int c : {' ', '\t', '\n', '\r', '\f', '\v'}) t[c] = cSpace;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = cIdStart;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = cIdStart;
  t['_'] = cIdStart;
  for (int c = '0'; c <= '9'; ++c) t[c] = cDigit;
  t['\''] = cQuote;
  t['['] = cBracket;
  t['?'] = cQuestion;
  t[','] = cComma;
  t['('] = cLParen;
  t[')'] = cRParen;
  t['*'] = cStar;
  t[';'] = cSemi;
  t['.'] = cDot;
  t['='] = cEq;
  t['<'] = cLt;
  t['>'] = cGt;
  t['!'] = cBang;
  t['-'] = cMinus;
  return t;
}
constexpr std::array<unsigned char, 128> kClasses = MakeClasses();

unsigned char ClassOf(char16_t c) {
  return c < 128 ? kClasses[c] : static_cast<unsigned char>(cIdStart);
}
bool IsIdChar(char16_t c) {
  unsigned char k = ClassOf(c);
  return k == cIdStart || k == cDigit || c == u'$';
}
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

struct KeywordEntry {
  std::u16string_view word;
  Keyword keyword;
};
constexpr KeywordEntry kKeywords[] = {
    {u"SELECT", Keyword::kSelect},
    {u"FROM", Keyword::kFrom},
    {u"WHERE", Keyword::kWhere},
    {u"ORDER", Keyword::kOrder},
    {u"BY", Keyword::kBy},
    {u"ASC", Keyword::kAsc},
    {u"DESC", Keyword::kDesc},
    {u"AND", Keyword::kAnd},
    {u"OR", Keyword::kOr},
    {u"NOT", Keyword::kNot},
    {u"IS", Keyword::kIs},
    {u"NULL", Keyword::kNull},
    {u"INSERT", Keyword::kInsert},
    {u"UPDATE", Keyword::kUpdate},
    {u"DELETE", Keyword::kDelete},
    {u"CREATE", Keyword::kCreate},
    {u"DROP", Keyword::kDrop},
    {u"ALTER", Keyword::kAlter},
    {u"DISTINCT", Keyword::kDistinct},
    {u"TOP", Keyword::kTop},
    {u"JOIN", Keyword::kJoin},
    {u"INNER", Keyword::kInner},
    {u"LEFT", Keyword::kLeft},
    {u"RIGHT", Keyword::kRight},
    {u"ON", Keyword::kOn},
    {u"GROUP", Keyword::kGroup},
    {u"HAVING", Keyword::kHaving},
    {u"UNION", Keyword::kUnion},
    {u"LIKE", Keyword::kLike},
    {u"IN", Keyword::kIn},
    {u"BETWEEN", Keyword::kBetween},
    {u"AS", Keyword::kAs},
    {u"INTO", Keyword::kInto},
    {u"ALL", Keyword::kAll},
    {u"EXISTS", Keyword::kExists},
};

}  // namespace

size_t NextToken(std::u16string_view sql, size_t pos, TokenKind* kind) {
  if (pos >= sql.size()) {
    *kind = TokenKind::kEnd;
    return 0;
  }
  const char16_t c = sql[pos];
  size_t i = pos + 1;
  switch (ClassOf(c)) {
    case cSpace:
      while (i < sql.size() && ClassOf(sql[i]) == cSpace && sql[i] < 128) ++i;
      *kind = TokenKind::kSpace;
      return i - pos;
    case cIdStart:
      while (i < sql.size() && IsIdChar(sql[i])) ++i;
      *kind = TokenKind::kIdentifier;
      return i - pos;
    case cDigit:
    case cDot:
      if (c == u'.' && (i >= sql.size() || !IsDigit(sql[i]))) {
        *kind = TokenKind::kDot;
        return 1;
      }
      while (i < sql.size() && IsDigit(sql[i])) ++i;
      if (c != u'.' && i < sql.size() && sql[i] == u'.') {
        ++i;
        while (i < sql.size() && IsDigit(sql[i])) ++i;
      }
      if (i < sql.size() && (sql[i] == u'e' || sql[i] == u'E')) {
        size_t j = i + 1;
        if (j < sql.size() && (sql[j] == u'+' || sql[j] == u'-')) ++j;
        if (j < sql.size() && IsDigit(sql[j])) {
          i = j;
          while (i < sql.size() && IsDigit(sql[i])) ++i;
        }
      }
      if (i < sql.size() && IsIdChar(sql[i])) {  // 12abc is no number
        while (i < sql.size() && IsIdChar(sql[i])) ++i;
        *kind = TokenKind::kIllegal;
        return i - pos;
      }
      *kind = TokenKind::kNumber;
      return i - pos;
    case cQuote:
      while (i < sql.size()) {
        if (sql[i] == u'\'') {
          if (i + 1 < sql.size() && sql[i + 1] == u'\'') {
            i += 2;
            continue;
          }
          *kind = TokenKind::kString;
          return i + 1 - pos;
        }
        ++i;
      }
      *kind = TokenKind::kUnterminated;
      return i - pos;
    case cBracket:
      while (i < sql.size() && sql[i] != u']') ++i;
      if (i == sql.size()) {
        *kind = TokenKind::kUnterminated;
        return i - pos;
      }
      *kind = TokenKind::kBracketed;
      return i + 1 - pos;
    case cQuestion:
      *kind = TokenKind::kParameter;
      return 1;
    case cComma:
      *kind = TokenKind::kComma;
      return 1;
    case cLParen:
      *kind = TokenKind::kLeftParen;
      return 1;
    case cRParen:
      *kind = TokenKind::kRightParen;
      return 1;
    case cStar:
      *kind = TokenKind::kStar;
      return 1;
    case cSemi:
      *kind = TokenKind::kSemicolon;
      return 1;
    case cEq:
      *kind = TokenKind::kEq;
      return 1;
    case cLt:
      if (i < sql.size() && sql[i] == u'>') {
        *kind = TokenKind::kNe;
        return 2;
      }
      if (i < sql.size() && sql[i] == u'=') {
        *kind = TokenKind::kLe;
        return 2;
      }
      *kind = TokenKind::kLt;
      return 1;
    case cGt:
      if (i < sql.size() && sql[i] == u'=') {
        *kind = TokenKind::kGe;
        return 2;
      }
      *kind = TokenKind::kGt;
      return 1;
    case cBang:
      if (i < sql.size() && sql[i] == u'=') {
        *kind = TokenKind::kNe;
        return 2;
      }
      *kind = TokenKind::kIllegal;
      return 1;
    case cMinus:
      if (i < sql.size() && sql[i] == u'-') {  // a comment to the end of the line
        while (i < sql.size() && sql[i] != u'\n') ++i;
        *kind = TokenKind::kSpace;
        return i - pos;
      }
      *kind = TokenKind::kIllegal;
      return 1;
    default:
      // A surrogate pair is one character; keep it whole in messages.
      *kind = TokenKind::kIllegal;
      return 1;
  }
}

Keyword LookupKeyword(std::u16string_view word) {
  if (word.size() > 8) return Keyword::kNone;
  for (const KeywordEntry& e : kKeywords) {
    if (e.word.size() != word.size()) continue;
    bool same = true;
    for (size_t i = 0; i < word.size() && same; ++i) {
      same = AsciiUpper(word[i]) == e.word[i];
    }
    if (same) return e.keyword;
  }
  return Keyword::kNone;
}

bool IsWriteKeyword(Keyword k) {
  return k == Keyword::kInsert || k == Keyword::kUpdate || k == Keyword::kDelete ||
         k == Keyword::kCreate || k == Keyword::kDrop || k == Keyword::kAlter;
}

std::u16string TokenValue(std::u16string_view token, TokenKind kind) {
  if (kind == TokenKind::kBracketed) return std::u16string(token.substr(1, token.size() - 2));
  std::u16string out;
  if (kind != TokenKind::kString) return std::u16string(token);
  out.reserve(token.size());
  for (size_t i = 1; i + 1 < token.size(); ++i) {
    out.push_back(token[i]);
    if (token[i] == u'\'') ++i;  // the second quote of ''
  }
  return out;
}

}  // namespace herbal::driver
