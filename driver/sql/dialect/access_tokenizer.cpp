#include "driver/sql/dialect/access_tokenizer.h"

#include <array>

namespace herbal::driver::sql {
namespace {

enum CharClass : unsigned char {
  cSpace,
  cNameStart,  // letters, '_', bytes above 0x7F
  cDigit,
  cDollar,
  cQuote,        // '
  cDoubleQuote,  // "
  cBracket,      // [
  cBackquote,    // `
  cHash,         // #
  cQuestion,
  cColonAt,  // : @ (named parameters)
  cComma,
  cDot,
  cLParen,
  cRParen,
  cLBrace,
  cRBrace,
  cSemi,
  cMinus,
  cSlash,
  cLt,
  cGt,
  cEq,
  cBang,
  cPipe,
  cOperator,  // + * % & ~ ^ \ (single-character operators)
  cIllegal,
};

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> t{};
  for (auto& c : t) c = cIllegal;
  for (int c : {' ', '\t', '\n', '\r', '\f', '\v'}) t[c] = cSpace;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = cNameStart;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = cNameStart;
  for (int c = 0x80; c <= 0xFF; ++c) t[c] = cNameStart;
  t['_'] = cNameStart;
  for (int c = '0'; c <= '9'; ++c) t[c] = cDigit;
  t['$'] = cDollar;
  t['\''] = cQuote;
  t['"'] = cDoubleQuote;
  t['['] = cBracket;
  t['`'] = cBackquote;
  t['#'] = cHash;
  t['?'] = cQuestion;
  t[':'] = cColonAt;
  t['@'] = cColonAt;
  t[','] = cComma;
  t['.'] = cDot;
  t['('] = cLParen;
  t[')'] = cRParen;
  t['{'] = cLBrace;
  t['}'] = cRBrace;
  t[';'] = cSemi;
  t['-'] = cMinus;
  t['/'] = cSlash;
  t['<'] = cLt;
  t['>'] = cGt;
  t['='] = cEq;
  t['!'] = cBang;
  t['|'] = cPipe;
  for (int c : {'+', '*', '%', '&', '~', '^', '\\'}) t[c] = cOperator;
  return t;
}
constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

unsigned char ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }
bool IsNameChar(char c) {
  unsigned char k = ClassOf(c);
  return k == cNameStart || k == cDigit || k == cDollar;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The length of a token closed by `close`; a doubled `close` stays inside
// when `doubling` is set.
size_t Quoted(std::string_view sql, size_t pos, char close, bool doubling, AccessToken ok,
              AccessToken* kind) {
  size_t i = pos + 1;
  while (i < sql.size()) {
    if (sql[i] == close) {
      if (doubling && i + 1 < sql.size() && sql[i + 1] == close) {
        i += 2;
        continue;
      }
      *kind = ok;
      return i + 1 - pos;
    }
    ++i;
  }
  *kind = AccessToken::kUnterminated;
  return sql.size() - pos;
}

size_t Number(std::string_view sql, size_t pos, AccessToken* kind) {
  size_t i = pos;
  *kind = AccessToken::kNumber;
  if (sql[i] == '0' && i + 2 < sql.size() && (sql[i + 1] == 'x' || sql[i + 1] == 'X') &&
      IsHexDigit(sql[i + 2])) {
    i += 2;
    while (i < sql.size() && IsHexDigit(sql[i])) ++i;
    return i - pos;
  }
  while (i < sql.size() && IsDigit(sql[i])) ++i;
  if (i < sql.size() && sql[i] == '.') {
    ++i;
    while (i < sql.size() && IsDigit(sql[i])) ++i;
  }
  if (i < sql.size() && (sql[i] == 'e' || sql[i] == 'E')) {
    size_t j = i + 1;
    if (j < sql.size() && (sql[j] == '+' || sql[j] == '-')) ++j;
    if (j < sql.size() && IsDigit(sql[j])) {
      while (j < sql.size() && IsDigit(sql[j])) ++j;
      i = j;
    }
  }
  return i - pos;
}

}  // namespace

size_t NextAccessToken(std::string_view sql, size_t pos, AccessToken* kind) {
  if (pos >= sql.size()) {
    *kind = AccessToken::kEnd;
    return 0;
  }
  const char c = sql[pos];
  const char next = pos + 1 < sql.size() ? sql[pos + 1] : '\0';
  size_t i = pos + 1;
  switch (ClassOf(c)) {
    case cSpace:
      while (i < sql.size() && ClassOf(sql[i]) == cSpace) ++i;
      *kind = AccessToken::kSpace;
      return i - pos;
    case cNameStart:
      if ((c == 'x' || c == 'X') && next == '\'') {
        size_t len = Quoted(sql, pos + 1, '\'', false, AccessToken::kBlob, kind);
        return len + 1;
      }
      while (i < sql.size() && IsNameChar(sql[i])) ++i;
      *kind = AccessToken::kName;
      return i - pos;
    case cDigit:
      return Number(sql, pos, kind);
    case cDot:
      if (IsDigit(next)) return Number(sql, pos, kind);
      *kind = AccessToken::kDot;
      return 1;
    case cDollar:
    case cColonAt:
      while (i < sql.size() && IsNameChar(sql[i])) ++i;
      *kind = i > pos + 1 ? AccessToken::kParameter : AccessToken::kIllegal;
      return i - pos;
    case cQuestion:
      while (i < sql.size() && IsDigit(sql[i])) ++i;
      *kind = AccessToken::kParameter;
      return i - pos;
    case cQuote:
      return Quoted(sql, pos, '\'', true, AccessToken::kString, kind);
    case cDoubleQuote:
      return Quoted(sql, pos, '"', true, AccessToken::kDoubleQuoted, kind);
    case cBracket:
      return Quoted(sql, pos, ']', false, AccessToken::kBracketed, kind);
    case cBackquote:
      return Quoted(sql, pos, '`', false, AccessToken::kBackquoted, kind);
    case cHash:
      return Quoted(sql, pos, '#', false, AccessToken::kDate, kind);
    case cComma:
      *kind = AccessToken::kComma;
      return 1;
    case cLParen:
      *kind = AccessToken::kLeftParen;
      return 1;
    case cRParen:
      *kind = AccessToken::kRightParen;
      return 1;
    case cLBrace:
      *kind = AccessToken::kLeftBrace;
      return 1;
    case cRBrace:
      *kind = AccessToken::kRightBrace;
      return 1;
    case cSemi:
      *kind = AccessToken::kSemicolon;
      return 1;
    case cMinus:
      if (next == '-') {
        while (i < sql.size() && sql[i] != '\n') ++i;
        *kind = AccessToken::kComment;
        return i - pos;
      }
      *kind = AccessToken::kOperator;
      if (next == '>') return pos + 2 < sql.size() && sql[pos + 2] == '>' ? 3 : 2;
      return 1;
    case cSlash:
      if (next == '*') {
        size_t end = sql.find("*/", pos + 2);
        *kind = AccessToken::kComment;
        return end == std::string_view::npos ? sql.size() - pos : end + 2 - pos;
      }
      *kind = AccessToken::kOperator;
      return 1;
    case cLt:
      *kind = AccessToken::kOperator;
      return next == '=' || next == '>' || next == '<' ? 2 : 1;
    case cGt:
      *kind = AccessToken::kOperator;
      return next == '=' || next == '>' ? 2 : 1;
    case cEq:
      *kind = AccessToken::kOperator;
      return next == '=' ? 2 : 1;
    case cBang:
      *kind = AccessToken::kOperator;
      return next == '=' ? 2 : 1;
    case cPipe:
      *kind = AccessToken::kOperator;
      return next == '|' ? 2 : 1;
    case cOperator:
      *kind = AccessToken::kOperator;
      return 1;
    default:
      *kind = AccessToken::kIllegal;
      return 1;
  }
}

size_t SkipBlanksAndComments(std::string_view sql, size_t pos) {
  for (;;) {
    AccessToken kind;
    const size_t len = NextAccessToken(sql, pos, &kind);
    if (kind != AccessToken::kSpace && kind != AccessToken::kComment) return pos;
    pos += len;
  }
}

bool OnlyBlanksFollow(std::string_view sql, size_t pos) {
  for (;;) {
    pos = SkipBlanksAndComments(sql, pos);
    if (pos >= sql.size()) return true;
    if (sql[pos] != ';') return false;
    ++pos;
  }
}

std::string QuotedSqlName(std::string_view name) {
  std::string r = "\"";
  for (char c : name) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

}  // namespace herbal::driver::sql
