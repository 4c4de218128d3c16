#include "driver/sql/dialect/access_dialect.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/ascii.h"
#include "common/unicode.h"
#include "driver/sql/dialect/access_tokenizer.h"
#include "driver/sql/functions/access_dates.h"

namespace herbal::driver::sql {
namespace {

constexpr size_t kMaxTokenInMessage = 40;
constexpr int kMaxDepth = 200;
// TOP and ALL/ANY/SOME repeat parts of a statement, and nested ones repeat
// the repeats: the translation may grow to 64 times the statement, or 1 MB.
constexpr size_t kMinBudget = size_t{1} << 20;
constexpr size_t kBudgetPerInputByte = 64;

// The names the translation emits for Access's operators; RegisterAccessFunctions
// defines them.
constexpr std::string_view kConcatFunction = "access_concat";
constexpr std::string_view kModFunction = "access_mod";
constexpr std::string_view kIntDivFunction = "access_intdiv";
constexpr std::string_view kPowerFunction = "access_power";

// Binding strength, loosest first. Access puts ^ above negation, then * /,
// \, Mod, + -, & and the comparisons; SQLite's own || sits above * /.
enum Precedence : int {
  kLowest = 0,
  kOr,
  kAnd,
  kNot,
  kCompare,
  kConcat,
  kAdd,
  kMod,
  kIntDiv,
  kMul,
  kPipe,
  kUnary,
  kPower,
  kPostfix,
};

struct Token {
  AccessToken kind = AccessToken::kEnd;
  std::string_view text;
  std::string_view lead;  // blanks and comments before the token
  size_t offset = 0;      // of text, in bytes
  int parameter = 0;      // a bare ?: its number
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return EqualsIgnoringAsciiCase(a, b);
}
std::string Upper(std::string_view s) { return AsciiUppercased(s); }

bool IsAnyOf(std::string_view word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (EqualsIgnoreCase(word, w)) return true;
  }
  return false;
}

// Words that never start an expression: clause and statement keywords. The
// walker copies them as they are.
bool IsStructuralWord(std::string_view w) {
  return IsAnyOf(w, {"FROM",   "WHERE", "GROUP",     "BY",     "HAVING", "ORDER",      "LIMIT",
                     "OFFSET", "UNION", "INTERSECT", "EXCEPT", "ALL",    "DISTINCT",   "AS",
                     "ON",     "USING", "JOIN",      "INNER",  "LEFT",   "RIGHT",      "FULL",
                     "OUTER",  "CROSS", "NATURAL",   "WHEN",   "THEN",   "ELSE",       "END",
                     "ASC",    "DESC",  "VALUES",    "WITH",   "WINDOW", "INTO",       "INSERT",
                     "UPDATE", "SET",   "DELETE",    "CREATE", "DROP",   "ALTER",      "TABLE",
                     "INDEX",  "VIEW",  "PRAGMA",    "ATTACH", "DETACH", "DISTINCTROW"});
}

// Keywords that only continue an expression: the walker copies them too.
bool IsOperatorWord(std::string_view w) {
  return IsAnyOf(w, {"AND", "OR", "IS", "IN", "LIKE", "ALIKE", "GLOB", "REGEXP", "MATCH", "BETWEEN",
                     "ESCAPE", "ISNULL", "NOTNULL", "COLLATE"});
}

// Where a walk stops (the token is left for the caller).
enum Stop : unsigned {
  kStopComma = 1u << 0,
  kStopParen = 1u << 1,      // )
  kStopBrace = 1u << 2,      // }
  kStopSemicolon = 1u << 3,  // ;
  kStopEndWord = 1u << 4,    // END of CASE
  kStopFrom = 1u << 5,
  kStopWhere = 1u << 6,  // WHERE GROUP HAVING WINDOW
  kStopOrder = 1u << 7,
  kStopLimit = 1u << 8,
  kStopCompound = 1u << 9,  // UNION INTERSECT EXCEPT
  kStopInto = 1u << 10,
};
constexpr unsigned kStopTerminators = kStopParen | kStopBrace | kStopSemicolon;

struct SelectItem {
  std::string text;  // as emitted, with the comma before it
  std::string expr;  // the expression alone, without leading blanks
  std::string alias;
  std::string name;  // the result column's name: the alias, a column's name, or expr
  bool star = false;
};

struct OrderTerm {
  std::string expr;  // without leading blanks
  std::string rest;  // ASC, DESC, NULLS FIRST ... as emitted
  std::optional<long long> position;
  std::optional<std::string> name;  // a term that is one name: its value
};

struct SelectCore {
  std::string lead;  // before SELECT
  std::string keyword;
  std::string quantifier;  // DISTINCT or ALL with its lead; DISTINCTROW is dropped
  bool distinctrow = false;
  bool top = false;
  bool percent = false;
  std::string top_count;
  std::vector<SelectItem> items;
  std::string from;  // FROM ... with leads
  int table_refs = 0;
  std::string rest;   // WHERE ... WINDOW
  std::string order;  // ORDER BY ... as emitted
  std::vector<OrderTerm> order_terms;
  std::string limit;           // LIMIT ... as emitted
  std::string raw;             // a VALUES member, as emitted
  std::string operator_;       // the compound operator before this member
  bool in_expression = false;  // inside a subquery of an expression (maybe correlated)
};

std::string DoubleQuotedName(std::string_view name) { return QuotedSqlName(name); }

std::string SingleQuotedText(std::string_view text) {
  std::string r = "'";
  for (char c : text) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

// The value of a token closed by a doubled quote character: "it""s" -> it"s.
std::string Undoubled(std::string_view token, char quote) {
  std::string r;
  std::string_view inner = token.substr(1, token.size() - 2);
  for (size_t i = 0; i < inner.size(); ++i) {
    r += inner[i];
    if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote) ++i;
  }
  return r;
}

bool OnlyBlanks(std::string_view s) {
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  }
  return true;
}

class Translator {
 public:
  explicit Translator(std::string_view sql)
      : sql_(sql), budget_(std::max(kMinBudget, kBudgetPerInputByte * sql.size())) {}

  Status Run(std::string* out) {
    HERBAL_RETURN_IF_ERROR(Tokenize());
    if (tokens_.size() == 1) return Status::SyntaxError("empty SQL statement");
    std::string result;
    while (!AtEnd()) {
      if (Cur().kind == AccessToken::kRightParen || Cur().kind == AccessToken::kRightBrace) {
        return Near(Cur());
      }
      HERBAL_RETURN_IF_ERROR(Element(&result));
    }
    result += Cur().lead;
    *out = std::move(result);
    return Status::OK();
  }

 private:
  // ---- tokens ----

  Status Tokenize() {
    size_t pos = 0;
    size_t lead_start = 0;
    int max_parameter = 0;
    std::vector<std::string_view> named;
    for (;;) {
      AccessToken kind;
      size_t len = NextAccessToken(sql_, pos, &kind);
      if (kind == AccessToken::kSpace || kind == AccessToken::kComment) {
        pos += len;
        continue;
      }
      Token t;
      t.kind = kind;
      t.text = sql_.substr(pos, len);
      t.lead = sql_.substr(lead_start, pos - lead_start);
      t.offset = pos;
      if (kind == AccessToken::kParameter) {
        if (t.text == "?") {
          t.parameter = ++max_parameter;
        } else if (t.text[0] == '?') {
          if (t.text.size() > 4) return Unrecognized(t);
          max_parameter = std::max(max_parameter, std::stoi(std::string(t.text.substr(1))));
        } else {
          bool seen = false;
          for (std::string_view n : named) seen = seen || n == t.text;
          if (!seen) {
            named.push_back(t.text);
            ++max_parameter;
          }
        }
      }
      tokens_.push_back(t);
      pos += len;
      lead_start = pos;
      if (kind == AccessToken::kEnd) break;
    }
    for (size_t i = 0; i + 1 < tokens_.size(); ++i) {
      // TOP and ALL/ANY/SOME repeat parts of the statement.
      if ((IsWord(tokens_[i], "TOP") && tokens_[i + 1].kind == AccessToken::kNumber) ||
          (IsQuantifier(tokens_[i]) && tokens_[i + 1].kind == AccessToken::kLeftParen)) {
        number_parameters_ = true;
      }
    }
    return Status::OK();
  }

  const Token& Cur() const { return tokens_[index_]; }
  const Token& Ahead(size_t n) const { return tokens_[std::min(index_ + n, tokens_.size() - 1)]; }
  bool AtEnd() const { return Cur().kind == AccessToken::kEnd; }
  void Advance() {
    if (!AtEnd()) ++index_;
  }
  static bool IsWord(const Token& t, std::string_view word) {
    return t.kind == AccessToken::kName && EqualsIgnoreCase(t.text, word);
  }
  static bool IsOp(const Token& t, std::string_view op) {
    return t.kind == AccessToken::kOperator && t.text == op;
  }
  // Copies the current token as it is, with its lead, and moves on.
  void Copy(std::string* out) {
    *out += Cur().lead;
    *out += Cur().text;
    Advance();
  }
  void Replace(std::string* out, std::string_view text) {
    *out += Cur().lead;
    *out += text;
    Advance();
  }

  // ---- errors, worded as the driver's SQL parser words them ----

  // The character position (from 1, in UTF-16 code units) of a byte offset.
  size_t CharacterAt(size_t offset) const { return Utf16Position(sql_, offset); }
  std::string At(const Token& t) const {
    return " at character " + std::to_string(CharacterAt(t.offset));
  }
  static std::string Quoted(std::string_view text) {
    return "\"" + ShortenedForMessage(text, kMaxTokenInMessage) + "\"";
  }
  Status Unrecognized(const Token& t) const {
    return Status::SyntaxError("unrecognized token: " + Quoted(t.text) + At(t));
  }
  Status Near(const Token& t) const {
    if (t.kind == AccessToken::kEnd) return Status::SyntaxError("incomplete SQL statement");
    if (t.kind == AccessToken::kUnterminated || t.kind == AccessToken::kIllegal) {
      return Unrecognized(t);
    }
    return Status::SyntaxError("near " + Quoted(t.text) + ": syntax error" + At(t));
  }
  Status NearWithReason(const Token& t, std::string_view reason) const {
    if (t.kind == AccessToken::kEnd) {
      return Status::SyntaxError("incomplete SQL statement: " + std::string(reason));
    }
    return Status::SyntaxError("near " + Quoted(t.text) + ": " + std::string(reason) + At(t));
  }
  Status Expect(AccessToken kind, std::string* out) {
    if (Cur().kind != kind) return Near(Cur());
    Copy(out);
    return Status::OK();
  }

  // ---- the walk: any token sequence, with expressions translated ----

  bool IsStop(const Token& t, unsigned stops) const {
    switch (t.kind) {
      case AccessToken::kEnd:
        return true;
      case AccessToken::kComma:
        return stops & kStopComma;
      case AccessToken::kRightParen:
        return stops & kStopParen;
      case AccessToken::kRightBrace:
        return stops & kStopBrace;
      case AccessToken::kSemicolon:
        return stops & kStopSemicolon;
      case AccessToken::kName:
        if ((stops & kStopEndWord) && IsWord(t, "END")) return true;
        if ((stops & kStopFrom) && IsWord(t, "FROM")) return true;
        if ((stops & kStopWhere) && IsAnyOf(t.text, {"WHERE", "GROUP", "HAVING", "WINDOW"})) {
          return true;
        }
        if ((stops & kStopOrder) && IsWord(t, "ORDER")) return true;
        if ((stops & kStopLimit) && IsWord(t, "LIMIT")) return true;
        if ((stops & kStopInto) && IsWord(t, "INTO")) return true;
        if ((stops & kStopCompound) && IsAnyOf(t.text, {"UNION", "INTERSECT", "EXCEPT"})) {
          return true;
        }
        return false;
      default:
        return false;
    }
  }

  Status Walk(unsigned stops, std::string* out) {
    while (!IsStop(Cur(), stops)) HERBAL_RETURN_IF_ERROR(Element(out));
    return Status::OK();
  }

  // One element of a walk: a SELECT, a keyword, punctuation or an expression.
  Status Element(std::string* out) {
    const Token& t = Cur();
    switch (t.kind) {
      case AccessToken::kName:
        if (IsWord(t, "SELECT")) return ParseSelect(out);
        if (IsWord(t, "DISTINCTROW")) return Near(t);
        if ((IsWord(t, "LEFT") || IsWord(t, "RIGHT") || IsWord(t, "ISNULL")) &&
            Ahead(1).kind == AccessToken::kLeftParen) {
          return ParseExpr(kLowest, out);
        }
        if (IsStructuralWord(t.text)) {
          Copy(out);
          return Status::OK();
        }
        if (IsOperatorWord(t.text)) {
          Replace(out, IsWord(t, "ALIKE") ? "REGEXP" : t.text);
          return Status::OK();
        }
        return ParseExpr(kLowest, out);
      case AccessToken::kOperator:
        if (t.text == "&" || t.text == "\\" || t.text == "^") return Near(t);
        if (t.text == "*" || t.text == "-" || t.text == "+" || t.text == "~") {
          return ParseExpr(kLowest, out);
        }
        Copy(out);
        return Status::OK();
      case AccessToken::kComma:
      case AccessToken::kSemicolon:
      case AccessToken::kDot:
        Copy(out);
        return Status::OK();
      case AccessToken::kRightParen:
      case AccessToken::kRightBrace:
      case AccessToken::kUnterminated:
      case AccessToken::kIllegal:
      case AccessToken::kEnd:
        return Near(t);
      default:
        return ParseExpr(kLowest, out);
    }
  }

  // ---- expressions ----

  struct BinaryOp {
    enum Kind {
      kNone,
      kPlain,
      kIs,
      kIn,
      kLike,
      kBetween,
      kPostfixNull,
      kCollate,
      kRewrite
    } kind = kNone;
    int precedence = 0;
    std::string_view function;  // kRewrite
  };

  BinaryOp PeekBinary() const {
    const Token& t = Cur();
    if (t.kind == AccessToken::kOperator) {
      std::string_view op = t.text;
      if (op == "=" || op == "==" || op == "<>" || op == "!=" || op == "<" || op == "<=" ||
          op == ">" || op == ">=") {
        return {BinaryOp::kPlain, kCompare, {}};
      }
      if (op == "&") return {BinaryOp::kRewrite, kConcat, kConcatFunction};
      if (op == "|" || op == "<<" || op == ">>") return {BinaryOp::kPlain, kConcat, {}};
      if (op == "+" || op == "-") return {BinaryOp::kPlain, kAdd, {}};
      if (op == "\\") return {BinaryOp::kRewrite, kIntDiv, kIntDivFunction};
      if (op == "*" || op == "/" || op == "%") return {BinaryOp::kPlain, kMul, {}};
      if (op == "||" || op == "->" || op == "->>") return {BinaryOp::kPlain, kPipe, {}};
      if (op == "^") return {BinaryOp::kRewrite, kPower, kPowerFunction};
      return {};
    }
    if (t.kind != AccessToken::kName) return {};
    if (IsWord(t, "OR")) return {BinaryOp::kPlain, kOr, {}};
    if (IsWord(t, "AND")) return {BinaryOp::kPlain, kAnd, {}};
    if (IsWord(t, "MOD")) return {BinaryOp::kRewrite, kMod, kModFunction};
    if (IsWord(t, "IS")) return {BinaryOp::kIs, kCompare, {}};
    if (IsWord(t, "ISNULL") || IsWord(t, "NOTNULL")) return {BinaryOp::kPostfixNull, kCompare, {}};
    if (IsWord(t, "COLLATE")) return {BinaryOp::kCollate, kPostfix, {}};
    const Token& u = IsWord(t, "NOT") ? Ahead(1) : t;
    if (IsWord(u, "IN")) return {BinaryOp::kIn, kCompare, {}};
    if (IsAnyOf(u.text, {"LIKE", "ALIKE", "GLOB", "REGEXP", "MATCH"}) &&
        u.kind == AccessToken::kName) {
      return {BinaryOp::kLike, kCompare, {}};
    }
    if (IsWord(u, "BETWEEN")) return {BinaryOp::kBetween, kCompare, {}};
    if (&u != &t && IsWord(u, "NULL")) return {BinaryOp::kPostfixNull, kCompare, {}};
    return {};
  }

  Status ParseExpr(int min, std::string* out) {
    if (++depth_ > kMaxDepth) {
      return Status::SyntaxError("expression nested too deeply (more than " +
                                 std::to_string(kMaxDepth) + " levels)" + At(Cur()));
    }
    const size_t body_start = out->size() + Cur().lead.size();
    HERBAL_RETURN_IF_ERROR(ParseUnary(out));
    for (;;) {
      BinaryOp op = PeekBinary();
      if (op.kind == BinaryOp::kNone || op.precedence < min) break;
      switch (op.kind) {
        case BinaryOp::kPlain:
          if (op.precedence == kCompare && IsQuantifier(Ahead(1)) &&
              Ahead(2).kind == AccessToken::kLeftParen) {
            HERBAL_RETURN_IF_ERROR(ParseQuantified(body_start, out));
            break;
          }
          Copy(out);
          HERBAL_RETURN_IF_ERROR(ParseExpr(op.precedence + 1, out));
          break;
        case BinaryOp::kIs:
          Copy(out);
          if (IsWord(Cur(), "NOT")) Copy(out);
          if (IsWord(Cur(), "DISTINCT") && IsWord(Ahead(1), "FROM")) {
            Copy(out);
            Copy(out);
          }
          HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, out));
          break;
        case BinaryOp::kIn:
          if (IsWord(Cur(), "NOT")) Copy(out);
          Copy(out);
          HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, out));
          break;
        case BinaryOp::kLike:
          HERBAL_RETURN_IF_ERROR(ParseLike(out));
          break;
        case BinaryOp::kBetween:
          if (IsWord(Cur(), "NOT")) Copy(out);
          Copy(out);
          HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, out));
          // Without AND this is a window frame's BETWEEN ... PRECEDING: the
          // walk goes on with it.
          if (IsWord(Cur(), "AND")) {
            Copy(out);
            HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, out));
          }
          break;
        case BinaryOp::kPostfixNull:
          if (IsWord(Cur(), "NOT")) Copy(out);
          Copy(out);
          break;
        case BinaryOp::kCollate:
          Copy(out);
          HERBAL_RETURN_IF_ERROR(Name(out));
          break;
        case BinaryOp::kRewrite: {
          std::string left = out->substr(body_start);
          out->resize(body_start);
          std::string between(Cur().lead);
          Advance();
          between += Cur().lead;
          std::string right;
          const size_t right_lead = Cur().lead.size();
          HERBAL_RETURN_IF_ERROR(ParseExpr(op.precedence + 1, &right));
          *out += op.function;
          *out += "(";
          *out += left;
          *out += ", ";
          if (!OnlyBlanks(between)) {
            *out += between.substr(between.find_first_not_of(" \t\r\n\f\v"));
          }
          *out += std::string_view(right).substr(right_lead);
          *out += ")";
          break;
        }
        case BinaryOp::kNone:
          break;
      }
    }
    --depth_;
    return Status::OK();
  }

  static bool IsQuantifier(const Token& t) {
    return IsWord(t, "ALL") || IsWord(t, "ANY") || IsWord(t, "SOME");
  }

  // x op ALL (subquery) and x op ANY|SOME (subquery), which SQLite lacks:
  // whether the comparison holds for every (for some) row, Null when that
  // depends on a Null, as SQL defines them. The rest of the output from
  // `body_start` on is x.
  Status ParseQuantified(size_t body_start, std::string* out) {
    std::string left = out->substr(body_start);
    out->resize(body_start);
    const std::string op(Cur().text);
    Advance();
    const bool all = IsWord(Cur(), "ALL");
    Advance();
    std::string group;
    const size_t lead = Cur().lead.size();
    HERBAL_RETURN_IF_ERROR(ParseGroup(&group));
    const std::string rows = "EXISTS (WITH \"__rows\"(\"__value\") AS " + group.substr(lead) +
                             " SELECT 1 FROM \"__rows\" WHERE ((" + left + ") " + op +
                             " \"__value\") IS ";
    *out += "CASE WHEN " + rows + (all ? "0" : "1") + ") THEN " + (all ? "0" : "1") + " WHEN " +
            rows + "NULL) THEN NULL ELSE " + (all ? "1" : "0") + " END";
    return CheckBudget(*out);
  }

  Status ParseLike(std::string* out) {
    if (IsWord(Cur(), "NOT")) Copy(out);
    Replace(out, IsWord(Cur(), "ALIKE") ? "REGEXP" : Cur().text);
    HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, out));
    if (IsWord(Cur(), "ESCAPE")) {
      Copy(out);
      return ParseExpr(kCompare + 1, out);
    }
    if (Cur().kind == AccessToken::kLeftBrace && IsWord(Ahead(1), "ESCAPE")) {
      Replace(out, "");
      Replace(out, "ESCAPE");
      HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, out));
      if (Cur().kind != AccessToken::kRightBrace) return Near(Cur());
      Advance();
    }
    return Status::OK();
  }

  Status ParseUnary(std::string* out) {
    const Token& t = Cur();
    if (IsWord(t, "NOT")) {
      Copy(out);
      return ParseExpr(kNot, out);
    }
    if (IsOp(t, "-") || IsOp(t, "+") || IsOp(t, "~")) {
      Copy(out);
      return ParseExpr(kUnary, out);
    }
    return ParsePrimary(out);
  }

  Status ParsePrimary(std::string* out) {
    const Token& t = Cur();
    switch (t.kind) {
      case AccessToken::kNumber:
      case AccessToken::kString:
      case AccessToken::kBlob:
        Copy(out);
        return Status::OK();
      case AccessToken::kParameter:
        if (t.parameter != 0 && number_parameters_) {
          Replace(out, "?" + std::to_string(t.parameter));
        } else {
          Copy(out);
        }
        return Status::OK();
      case AccessToken::kDoubleQuoted:
        Replace(out, SingleQuotedText(Undoubled(t.text, '"')));
        return Status::OK();
      case AccessToken::kDate: {
        std::string_view inner = t.text.substr(1, t.text.size() - 2);
        auto value = ParseAccessDate(inner);
        if (!value) {
          return Status::SyntaxError(
              "invalid date literal " + Quoted(t.text) +
              " (Access reads #m/d/yyyy#, #yyyy-mm-dd# or a time such as #10:30:00 PM#)" + At(t));
        }
        Replace(out, "'" + EngineDateText(*value) + "'");
        return Status::OK();
      }
      case AccessToken::kBracketed:
      case AccessToken::kBackquoted:
        HERBAL_RETURN_IF_ERROR(Name(out));
        return NameChain(out);
      case AccessToken::kName:
        return ParseNamePrimary(out);
      case AccessToken::kLeftParen:
        return ParseGroup(out);
      case AccessToken::kLeftBrace:
        return ParseEscape(out);
      case AccessToken::kOperator:
        if (t.text == "*") {
          Copy(out);
          return Status::OK();
        }
        return Near(t);
      default:
        return Near(t);
    }
  }

  Status ParseNamePrimary(std::string* out) {
    const Token& t = Cur();
    const Token& next = Ahead(1);
    const bool call = next.kind == AccessToken::kLeftParen;
    const bool member = next.kind == AccessToken::kDot;
    if (!call && (IsStructuralWord(t.text) || IsOperatorWord(t.text))) return Near(t);
    if (!call && !member) {
      if (IsWord(t, "TRUE") || IsWord(t, "YES")) {
        Replace(out, "(-1)");
        return Status::OK();
      }
      if (IsWord(t, "FALSE") || (IsWord(t, "NO") && !IsWord(next, "OTHERS"))) {
        Replace(out, "0");
        return Status::OK();
      }
    }
    if (IsWord(t, "CASE")) {
      Copy(out);
      HERBAL_RETURN_IF_ERROR(Walk(kStopEndWord | kStopTerminators, out));
      if (!IsWord(Cur(), "END")) return NearWithReason(Cur(), "CASE without END");
      Copy(out);
      return Status::OK();
    }
    if (call && (IsWord(t, "EXISTS") || IsWord(t, "CAST"))) {
      Copy(out);
      return ParseGroup(out);
    }
    if (call && (IsWord(t, "IIF") || IsWord(t, "SWITCH") || IsWord(t, "NZ"))) {
      // Access evaluates only the branch it takes (IIf(b = 0, 0, a \ b) is
      // safe), so these become CASE and coalesce rather than calls.
      const size_t mark = index_;
      std::string lead(t.lead);
      Advance();
      std::vector<std::string> args;
      HERBAL_RETURN_IF_ERROR(ParseArguments(&args));
      std::string lazy;
      if (IsWord(t, "IIF") && args.size() == 3) {
        lazy = "CASE WHEN (" + args[0] + ") THEN (" + args[1] + ") ELSE (" + args[2] + ") END";
      } else if (IsWord(t, "SWITCH") && !args.empty() && args.size() % 2 == 0) {
        lazy = "CASE";
        for (size_t i = 0; i < args.size(); i += 2) {
          lazy += " WHEN (" + args[i] + ") THEN (" + args[i + 1] + ")";
        }
        lazy += " END";
      } else if (IsWord(t, "NZ") && (args.size() == 1 || args.size() == 2)) {
        lazy =
            "coalesce((" + args[0] + "), " + (args.size() == 2 ? "(" + args[1] + ")" : "''") + ")";
      }
      if (!lazy.empty()) {
        *out += lead + lazy;
        return Status::OK();
      }
      index_ = mark;  // another number of arguments: the function reports it
    }
    if (call) {
      std::string_view name = t.text;
      Replace(out, sqlite3_keyword_check(name.data(), static_cast<int>(name.size()))
                       ? DoubleQuotedName(name)
                       : std::string(name));
      HERBAL_RETURN_IF_ERROR(ParseGroup(out));
      if (IsWord(Cur(), "FILTER") && Ahead(1).kind == AccessToken::kLeftParen) {
        Copy(out);
        HERBAL_RETURN_IF_ERROR(ParseGroup(out));
      }
      if (IsWord(Cur(), "OVER")) {
        Copy(out);
        if (Cur().kind == AccessToken::kLeftParen) return ParseGroup(out);
        return Name(out);
      }
      return Status::OK();
    }
    Copy(out);
    return NameChain(out);
  }

  // One name: bare as written, [bracketed] and `backquoted` as "quoted".
  Status Name(std::string* out) {
    const Token& t = Cur();
    switch (t.kind) {
      case AccessToken::kName:
        Copy(out);
        return Status::OK();
      case AccessToken::kBracketed:
      case AccessToken::kBackquoted:
        Replace(out, DoubleQuotedName(t.text.substr(1, t.text.size() - 2)));
        return Status::OK();
      default:
        return Near(t);
    }
  }

  // .name or !name after a name (Access's ! names a table's field too).
  Status NameChain(std::string* out) {
    for (;;) {
      const Token& t = Cur();
      const Token& next = Ahead(1);
      bool dot = t.kind == AccessToken::kDot;
      bool bang = IsOp(t, "!") &&
                  (next.kind == AccessToken::kName || next.kind == AccessToken::kBracketed ||
                   next.kind == AccessToken::kBackquoted);
      if (!dot && !bang) return Status::OK();
      Replace(out, ".");
      if (IsOp(Cur(), "*")) {
        Copy(out);
        return Status::OK();
      }
      HERBAL_RETURN_IF_ERROR(Name(out));
    }
  }

  // (a, b, ...): each argument translated, without its leading blanks.
  Status ParseArguments(std::vector<std::string>* args) {
    if (Cur().kind != AccessToken::kLeftParen) return Near(Cur());
    const Token& open = Cur();
    Advance();
    if (Cur().kind == AccessToken::kRightParen) {
      Advance();
      return Status::OK();
    }
    for (;;) {
      std::string arg;
      const size_t lead = Cur().lead.size();
      HERBAL_RETURN_IF_ERROR(Walk(kStopComma | kStopParen | kStopBrace | kStopSemicolon, &arg));
      args->push_back(arg.substr(std::min(lead, arg.size())));
      if (Cur().kind == AccessToken::kComma) {
        Advance();
        continue;
      }
      if (Cur().kind == AccessToken::kRightParen) {
        Advance();
        return Status::OK();
      }
      if (AtEnd()) {
        return Status::SyntaxError("incomplete SQL statement: the \"(\"" + At(open) +
                                   " is not closed");
      }
      return Near(Cur());
    }
  }

  // ( ... ): `expression` when the group is part of an expression (a
  // subquery there may refer to the query around it), not a table of FROM.
  Status ParseGroup(std::string* out, bool expression = true) {
    if (Cur().kind != AccessToken::kLeftParen) return Near(Cur());
    const Token& open = Cur();
    Copy(out);
    if (expression) ++expression_depth_;
    HERBAL_RETURN_IF_ERROR(Walk(kStopParen | kStopBrace | kStopSemicolon, out));
    if (expression) --expression_depth_;
    if (Cur().kind != AccessToken::kRightParen) {
      if (AtEnd()) {
        return Status::SyntaxError("incomplete SQL statement: the \"(\"" + At(open) +
                                   " is not closed");
      }
      return Near(Cur());
    }
    Copy(out);
    return Status::OK();
  }

  // ---- ODBC escapes ----

  Status ParseEscape(std::string* out) {
    const Token& open = Cur();
    const Token& word = Ahead(1);
    std::string lead(open.lead);
    if (word.kind == AccessToken::kParameter || IsWord(word, "CALL")) {
      return Status::NotSupported("not supported by this driver: procedure calls ({call ...})" +
                                  At(open));
    }
    if (word.kind != AccessToken::kName) return Near(word);
    const std::string kind = Upper(word.text);
    Advance();
    Advance();
    std::string body;
    const size_t body_lead = Cur().lead.size();
    if (kind == "FN") {
      HERBAL_RETURN_IF_ERROR(ParseOdbcFunction(&body));
    } else if (kind == "D" || kind == "T" || kind == "TS") {
      const Token& literal = Cur();
      if (literal.kind != AccessToken::kString) return Near(literal);
      OdbcDateKind date_kind = kind == "D"   ? OdbcDateKind::kDate
                               : kind == "T" ? OdbcDateKind::kTime
                                             : OdbcDateKind::kTimestamp;
      auto value = ParseOdbcDate(Undoubled(literal.text, '\''), date_kind);
      if (!value) {
        static constexpr std::string_view kForms[] = {"'yyyy-mm-dd'", "'hh:mm:ss'",
                                                      "'yyyy-mm-dd hh:mm:ss'"};
        return Status::SyntaxError("invalid {" + Upper(word.text) + " ...} value " +
                                   Quoted(literal.text) + " (ODBC writes " +
                                   std::string(kForms[static_cast<int>(date_kind)]) + ")" +
                                   At(literal));
      }
      body = "'" + EngineDateText(*value) + "'";
      Advance();
    } else if (kind == "OJ") {
      HERBAL_RETURN_IF_ERROR(Walk(kStopBrace | kStopParen | kStopSemicolon, &body));
      body.erase(0, std::min(body_lead, body.size()));
    } else if (kind == "ESCAPE") {
      return NearWithReason(word, "{escape ...} belongs after a LIKE pattern");
    } else {
      return Status::SyntaxError("unknown ODBC escape {" + std::string(word.text) + " ...}" +
                                 At(open));
    }
    if (Cur().kind != AccessToken::kRightBrace) {
      if (AtEnd()) {
        return Status::SyntaxError("incomplete SQL statement: the \"{\"" + At(open) +
                                   " is not closed");
      }
      return Near(Cur());
    }
    Advance();
    *out += lead;
    *out += body;
    return Status::OK();
  }

  enum class OdbcForm {
    kCall,
    kNiladic,
    kExtract,
    kPosition,
    kTimestampAdd,
    kTimestampDiff,
    kConvert
  };
  struct OdbcFunction {
    std::string_view odbc;
    std::string_view target;
    OdbcForm form;
  };

  static const OdbcFunction* FindOdbcFunction(std::string_view name) {
    static constexpr OdbcFunction kFunctions[] = {
        // String functions.
        {"ASCII", "asc", OdbcForm::kCall},
        {"CHAR", "chr", OdbcForm::kCall},
        {"CHAR_LENGTH", "len", OdbcForm::kCall},
        {"CHARACTER_LENGTH", "len", OdbcForm::kCall},
        {"CONCAT", kConcatFunction, OdbcForm::kCall},
        {"INSERT", "odbc_insert", OdbcForm::kCall},
        {"LCASE", "lcase", OdbcForm::kCall},
        {"LEFT", "\"left\"", OdbcForm::kCall},
        {"LENGTH", "odbc_length", OdbcForm::kCall},
        {"LOCATE", "odbc_locate", OdbcForm::kCall},
        {"LTRIM", "ltrim", OdbcForm::kCall},
        {"OCTET_LENGTH", "odbc_octet_length", OdbcForm::kCall},
        {"POSITION", "odbc_locate", OdbcForm::kPosition},
        {"REPEAT", "odbc_repeat", OdbcForm::kCall},
        {"REPLACE", "replace", OdbcForm::kCall},
        {"RIGHT", "\"right\"", OdbcForm::kCall},
        {"RTRIM", "rtrim", OdbcForm::kCall},
        {"SPACE", "space", OdbcForm::kCall},
        {"SUBSTRING", "mid", OdbcForm::kCall},
        {"UCASE", "ucase", OdbcForm::kCall},
        // Numeric functions.
        {"ABS", "abs", OdbcForm::kCall},
        {"ACOS", "acos", OdbcForm::kCall},
        {"ASIN", "asin", OdbcForm::kCall},
        {"ATAN", "atan", OdbcForm::kCall},
        {"ATAN2", "odbc_atan2", OdbcForm::kCall},
        {"CEILING", "ceiling", OdbcForm::kCall},
        {"COS", "cos", OdbcForm::kCall},
        {"COT", "odbc_cot", OdbcForm::kCall},
        {"DEGREES", "degrees", OdbcForm::kCall},
        {"EXP", "exp", OdbcForm::kCall},
        {"FLOOR", "floor", OdbcForm::kCall},
        {"LOG", "ln", OdbcForm::kCall},
        {"LOG10", "log10", OdbcForm::kCall},
        {"MOD", kModFunction, OdbcForm::kCall},
        {"PI", "pi", OdbcForm::kNiladic},
        {"POWER", "power", OdbcForm::kCall},
        {"RADIANS", "radians", OdbcForm::kCall},
        {"RAND", "odbc_rand", OdbcForm::kCall},
        {"ROUND", "odbc_round", OdbcForm::kCall},
        {"SIGN", "sgn", OdbcForm::kCall},
        {"SIN", "sin", OdbcForm::kCall},
        {"SQRT", "sqrt", OdbcForm::kCall},
        {"TAN", "tan", OdbcForm::kCall},
        {"TRUNCATE", "odbc_truncate", OdbcForm::kCall},
        // Time and date functions.
        {"CURDATE", "date", OdbcForm::kNiladic},
        {"CURRENT_DATE", "date", OdbcForm::kNiladic},
        {"CURTIME", "time", OdbcForm::kNiladic},
        {"CURRENT_TIME", "time", OdbcForm::kNiladic},
        {"CURRENT_TIMESTAMP", "now", OdbcForm::kNiladic},
        {"DAYNAME", "odbc_dayname", OdbcForm::kCall},
        {"DAYOFMONTH", "day", OdbcForm::kCall},
        {"DAYOFWEEK", "weekday", OdbcForm::kCall},
        {"DAYOFYEAR", "odbc_dayofyear", OdbcForm::kCall},
        {"EXTRACT", "", OdbcForm::kExtract},
        {"HOUR", "hour", OdbcForm::kCall},
        {"MINUTE", "minute", OdbcForm::kCall},
        {"MONTH", "month", OdbcForm::kCall},
        {"MONTHNAME", "odbc_monthname", OdbcForm::kCall},
        {"NOW", "now", OdbcForm::kNiladic},
        {"QUARTER", "odbc_quarter", OdbcForm::kCall},
        {"SECOND", "second", OdbcForm::kCall},
        {"TIMESTAMPADD", "dateadd", OdbcForm::kTimestampAdd},
        {"TIMESTAMPDIFF", "datediff", OdbcForm::kTimestampDiff},
        {"WEEK", "odbc_week", OdbcForm::kCall},
        {"YEAR", "year", OdbcForm::kCall},
        // System functions.
        {"DATABASE", "odbc_database", OdbcForm::kNiladic},
        {"IFNULL", "ifnull", OdbcForm::kCall},
        {"USER", "odbc_user", OdbcForm::kNiladic},
        // Conversion.
        {"CONVERT", "", OdbcForm::kConvert},
    };
    for (const OdbcFunction& f : kFunctions) {
      if (EqualsIgnoreCase(f.odbc, name)) return &f;
    }
    return nullptr;
  }

  // {fn name(args)}: the ODBC name becomes the function this driver defines.
  Status ParseOdbcFunction(std::string* out) {
    const Token& name = Cur();
    if (name.kind != AccessToken::kName) return Near(name);
    const OdbcFunction* f = FindOdbcFunction(name.text);
    if (f == nullptr) {
      // Any other function SQLite or this driver knows, called as written.
      const size_t lead = Cur().lead.size();
      std::string call;
      HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &call));
      *out += std::string_view(call).substr(lead);
      return Status::OK();
    }
    Advance();
    const bool has_args = Cur().kind == AccessToken::kLeftParen;
    switch (f->form) {
      case OdbcForm::kCall:
        if (!has_args) return Near(Cur());
        *out += f->target;
        return ParseGroup(out);
      case OdbcForm::kNiladic:
        *out += f->target;
        if (!has_args) {
          *out += "()";
          return Status::OK();
        }
        return ParseGroup(out);
      case OdbcForm::kExtract:
        return ParseExtract(out);
      case OdbcForm::kPosition:
        return ParsePosition(out);
      case OdbcForm::kTimestampAdd:
      case OdbcForm::kTimestampDiff:
        return ParseTimestampArithmetic(f->target, out);
      case OdbcForm::kConvert:
        return ParseConvert(out);
    }
    return Status::OK();
  }

  // Opens the argument list of a special ODBC form.
  Status OpenArguments(std::string* out) {
    if (Cur().kind != AccessToken::kLeftParen) return Near(Cur());
    Advance();
    *out += "(";
    return Status::OK();
  }
  Status CloseArguments(std::string* out) {
    if (Cur().kind != AccessToken::kRightParen) return Near(Cur());
    Copy(out);
    return Status::OK();
  }

  // EXTRACT(YEAR FROM x) -> year(x).
  Status ParseExtract(std::string* out) {
    if (Cur().kind != AccessToken::kLeftParen) return Near(Cur());
    Advance();
    const Token& field = Cur();
    static constexpr std::pair<std::string_view, std::string_view> kFields[] = {
        {"YEAR", "year"}, {"MONTH", "month"},   {"DAY", "day"},
        {"HOUR", "hour"}, {"MINUTE", "minute"}, {"SECOND", "second"}};
    std::string_view target;
    for (const auto& [odbc, fn] : kFields) {
      if (IsWord(field, odbc)) target = fn;
    }
    if (target.empty()) {
      return NearWithReason(field, "EXTRACT takes YEAR, MONTH, DAY, HOUR, MINUTE or SECOND");
    }
    Advance();
    if (!IsWord(Cur(), "FROM")) return Near(Cur());
    Advance();
    *out += target;
    *out += "(";
    const size_t lead = Cur().lead.size();
    std::string argument;
    HERBAL_RETURN_IF_ERROR(Walk(kStopParen | kStopBrace | kStopSemicolon, &argument));
    *out += std::string_view(argument).substr(std::min(lead, argument.size()));
    return CloseArguments(out);
  }

  // POSITION(a IN b) -> odbc_locate(a, b).
  Status ParsePosition(std::string* out) {
    *out += "odbc_locate";
    HERBAL_RETURN_IF_ERROR(OpenArguments(out));
    HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, out));
    if (!IsWord(Cur(), "IN")) return Near(Cur());
    Advance();
    *out += ",";
    HERBAL_RETURN_IF_ERROR(Walk(kStopParen | kStopBrace | kStopSemicolon, out));
    return CloseArguments(out);
  }

  // TIMESTAMPADD(SQL_TSI_DAY, n, t) -> dateadd('d', n, t); TIMESTAMPDIFF likewise.
  Status ParseTimestampArithmetic(std::string_view target, std::string* out) {
    *out += target;
    HERBAL_RETURN_IF_ERROR(OpenArguments(out));
    const Token& interval = Cur();
    static constexpr std::pair<std::string_view, std::string_view> kIntervals[] = {
        {"SQL_TSI_SECOND", "s"},  {"SQL_TSI_MINUTE", "n"}, {"SQL_TSI_HOUR", "h"},
        {"SQL_TSI_DAY", "d"},     {"SQL_TSI_WEEK", "ww"},  {"SQL_TSI_MONTH", "m"},
        {"SQL_TSI_QUARTER", "q"}, {"SQL_TSI_YEAR", "yyyy"}};
    std::string_view code;
    for (const auto& [odbc, access] : kIntervals) {
      if (IsWord(interval, odbc)) code = access;
    }
    if (code.empty()) {
      if (IsWord(interval, "SQL_TSI_FRAC_SECOND")) {
        return Status::NotSupported(
            "not supported by this driver: SQL_TSI_FRAC_SECOND (Access keeps whole seconds)" +
            At(interval));
      }
      return NearWithReason(interval, "an interval such as SQL_TSI_DAY is expected");
    }
    Advance();
    *out += "'";
    *out += code;
    *out += "'";
    if (Cur().kind != AccessToken::kComma) return Near(Cur());
    HERBAL_RETURN_IF_ERROR(Walk(kStopParen | kStopBrace | kStopSemicolon, out));
    return CloseArguments(out);
  }

  // CONVERT(x, SQL_INTEGER) -> clng(x), and so on for each ODBC type.
  Status ParseConvert(std::string* out) {
    if (Cur().kind != AccessToken::kLeftParen) return Near(Cur());
    Advance();
    std::string value;
    const size_t value_lead = Cur().lead.size();
    HERBAL_RETURN_IF_ERROR(Walk(kStopComma | kStopParen | kStopBrace | kStopSemicolon, &value));
    if (Cur().kind != AccessToken::kComma) return Near(Cur());
    Advance();
    const Token& type = Cur();
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"SQL_BIGINT", "odbc_bigint"}, {"SQL_INTEGER", "clng"},
        {"SQL_SMALLINT", "cint"},      {"SQL_TINYINT", "cbyte"},
        {"SQL_BIT", "cbool"},          {"SQL_DOUBLE", "cdbl"},
        {"SQL_FLOAT", "cdbl"},         {"SQL_REAL", "csng"},
        {"SQL_NUMERIC", "cdbl"},       {"SQL_DECIMAL", "cdbl"},
        {"SQL_CHAR", "cstr"},          {"SQL_VARCHAR", "cstr"},
        {"SQL_LONGVARCHAR", "cstr"},   {"SQL_WCHAR", "cstr"},
        {"SQL_WVARCHAR", "cstr"},      {"SQL_WLONGVARCHAR", "cstr"},
        {"SQL_DATE", "datevalue"},     {"SQL_TYPE_DATE", "datevalue"},
        {"SQL_TIME", "timevalue"},     {"SQL_TYPE_TIME", "timevalue"},
        {"SQL_TIMESTAMP", "cdate"},    {"SQL_TYPE_TIMESTAMP", "cdate"},
    };
    std::string_view target;
    for (const auto& [odbc, fn] : kTypes) {
      if (IsWord(type, odbc)) target = fn;
    }
    if (target.empty()) {
      if (type.kind == AccessToken::kName && EqualsIgnoreCase(type.text.substr(0, 4), "SQL_")) {
        return Status::NotSupported("not supported by this driver: CONVERT to " +
                                    std::string(type.text) + At(type));
      }
      return NearWithReason(type, "an ODBC type such as SQL_INTEGER is expected");
    }
    Advance();
    *out += target;
    *out += "(";
    *out += std::string_view(value).substr(std::min(value_lead, value.size()));
    return CloseArguments(out);
  }

  // ---- SELECT ----

  Status ParseSelect(std::string* out) {
    if (++depth_ > kMaxDepth) {
      return Status::SyntaxError("expression nested too deeply (more than " +
                                 std::to_string(kMaxDepth) + " levels)" + At(Cur()));
    }
    std::vector<SelectCore> cores;
    std::string op;
    for (;;) {
      SelectCore core;
      core.operator_ = std::move(op);
      op.clear();
      HERBAL_RETURN_IF_ERROR(ParseCore(&core));
      cores.push_back(std::move(core));
      if (Cur().kind != AccessToken::kName ||
          !IsAnyOf(Cur().text, {"UNION", "INTERSECT", "EXCEPT"})) {
        break;
      }
      Copy(&op);
      if (IsWord(Cur(), "ALL")) Copy(&op);
      if (!IsWord(Cur(), "SELECT") && !IsWord(Cur(), "VALUES")) return Near(Cur());
    }
    HERBAL_RETURN_IF_ERROR(Assemble(cores, out));
    --depth_;
    return CheckBudget(*out);
  }

  static constexpr unsigned kCoreEnd = kStopCompound | kStopTerminators;

  Status ParseCore(SelectCore* c) {
    c->lead = Cur().lead;
    c->in_expression = expression_depth_ > 0;
    if (IsWord(Cur(), "VALUES")) {
      c->keyword = Cur().text;
      Advance();
      return Walk(kStopOrder | kStopLimit | kCoreEnd, &c->raw);
    }
    c->keyword = Cur().text;
    Advance();
    if (IsWord(Cur(), "DISTINCT") || IsWord(Cur(), "ALL")) {
      Copy(&c->quantifier);
    } else if (IsWord(Cur(), "DISTINCTROW")) {
      c->distinctrow = true;
      Advance();
    }
    if (IsWord(Cur(), "TOP")) HERBAL_RETURN_IF_ERROR(ParseTop(c));
    HERBAL_RETURN_IF_ERROR(ParseItems(c));
    if (IsWord(Cur(), "INTO")) {  // Access's make-table query
      return Status::ReadOnly(
          "the database is read-only: SELECT ... INTO statements are not allowed");
    }
    if (IsWord(Cur(), "FROM")) {
      c->table_refs = 1;
      Copy(&c->from);
      const unsigned stops = kStopWhere | kStopOrder | kStopLimit | kCoreEnd;
      while (!IsStop(Cur(), stops)) {
        if (Cur().kind == AccessToken::kComma || IsWord(Cur(), "JOIN")) ++c->table_refs;
        if (Cur().kind == AccessToken::kLeftBrace) c->table_refs += 2;
        if (Cur().kind == AccessToken::kLeftParen) {
          HERBAL_RETURN_IF_ERROR(ParseGroup(&c->from, false));  // a table
          continue;
        }
        HERBAL_RETURN_IF_ERROR(Element(&c->from));
      }
    }
    HERBAL_RETURN_IF_ERROR(Walk(kStopOrder | kStopLimit | kCoreEnd, &c->rest));
    if (IsWord(Cur(), "ORDER")) HERBAL_RETURN_IF_ERROR(ParseOrder(c));
    if (IsWord(Cur(), "LIMIT")) HERBAL_RETURN_IF_ERROR(Walk(kCoreEnd, &c->limit));
    if (c->distinctrow && c->table_refs > 1) {
      return Status::NotSupported(
          "not supported by this driver: DISTINCTROW over more than one table");
    }
    return Status::OK();
  }

  Status ParseTop(SelectCore* c) {
    Advance();
    const Token& count = Cur();
    if (count.kind != AccessToken::kNumber) {
      return NearWithReason(count, "TOP must be followed by a number of rows");
    }
    Advance();
    c->top = true;
    c->top_count = count.text;
    if (IsWord(Cur(), "PERCENT")) {
      c->percent = true;
      Advance();
      double p = std::strtod(std::string(count.text).c_str(), nullptr);
      if (count.text.substr(0, 2) == "0x" || count.text.substr(0, 2) == "0X" || !(p > 0) ||
          p > 100) {
        return NearWithReason(count, "TOP ... PERCENT takes a number above 0 and at most 100");
      }
    } else {
      bool digits = count.text.size() <= 18;
      for (char ch : count.text) digits = digits && ch >= '0' && ch <= '9';
      if (!digits || std::stoll(std::string(count.text)) == 0) {
        return NearWithReason(count, "TOP takes a whole number of rows from 1 to 10^18");
      }
    }
    return Status::OK();
  }

  Status ParseItems(SelectCore* c) {
    const unsigned stops =
        kStopComma | kStopFrom | kStopWhere | kStopOrder | kStopLimit | kStopInto | kCoreEnd;
    for (;;) {
      SelectItem item;
      if (!c->items.empty()) Copy(&item.text);  // the comma
      if (IsStop(Cur(), stops)) {
        c->items.push_back(std::move(item));
        return Status::OK();
      }
      const size_t body = item.text.size() + Cur().lead.size();
      const size_t first = index_;
      HERBAL_RETURN_IF_ERROR(Element(&item.text));
      item.expr = item.text.substr(body);
      // A (qualified) column is named after the column, anything else after
      // its text, as SQLite names result columns.
      item.name = item.expr;
      bool chain = (index_ - first) % 2 == 1;
      for (size_t k = first; chain && k < index_; ++k) {
        const AccessToken kind = tokens_[k].kind;
        chain = (k - first) % 2 == 0
                    ? kind == AccessToken::kName || kind == AccessToken::kBracketed ||
                          kind == AccessToken::kBackquoted
                    : kind == AccessToken::kDot;
      }
      if (chain) {
        const Token& last = tokens_[index_ - 1];
        item.name = last.kind == AccessToken::kName
                        ? std::string(last.text)
                        : std::string(last.text.substr(1, last.text.size() - 2));
      }
      item.star = item.expr == "*" ||
                  (item.expr.size() >= 2 && item.expr.compare(item.expr.size() - 2, 2, ".*") == 0);
      if (IsWord(Cur(), "AS")) Copy(&item.text);
      if (IsWord(Cur(), "INTO")) {
        c->items.push_back(std::move(item));
        return Status::OK();
      }
      const Token& alias = Cur();
      if ((alias.kind == AccessToken::kName && !IsStructuralWord(alias.text) &&
           !IsOperatorWord(alias.text)) ||
          alias.kind == AccessToken::kBracketed || alias.kind == AccessToken::kBackquoted ||
          alias.kind == AccessToken::kDoubleQuoted || alias.kind == AccessToken::kString) {
        item.alias = alias.kind == AccessToken::kName
                         ? std::string(alias.text)
                         : std::string(alias.text.substr(1, alias.text.size() - 2));
        if (alias.kind == AccessToken::kDoubleQuoted || alias.kind == AccessToken::kString) {
          // Access writes SELECT x AS "name" too: the text becomes the name.
          Replace(&item.text, DoubleQuotedName(Undoubled(alias.text, alias.text[0])));
        } else {
          HERBAL_RETURN_IF_ERROR(Name(&item.text));
        }
        item.name = item.alias;
      }
      HERBAL_RETURN_IF_ERROR(Walk(stops, &item.text));
      c->items.push_back(std::move(item));
      if (Cur().kind != AccessToken::kComma) return Status::OK();
    }
  }

  Status ParseOrder(SelectCore* c) {
    Copy(&c->order);  // ORDER
    if (!IsWord(Cur(), "BY")) return Near(Cur());
    Copy(&c->order);
    const unsigned stops = kStopComma | kStopLimit | kCoreEnd;
    for (;;) {
      OrderTerm term;
      const size_t first = index_;
      const size_t body = c->order.size() + Cur().lead.size();
      HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &c->order));
      term.expr = c->order.substr(body);
      if (index_ == first + 1) {
        const Token& t = tokens_[first];
        if (t.kind == AccessToken::kNumber &&
            t.text.find_first_not_of("0123456789") == std::string_view::npos &&
            t.text.size() < 10) {
          term.position = std::stoll(std::string(t.text));
        } else if (t.kind == AccessToken::kName) {
          term.name = std::string(t.text);
        } else if (t.kind == AccessToken::kBracketed || t.kind == AccessToken::kBackquoted) {
          term.name = std::string(t.text.substr(1, t.text.size() - 2));
        }
      }
      const size_t rest = c->order.size();
      HERBAL_RETURN_IF_ERROR(Walk(stops, &c->order));
      term.rest = c->order.substr(rest);
      c->order_terms.push_back(std::move(term));
      if (Cur().kind != AccessToken::kComma) return Status::OK();
      Copy(&c->order);
    }
  }

  static std::string Items(const SelectCore& c) {
    std::string s;
    for (const SelectItem& item : c.items) s += item.text;
    return s;
  }

  // The member as written, without TOP and DISTINCTROW; ORDER BY and LIMIT
  // when `with_order` is set. `lead` adds the blanks before SELECT.
  static std::string CoreText(const SelectCore& c, bool with_order, bool lead) {
    std::string s = lead ? c.lead : "";
    s += c.keyword;
    if (!c.raw.empty()) return s + c.raw + (with_order ? c.order + c.limit : "");
    s += c.quantifier + Items(c) + c.from + c.rest;
    if (with_order) s += c.order + c.limit;
    return s;
  }

  // The number of rows TOP keeps, as an SQL expression.
  static std::string TopRows(const SelectCore& c) {
    if (!c.percent) return c.top_count;
    // Access rounds a share of the rows up: TOP 10 PERCENT of 15 rows is 2.
    return "(SELECT CAST(x AS INTEGER) + (x > CAST(x AS INTEGER)) FROM (SELECT count(*) * " +
           c.top_count + " / 100.0 AS x FROM (" + CoreText(c, false, false) + ")))";
  }

  // SELECT TOP n ... : LIMIT n, and with ORDER BY the rows that tie with the
  // last one too, as Access returns them. `own_order`: the member's ORDER BY
  // is its own (not a compound's).
  Status TopText(const SelectCore& c, bool own_order, std::string* out) {
    if (!c.limit.empty()) {
      return Status::NotSupported("not supported by this driver: TOP and LIMIT in one SELECT");
    }
    if (c.in_expression && (c.percent || (own_order && !c.order_terms.empty()))) {
      return TopInExpression(c, own_order, out);
    }
    std::string rows = TopRows(c);
    *out += CoreText(c, false, false);
    if (!own_order || c.order_terms.empty()) {
      if (own_order) *out += c.order;
      *out += " LIMIT " + rows;
      return Status::OK();
    }
    // Every key becomes a column of the member, and the rank of each row
    // among those keys counts the rows to keep: ranks up to n.
    std::string keys, window;
    for (size_t i = 0; i < c.order_terms.size(); ++i) {
      const OrderTerm& term = c.order_terms[i];
      std::string expr;
      HERBAL_RETURN_IF_ERROR(KeyOf(c, term, &expr));
      std::string key = "\"__top_key" + std::to_string(i + 1) + "\"";
      keys += ", " + expr + " AS " + key;
      window += (i ? ", " : "") + key + term.rest;
    }
    std::string inner = c.keyword + c.quantifier + Items(c) + keys + c.from + c.rest;
    *out += c.order;
    *out += " LIMIT (SELECT count(*) FROM (SELECT rank() OVER (ORDER BY " + window +
            ") AS \"__top_rank\" FROM (" + inner + ")) WHERE \"__top_rank\" <= " + rows + ")";
    return Status::OK();
  }

  // The key expression of an ORDER BY term: a column number or an alias
  // stands for its select item.
  Status KeyOf(const SelectCore& c, const OrderTerm& term, std::string* expr) {
    *expr = term.expr;
    if (term.position) {
      const size_t p = static_cast<size_t>(*term.position);
      for (size_t j = 0; j < p && j < c.items.size(); ++j) {
        if (c.items[j].star) {
          return Status::NotSupported(
              "not supported by this driver: TOP with ORDER BY a column number after *; "
              "name the column instead");
        }
      }
      if (p >= 1 && p <= c.items.size()) *expr = c.items[p - 1].expr;
    } else if (term.name) {
      for (const SelectItem& item : c.items) {
        if (!item.alias.empty() && EqualsIgnoreCase(item.alias, *term.name)) *expr = item.expr;
      }
    }
    return Status::OK();
  }

  // TOP in a subquery of an expression, which may refer to the query around
  // it: SQLite's LIMIT cannot, so the rows are numbered by their rank among
  // the keys (or in order, for PERCENT alone) and filtered, in a query that
  // gives the same columns their names back.
  Status TopInExpression(const SelectCore& c, bool own_order, std::string* out) {
    for (const SelectItem& item : c.items) {
      if (item.star) {
        return Status::NotSupported(
            "not supported by this driver: TOP with ORDER BY or PERCENT and * in a subquery; name "
            "the columns instead");
      }
    }
    std::string inner = c.keyword + c.quantifier, outer = "SELECT ", window;
    for (size_t i = 0; i < c.items.size(); ++i) {
      const std::string column = "\"__top_c" + std::to_string(i + 1) + "\"";
      inner += (i ? ", " : " ") + c.items[i].expr + " AS " + column;
      outer += (i ? ", " : "") + column + " AS " + DoubleQuotedName(c.items[i].name);
    }
    if (own_order) {
      for (size_t i = 0; i < c.order_terms.size(); ++i) {
        std::string expr;
        HERBAL_RETURN_IF_ERROR(KeyOf(c, c.order_terms[i], &expr));
        const std::string key = "\"__top_key" + std::to_string(i + 1) + "\"";
        inner += ", " + expr + " AS " + key;
        window += (i ? ", " : "") + key + c.order_terms[i].rest;
      }
    }
    inner += c.from + c.rest;
    const std::string rank =
        window.empty() ? "row_number() OVER ()" : "rank() OVER (ORDER BY " + window + ")";
    std::string rows = c.top_count;
    if (c.percent) {
      const std::string x = "(\"__top_count\" * " + c.top_count + " / 100.0)";
      rows = "CAST(" + x + " AS INTEGER) + (" + x + " > CAST(" + x + " AS INTEGER))";
    }
    *out += outer + " FROM (SELECT *, " + rank + " AS \"__top_rank\"" +
            (c.percent ? ", count(*) OVER () AS \"__top_count\"" : "") + " FROM (" + inner +
            ")) WHERE \"__top_rank\" <= " + rows + " ORDER BY \"__top_rank\"";
    return Status::OK();
  }

  Status Assemble(const std::vector<SelectCore>& cores, std::string* out) {
    if (cores.size() == 1) {
      const SelectCore& c = cores[0];
      if (!c.top) {
        *out += CoreText(c, true, true);
        return Status::OK();
      }
      *out += c.lead;
      return TopText(c, true, out);
    }
    for (size_t i = 0; i < cores.size(); ++i) {
      const SelectCore& c = cores[i];
      const bool last = i + 1 == cores.size();
      *out += c.operator_;
      if (!c.top) {
        *out += CoreText(c, !last, true);
      } else {
        // A member with TOP becomes a subquery, so that its LIMIT is its own.
        *out += c.lead + "SELECT * FROM (";
        HERBAL_RETURN_IF_ERROR(TopText(c, !last, out));
        *out += ")";
      }
      if (last) *out += c.order + c.limit;
    }
    return Status::OK();
  }

  Status CheckBudget(const std::string& out) const {
    if (out.size() <= budget_) return Status::OK();
    return Status::NotSupported(
        "not supported by this driver: a statement whose translation for SQLite exceeds " +
        std::to_string(budget_) + " bytes (nested TOP, ALL, ANY or SOME repeat parts of it)");
  }

  std::string_view sql_;
  const size_t budget_;
  std::vector<Token> tokens_;
  size_t index_ = 0;
  int depth_ = 0;
  int expression_depth_ = 0;
  bool number_parameters_ = false;
};

}  // namespace

herbal::Status TranslateAccessSql(std::string_view access_sql_utf8, std::string* sqlite_sql_utf8) {
  size_t bad = 0;
  if (!Utf8ToUtf16(access_sql_utf8, &bad)) {
    return Status::InvalidArgument("the SQL text is not valid UTF-8 (byte " +
                                   std::to_string(bad + 1) + ")");
  }
  return Translator(access_sql_utf8).Run(sqlite_sql_utf8);
}

}  // namespace herbal::driver::sql
