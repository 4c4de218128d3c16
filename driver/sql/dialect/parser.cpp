#include "driver/sql/dialect/parser.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "common/ascii.h"
#include "common/call_control.h"
#include "common/unicode.h"
#include "driver/sql/dialect/access_tokenizer.h"
#include "driver/sql/functions/access_dates.h"

namespace herbal::driver::sql {
namespace {

using syntax::CommonTable;
using syntax::Expr;
using syntax::ExprKind;
using syntax::ExprPtr;
using syntax::OrderTerm;
using syntax::Select;
using syntax::SelectCore;
using syntax::SelectItem;
using syntax::SelectPtr;
using syntax::Statement;
using syntax::TableRef;
using syntax::TableRefPtr;
using syntax::Window;

constexpr size_t kMaxTokenInMessage = 40;
constexpr int kMaxDepth = 200;

using syntax::kAdd;
using syntax::kAnd;
using syntax::kCompare;
using syntax::kConcat;
using syntax::kEqv;
using syntax::kImp;
using syntax::kIntDiv;
using syntax::kLowest;
using syntax::kMod;
using syntax::kMul;
using syntax::kNot;
using syntax::kOr;
using syntax::kPipe;
using syntax::kPower;
using syntax::kUnary;
using syntax::kXor;

// The binary operators: a symbol or a word, its binding strength and the
// operator the tree records.
struct BinaryOperator {
  std::string_view token;
  bool word;
  int precedence;
  std::string_view op;
};
constexpr BinaryOperator kBinaryOperators[] = {
    {"IMP", true, kImp, "IMP"},    {"EQV", true, kEqv, "EQV"},    {"XOR", true, kXor, "XOR"},
    {"OR", true, kOr, "OR"},       {"AND", true, kAnd, "AND"},    {"=", false, kCompare, "="},
    {"==", false, kCompare, "="},  {"<>", false, kCompare, "<>"}, {"!=", false, kCompare, "<>"},
    {"<", false, kCompare, "<"},   {"<=", false, kCompare, "<="}, {">", false, kCompare, ">"},
    {">=", false, kCompare, ">="}, {"&", false, kConcat, "&"},    {"|", false, kConcat, "|"},
    {"<<", false, kConcat, "<<"},  {">>", false, kConcat, ">>"},  {"+", false, kAdd, "+"},
    {"-", false, kAdd, "-"},       {"MOD", true, kMod, "MOD"},    {"\\", false, kIntDiv, "\\"},
    {"*", false, kMul, "*"},       {"/", false, kMul, "/"},       {"%", false, kMul, "%"},
    {"||", false, kPipe, "||"},    {"->", false, kPipe, "->"},    {"->>", false, kPipe, "->>"},
    {"^", false, kPower, "^"},
};

// Words that end an expression or a name list where they stand: a bare
// alias is never one of them.
constexpr std::string_view kReserved[] = {
    "ALL",       "AND",    "AS",       "ASC",         "BETWEEN", "BY",     "CASE",
    "CROSS",     "DESC",   "DISTINCT", "DISTINCTROW", "ELSE",    "END",    "ESCAPE",
    "EXCEPT",    "EXISTS", "FROM",     "FULL",        "GLOB",    "GROUP",  "HAVING",
    "IMP",       "IN",     "INNER",    "INTERSECT",   "INTO",    "IS",     "ISNULL",
    "JOIN",      "LEFT",   "LIKE",     "ALIKE",       "LIMIT",   "MATCH",  "MOD",
    "NATURAL",   "NOT",    "NOTNULL",  "NULL",        "OFFSET",  "ON",     "OR",
    "ORDER",     "OUTER",  "PIVOT",    "REGEXP",      "RIGHT",   "SELECT", "THEN",
    "TOP",       "UNION",  "USING",    "VALUES",      "WHEN",    "WHERE",  "WINDOW",
    "WITH",      "XOR",    "EQV",      "COLLATE",     "FILTER",  "OVER",   "PARAMETERS",
    "TRANSFORM",
};

bool IsReserved(std::string_view word) {
  for (std::string_view w : kReserved) {
    if (EqualsIgnoringAsciiCase(word, w)) return true;
  }
  return false;
}

struct Token {
  AccessToken kind = AccessToken::kEnd;
  std::string_view text;
  size_t offset = 0;
};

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

// {fn name(...)}: ODBC's scalar functions and the function this driver
// defines for each.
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
constexpr OdbcFunction kOdbcFunctions[] = {
    // String functions.
    {"ASCII", "asc", OdbcForm::kCall},
    {"CHAR", "chr", OdbcForm::kCall},
    {"CHAR_LENGTH", "len", OdbcForm::kCall},
    {"CHARACTER_LENGTH", "len", OdbcForm::kCall},
    {"CONCAT", "access_concat", OdbcForm::kCall},
    {"INSERT", "odbc_insert", OdbcForm::kCall},
    {"LCASE", "lcase", OdbcForm::kCall},
    {"LEFT", "left", OdbcForm::kCall},
    {"LENGTH", "odbc_length", OdbcForm::kCall},
    {"LOCATE", "odbc_locate", OdbcForm::kCall},
    {"LTRIM", "ltrim", OdbcForm::kCall},
    {"OCTET_LENGTH", "odbc_octet_length", OdbcForm::kCall},
    {"POSITION", "odbc_locate", OdbcForm::kPosition},
    {"REPEAT", "odbc_repeat", OdbcForm::kCall},
    {"REPLACE", "replace", OdbcForm::kCall},
    {"RIGHT", "right", OdbcForm::kCall},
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
    {"MOD", "access_mod", OdbcForm::kCall},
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

constexpr std::pair<std::string_view, std::string_view> kExtractFields[] = {
    {"YEAR", "year"}, {"MONTH", "month"},   {"DAY", "day"},
    {"HOUR", "hour"}, {"MINUTE", "minute"}, {"SECOND", "second"}};
constexpr std::pair<std::string_view, std::string_view> kIntervals[] = {
    {"SQL_TSI_SECOND", "s"},  {"SQL_TSI_MINUTE", "n"}, {"SQL_TSI_HOUR", "h"},
    {"SQL_TSI_DAY", "d"},     {"SQL_TSI_WEEK", "ww"},  {"SQL_TSI_MONTH", "m"},
    {"SQL_TSI_QUARTER", "q"}, {"SQL_TSI_YEAR", "yyyy"}};
constexpr std::pair<std::string_view, std::string_view> kConvertTypes[] = {
    {"SQL_BIGINT", "odbc_bigint"},   {"SQL_INTEGER", "clng"},        {"SQL_SMALLINT", "cint"},
    {"SQL_TINYINT", "cbyte"},        {"SQL_BIT", "cbool"},           {"SQL_DOUBLE", "cdbl"},
    {"SQL_FLOAT", "cdbl"},           {"SQL_REAL", "csng"},           {"SQL_NUMERIC", "cdbl"},
    {"SQL_DECIMAL", "cdbl"},         {"SQL_CHAR", "cstr"},           {"SQL_VARCHAR", "cstr"},
    {"SQL_LONGVARCHAR", "cstr"},     {"SQL_WCHAR", "cstr"},          {"SQL_WVARCHAR", "cstr"},
    {"SQL_WLONGVARCHAR", "cstr"},    {"SQL_DATE", "datevalue"},      {"SQL_TYPE_DATE", "datevalue"},
    {"SQL_TIME", "timevalue"},       {"SQL_TYPE_TIME", "timevalue"}, {"SQL_TIMESTAMP", "cdate"},
    {"SQL_TYPE_TIMESTAMP", "cdate"},
};

ExprPtr NewExpr(ExprKind kind, size_t offset) {
  auto e = std::make_unique<Expr>();
  e->kind = kind;
  e->offset = offset;
  return e;
}

class Parser {
 public:
  explicit Parser(std::string_view sql) : sql_(sql) {}

  Status Run(std::vector<Statement>* out) {
    HERBAL_RETURN_IF_ERROR(Tokenize());
    if (tokens_.size() == 1) return Status::SyntaxError("empty SQL statement");
    std::vector<Statement> statements;
    for (;;) {
      while (Cur().kind == AccessToken::kSemicolon) Advance();
      if (AtEnd()) break;
      Statement s;
      HERBAL_RETURN_IF_ERROR(ParseStatement(&s));
      s.number_parameters = has_repeats_;
      statements.push_back(std::move(s));
      if (AtEnd()) break;
      if (Cur().kind != AccessToken::kSemicolon) return Near(Cur());
    }
    if (statements.empty()) return Status::SyntaxError("empty SQL statement");
    *out = std::move(statements);
    return Status::OK();
  }

 private:
  // ---- tokens ----

  Status Tokenize() {
    size_t pos = 0;
    for (;;) {
      AccessToken kind;
      const size_t len = NextAccessToken(sql_, pos, &kind);
      if (kind != AccessToken::kSpace && kind != AccessToken::kComment) {
        tokens_.push_back({kind, sql_.substr(pos, len), pos});
        if (kind == AccessToken::kParameter && len > 4 && sql_[pos] == '?') {
          return Unrecognized(tokens_.back());
        }
        if (kind == AccessToken::kEnd) break;
      }
      pos += len;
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
    return t.kind == AccessToken::kName && EqualsIgnoringAsciiCase(t.text, word);
  }
  bool IsWord(std::string_view word) const { return IsWord(Cur(), word); }
  bool TakeWord(std::string_view word) {
    if (!IsWord(word)) return false;
    Advance();
    return true;
  }
  bool Take(AccessToken kind) {
    if (Cur().kind != kind) return false;
    Advance();
    return true;
  }
  static bool IsOp(const Token& t, std::string_view op) {
    return t.kind == AccessToken::kOperator && t.text == op;
  }
  bool IsNameToken(const Token& t) const {
    return t.kind == AccessToken::kName || t.kind == AccessToken::kBracketed ||
           t.kind == AccessToken::kBackquoted;
  }

  // ---- errors, worded as SQLite words them ----

  std::string At(const Token& t) const { return AtCharacter(sql_, t.offset); }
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
  Status Expect(AccessToken kind) {
    if (Cur().kind != kind) return Near(Cur());
    Advance();
    return Status::OK();
  }
  Status ExpectWord(std::string_view word) {
    if (!IsWord(word)) return Near(Cur());
    Advance();
    return Status::OK();
  }
  // The ) or } that closes `open`.
  Status Close(const Token& open, AccessToken kind) {
    if (Cur().kind == kind) {
      Advance();
      return Status::OK();
    }
    if (AtEnd()) {
      return Status::SyntaxError("incomplete SQL statement: the " + Quoted(open.text) + At(open) +
                                 " is not closed");
    }
    return Near(Cur());
  }
  Status Deeper() {
    if (++depth_ > kMaxDepth) {
      return Status::SyntaxError("expression nested too deeply (more than " +
                                 std::to_string(kMaxDepth) + " levels)" + At(Cur()));
    }
    return Status::OK();
  }

  // One name: bare, [bracketed] or `backquoted`, as its value.
  Status Name(std::string* name) {
    const Token& t = Cur();
    if (t.kind == AccessToken::kName) {
      *name = std::string(t.text);
    } else if (t.kind == AccessToken::kBracketed || t.kind == AccessToken::kBackquoted) {
      *name = std::string(t.text.substr(1, t.text.size() - 2));
    } else {
      return Near(t);
    }
    Advance();
    return Status::OK();
  }

  // ---- statements ----

  Status ParseStatement(Statement* s) {
    s->offset = Cur().offset;
    if (IsWord("PARAMETERS")) HERBAL_RETURN_IF_ERROR(ParseParameters(s));
    if (IsWord("EXPLAIN")) {
      Advance();
      s->explain = "EXPLAIN";
      if (IsWord("QUERY") && IsWord(Ahead(1), "PLAN")) {
        Advance();
        Advance();
        s->explain = "EXPLAIN QUERY PLAN";
      }
    }
    if (IsWord("TRANSFORM")) return ParseCrosstab(s);
    if (IsWord("WITH") && !WithStartsQuery()) return ParseRaw(s);
    if (IsWord("SELECT") || IsWord("WITH") || IsWord("VALUES")) {
      return ParseSelect(&s->select);
    }
    if (Cur().kind == AccessToken::kLeftBrace) {
      const Token& word = Ahead(1);
      if (word.kind == AccessToken::kParameter || IsWord(word, "CALL")) {
        return Status::NotSupported("not supported by this driver: procedure calls ({call ...})" +
                                    At(Cur()));
      }
    }
    if (!s->parameters.empty() || !s->explain.empty()) return Near(Cur());
    return ParseRaw(s);
  }

  // Whether WITH ... leads to a query, not to INSERT, UPDATE or DELETE: the
  // first of those words outside parentheses tells.
  bool WithStartsQuery() const {
    int depth = 0;
    for (size_t i = index_; i < tokens_.size(); ++i) {
      const Token& t = tokens_[i];
      if (t.kind == AccessToken::kLeftParen) ++depth;
      if (t.kind == AccessToken::kRightParen) --depth;
      if (t.kind == AccessToken::kSemicolon || t.kind == AccessToken::kEnd) break;
      if (depth != 0) continue;
      if (IsWord(t, "SELECT") || IsWord(t, "VALUES")) return true;
      if (IsWord(t, "INSERT") || IsWord(t, "UPDATE") || IsWord(t, "DELETE") ||
          IsWord(t, "REPLACE")) {
        return false;
      }
    }
    return true;
  }

  // Any other statement: its tokens, up to ';'.
  Status ParseRaw(Statement* s) {
    s->raw = true;
    int depth = 0;
    while (!AtEnd() && !(Cur().kind == AccessToken::kSemicolon && depth == 0)) {
      const Token& t = Cur();
      switch (t.kind) {
        case AccessToken::kUnterminated:
        case AccessToken::kIllegal:
          return Unrecognized(t);
        case AccessToken::kLeftParen:
          ++depth;
          s->raw_tokens.emplace_back(t.text);
          break;
        case AccessToken::kRightParen:
          if (--depth < 0) return Near(t);
          s->raw_tokens.emplace_back(t.text);
          break;
        case AccessToken::kBracketed:
        case AccessToken::kBackquoted:
          s->raw_tokens.push_back(QuotedSqlName(t.text.substr(1, t.text.size() - 2)));
          break;
        case AccessToken::kDoubleQuoted: {
          std::string text = Undoubled(t.text, '"');
          std::string quoted = "'";
          for (char c : text) {
            if (c == '\'') quoted += '\'';
            quoted += c;
          }
          s->raw_tokens.push_back(quoted + "'");
          break;
        }
        default:
          s->raw_tokens.emplace_back(t.text);
          break;
      }
      Advance();
    }
    return Status::OK();
  }

  // PARAMETERS name type [, name type] ;
  Status ParseParameters(Statement* s) {
    Advance();
    for (;;) {
      syntax::Parameter p;
      p.offset = Cur().offset;
      HERBAL_RETURN_IF_ERROR(Name(&p.name));
      // The type: words, with a size in parentheses (Text (255)).
      while (Cur().kind == AccessToken::kName) {
        if (!p.type.empty()) p.type += ' ';
        p.type += AsciiUppercased(Cur().text);
        Advance();
      }
      if (p.type.empty()) return NearWithReason(Cur(), "PARAMETERS needs a type for each name");
      if (Cur().kind == AccessToken::kLeftParen) {
        Advance();
        if (Cur().kind != AccessToken::kNumber) return Near(Cur());
        Advance();
        HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kRightParen));
      }
      s->parameters.push_back(std::move(p));
      if (Take(AccessToken::kComma)) continue;
      if (Take(AccessToken::kSemicolon)) return Status::OK();
      return Near(Cur());
    }
  }

  // TRANSFORM aggregate SELECT ... PIVOT expr [IN (v, ...)]
  Status ParseCrosstab(Statement* s) {
    Advance();
    s->crosstab = std::make_unique<syntax::Crosstab>();
    HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &s->crosstab->value));
    if (!IsWord("SELECT")) return Near(Cur());
    in_crosstab_ = true;
    HERBAL_RETURN_IF_ERROR(ParseSelect(&s->select));
    in_crosstab_ = false;
    if (!IsWord("PIVOT")) return NearWithReason(Cur(), "TRANSFORM needs PIVOT after its SELECT");
    Advance();
    HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, &s->crosstab->pivot));
    if (TakeWord("IN")) {
      const Token& open = Cur();
      HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kLeftParen));
      s->crosstab->has_pivot_values = true;
      for (;;) {
        ExprPtr v;
        HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &v));
        s->crosstab->pivot_values.push_back(std::move(v));
        if (!Take(AccessToken::kComma)) break;
      }
      HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
    }
    return Status::OK();
  }

  // ---- SELECT ----

  Status ParseSelect(SelectPtr* out) {
    HERBAL_RETURN_IF_ERROR(Deeper());
    auto select = std::make_unique<Select>();
    select->offset = Cur().offset;
    if (TakeWord("WITH")) {
      select->recursive = TakeWord("RECURSIVE");
      for (;;) {
        CommonTable cte;
        HERBAL_RETURN_IF_ERROR(Name(&cte.name));
        if (Cur().kind == AccessToken::kLeftParen) {
          const Token& open = Cur();
          Advance();
          for (;;) {
            std::string column;
            HERBAL_RETURN_IF_ERROR(Name(&column));
            cte.columns.push_back(std::move(column));
            if (!Take(AccessToken::kComma)) break;
          }
          HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
        }
        HERBAL_RETURN_IF_ERROR(ExpectWord("AS"));
        if (IsWord("NOT") && IsWord(Ahead(1), "MATERIALIZED")) {
          Advance();
          Advance();
          cte.materialized = "NOT MATERIALIZED";
        } else if (TakeWord("MATERIALIZED")) {
          cte.materialized = "MATERIALIZED";
        }
        const Token& open = Cur();
        HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kLeftParen));
        HERBAL_RETURN_IF_ERROR(ParseSelect(&cte.select));
        HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
        select->with.push_back(std::move(cte));
        if (!Take(AccessToken::kComma)) break;
      }
    }
    for (;;) {
      SelectCore core;
      HERBAL_RETURN_IF_ERROR(ParseCore(&core));
      // ORDER BY before UNION is the member's own (Access orders a member
      // with TOP by it); after the last member it is the whole query's.
      if (IsWord("ORDER") && IsWord(Ahead(1), "BY")) {
        Advance();
        Advance();
        HERBAL_RETURN_IF_ERROR(ParseOrderTerms(&core.order));
      }
      select->cores.push_back(std::move(core));
      std::string op;
      if (IsWord("UNION")) {
        Advance();
        op = TakeWord("ALL") ? "UNION ALL" : "UNION";
      } else if (TakeWord("INTERSECT")) {
        op = "INTERSECT";
      } else if (TakeWord("EXCEPT")) {
        op = "EXCEPT";
      } else {
        break;
      }
      if (!IsWord("SELECT") && !IsWord("VALUES")) return Near(Cur());
      select->operators.push_back(std::move(op));
    }
    select->order = std::move(select->cores.back().order);
    if (TakeWord("LIMIT")) {
      HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &select->limit));
      if (TakeWord("OFFSET")) {
        HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &select->offset_expr));
      } else if (Take(AccessToken::kComma)) {
        // LIMIT skip, count
        ExprPtr count;
        HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &count));
        select->offset_expr = std::move(select->limit);
        select->limit = std::move(count);
      }
    }
    for (SelectCore& core : select->cores) {
      if (core.top && select->limit) {
        return Status::NotSupported("not supported by this driver: TOP and LIMIT in one SELECT");
      }
    }
    --depth_;
    *out = std::move(select);
    return Status::OK();
  }

  Status ParseOrderTerms(std::vector<OrderTerm>* terms) {
    for (;;) {
      OrderTerm term;
      HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &term.expr));
      if (TakeWord("COLLATE")) {
        auto c = NewExpr(ExprKind::kCollate, term.expr->offset);
        HERBAL_RETURN_IF_ERROR(Name(&c->text));
        c->args.push_back(std::move(term.expr));
        term.expr = std::move(c);
      }
      if (TakeWord("DESC")) {
        term.desc = true;
      } else if (TakeWord("ASC")) {
        term.asc = true;
      }
      if (IsWord("NULLS")) {
        Advance();
        if (IsWord("FIRST") || IsWord("LAST")) {
          term.nulls = AsciiUppercased(Cur().text);
          Advance();
        } else {
          return Near(Cur());
        }
      }
      terms->push_back(std::move(term));
      if (!Take(AccessToken::kComma)) return Status::OK();
    }
  }

  Status ParseCore(SelectCore* c) {
    c->offset = Cur().offset;
    c->in_expression = expression_depth_ > 0;
    if (TakeWord("VALUES")) {
      c->values = true;
      for (;;) {
        const Token& open = Cur();
        HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kLeftParen));
        std::vector<ExprPtr> row;
        HERBAL_RETURN_IF_ERROR(ParseList(&row));
        HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
        c->rows.push_back(std::move(row));
        if (!Take(AccessToken::kComma)) return Status::OK();
      }
    }
    HERBAL_RETURN_IF_ERROR(ExpectWord("SELECT"));
    if (TakeWord("DISTINCT")) {
      c->distinct = true;
    } else if (TakeWord("ALL")) {
      c->all = true;
    } else if (TakeWord("DISTINCTROW")) {
      c->distinctrow = true;
    }
    if (IsWord("TOP")) HERBAL_RETURN_IF_ERROR(ParseTop(c));
    HERBAL_RETURN_IF_ERROR(ParseItems(c));
    if (IsWord("INTO")) {  // Access's make-table query
      return Status::ReadOnly(
          "the database is read-only: SELECT ... INTO statements are not allowed");
    }
    if (TakeWord("FROM")) {
      HERBAL_RETURN_IF_ERROR(ParseJoins(&c->from));
      if (c->distinctrow && CountTables(c->from) > 1) {
        return Status::NotSupported(
            "not supported by this driver: DISTINCTROW over more than one table");
      }
    }
    if (TakeWord("WHERE")) HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &c->where));
    if (IsWord("GROUP")) {
      Advance();
      HERBAL_RETURN_IF_ERROR(ExpectWord("BY"));
      HERBAL_RETURN_IF_ERROR(ParseList(&c->group));
    }
    if (TakeWord("HAVING")) HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &c->having));
    if (TakeWord("WINDOW")) {
      for (;;) {
        syntax::NamedWindow w;
        HERBAL_RETURN_IF_ERROR(Name(&w.name));
        HERBAL_RETURN_IF_ERROR(ExpectWord("AS"));
        HERBAL_RETURN_IF_ERROR(ParseWindowSpec(&w.window));
        c->windows.push_back(std::move(w));
        if (!Take(AccessToken::kComma)) break;
      }
    }
    return Status::OK();
  }

  static int CountTables(const std::vector<TableRefPtr>& refs) {
    int n = 0;
    for (const TableRefPtr& r : refs) {
      n += r->kind == TableRef::Kind::kGroup ? CountTables(r->members) : 1;
    }
    return n;
  }

  Status ParseTop(SelectCore* c) {
    Advance();
    const Token& count = Cur();
    if (count.kind != AccessToken::kNumber) {
      return NearWithReason(count, "TOP must be followed by a number of rows");
    }
    Advance();
    syntax::Top top;
    top.count = std::string(count.text);
    top.offset = count.offset;
    if (TakeWord("PERCENT")) {
      top.percent = true;
      const double p = std::strtod(top.count.c_str(), nullptr);
      if (count.text.substr(0, 2) == "0x" || count.text.substr(0, 2) == "0X" || !(p > 0) ||
          p > 100) {
        return NearWithReason(count, "TOP ... PERCENT takes a number above 0 and at most 100");
      }
    } else {
      bool digits = count.text.size() <= 18;
      for (char ch : count.text) digits = digits && ch >= '0' && ch <= '9';
      if (!digits || std::stoll(top.count) == 0) {
        return NearWithReason(count, "TOP takes a whole number of rows from 1 to 10^18");
      }
    }
    c->top = std::move(top);
    has_repeats_ = true;
    return Status::OK();
  }

  Status ParseItems(SelectCore* c) {
    for (;;) {
      SelectItem item;
      item.begin = Cur().offset;
      HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &item.expr));
      item.end = tokens_[index_ - 1].offset + tokens_[index_ - 1].text.size();
      if (item.expr->kind != ExprKind::kStar) {
        const bool as = TakeWord("AS");
        const Token& alias = Cur();
        if (alias.kind == AccessToken::kDoubleQuoted || alias.kind == AccessToken::kString) {
          item.alias = Undoubled(alias.text, alias.text[0]);
          Advance();
        } else if (alias.kind == AccessToken::kBracketed ||
                   alias.kind == AccessToken::kBackquoted ||
                   (alias.kind == AccessToken::kName && !IsReserved(alias.text))) {
          HERBAL_RETURN_IF_ERROR(Name(&item.alias));
        } else if (as) {
          return Near(alias);
        }
      }
      c->items.push_back(std::move(item));
      if (!Take(AccessToken::kComma)) return Status::OK();
    }
  }

  // FROM's members and their joins.
  Status ParseJoins(std::vector<TableRefPtr>* refs) {
    std::string join;
    for (;;) {
      if (Cur().kind == AccessToken::kLeftBrace && IsWord(Ahead(1), "OJ")) {
        // {oj a LEFT OUTER JOIN b ON ...}: the joins as if written bare.
        const Token& open = Cur();
        Advance();
        Advance();
        std::vector<TableRefPtr> inner;
        HERBAL_RETURN_IF_ERROR(ParseJoins(&inner));
        HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightBrace));
        if (!inner.empty()) inner[0]->join = join;
        for (TableRefPtr& r : inner) refs->push_back(std::move(r));
      } else {
        TableRefPtr ref;
        HERBAL_RETURN_IF_ERROR(ParseTableRef(&ref));
        ref->join = join;
        if (!join.empty() && join != ",") {
          if (TakeWord("ON")) {
            HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &ref->on));
          } else if (TakeWord("USING")) {
            const Token& open = Cur();
            HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kLeftParen));
            for (;;) {
              std::string column;
              HERBAL_RETURN_IF_ERROR(Name(&column));
              ref->using_columns.push_back(std::move(column));
              if (!Take(AccessToken::kComma)) break;
            }
            HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
          }
        }
        refs->push_back(std::move(ref));
      }
      if (!ParseJoinOperator(&join)) return Status::OK();
    }
  }

  // , [NATURAL] [LEFT|RIGHT|FULL [OUTER]|INNER|CROSS] JOIN
  bool ParseJoinOperator(std::string* join) {
    if (Take(AccessToken::kComma)) {
      *join = ",";
      return true;
    }
    const size_t mark = index_;
    std::string words;
    auto add = [&](std::string_view w) {
      if (!words.empty()) words += ' ';
      words += w;
    };
    if (TakeWord("NATURAL")) add("NATURAL");
    if (TakeWord("LEFT")) {
      add("LEFT");
    } else if (TakeWord("RIGHT")) {
      add("RIGHT");
    } else if (TakeWord("FULL")) {
      add("FULL");
    }
    if (TakeWord("OUTER")) add("OUTER");
    if (TakeWord("INNER")) {
      add("INNER");
    } else if (TakeWord("CROSS")) {
      add("CROSS");
    }
    if (TakeWord("JOIN")) {
      add("JOIN");
      *join = words;
      return true;
    }
    index_ = mark;
    return false;
  }

  Status ParseTableRef(TableRefPtr* out) {
    auto ref = std::make_unique<TableRef>();
    ref->offset = Cur().offset;
    if (Cur().kind == AccessToken::kLeftParen) {
      const Token& open = Cur();
      if (IsWord(Ahead(1), "SELECT") || IsWord(Ahead(1), "WITH") || IsWord(Ahead(1), "VALUES")) {
        Advance();
        ref->kind = TableRef::Kind::kSubquery;
        HERBAL_RETURN_IF_ERROR(ParseSelect(&ref->select));
        HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
      } else {
        // Access nests its joins: (a INNER JOIN b ON ...) INNER JOIN c ON ...
        HERBAL_RETURN_IF_ERROR(Deeper());
        Advance();
        ref->kind = TableRef::Kind::kGroup;
        HERBAL_RETURN_IF_ERROR(ParseJoins(&ref->members));
        HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
        --depth_;
      }
    } else {
      if (!IsNameToken(Cur()) || (Cur().kind == AccessToken::kName && IsReserved(Cur().text))) {
        return Near(Cur());
      }
      std::string name;
      HERBAL_RETURN_IF_ERROR(Name(&name));
      ref->parts.push_back(std::move(name));
      while (Cur().kind == AccessToken::kDot && IsNameToken(Ahead(1))) {
        Advance();
        HERBAL_RETURN_IF_ERROR(Name(&name));
        ref->parts.push_back(std::move(name));
      }
      if (Cur().kind == AccessToken::kLeftParen) {
        const Token& open = Cur();
        Advance();
        ref->kind = TableRef::Kind::kFunction;
        if (Cur().kind != AccessToken::kRightParen) HERBAL_RETURN_IF_ERROR(ParseList(&ref->args));
        HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
      }
    }
    const bool as = TakeWord("AS");
    if (Cur().kind == AccessToken::kBracketed || Cur().kind == AccessToken::kBackquoted ||
        (Cur().kind == AccessToken::kName && !IsReserved(Cur().text))) {
      HERBAL_RETURN_IF_ERROR(Name(&ref->alias));
    } else if (as &&
               (Cur().kind == AccessToken::kDoubleQuoted || Cur().kind == AccessToken::kString)) {
      ref->alias = Undoubled(Cur().text, Cur().text[0]);
      Advance();
    } else if (as) {
      return Near(Cur());
    }
    *out = std::move(ref);
    return Status::OK();
  }

  // OVER's (...): [base] [PARTITION BY ...] [ORDER BY ...] [frame]
  Status ParseWindowSpec(Window* w) {
    const Token& open = Cur();
    HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kLeftParen));
    w->has_spec = true;
    if (IsNameToken(Cur()) && !IsWord("PARTITION") && !IsWord("ORDER") && !IsWord("ROWS") &&
        !IsWord("RANGE") && !IsWord("GROUPS")) {
      HERBAL_RETURN_IF_ERROR(Name(&w->name));
    }
    if (IsWord("PARTITION")) {
      Advance();
      HERBAL_RETURN_IF_ERROR(ExpectWord("BY"));
      HERBAL_RETURN_IF_ERROR(ParseList(&w->partition));
    }
    if (IsWord("ORDER")) {
      Advance();
      HERBAL_RETURN_IF_ERROR(ExpectWord("BY"));
      HERBAL_RETURN_IF_ERROR(ParseOrderTerms(&w->order));
    }
    if (IsWord("ROWS") || IsWord("RANGE") || IsWord("GROUPS")) {
      w->frame_unit = AsciiUppercased(Cur().text);
      Advance();
      if (TakeWord("BETWEEN")) {
        w->between = true;
        HERBAL_RETURN_IF_ERROR(ParseFrameBound(&w->start_kind, &w->start));
        HERBAL_RETURN_IF_ERROR(ExpectWord("AND"));
        HERBAL_RETURN_IF_ERROR(ParseFrameBound(&w->end_kind, &w->end));
      } else {
        HERBAL_RETURN_IF_ERROR(ParseFrameBound(&w->start_kind, &w->start));
      }
      if (TakeWord("EXCLUDE")) {
        if (IsWord("NO") && IsWord(Ahead(1), "OTHERS")) {
          w->exclude = "NO OTHERS";
        } else if (IsWord("CURRENT") && IsWord(Ahead(1), "ROW")) {
          w->exclude = "CURRENT ROW";
        } else if (IsWord("GROUP") || IsWord("TIES")) {
          w->exclude = AsciiUppercased(Cur().text);
          Advance();
        } else {
          return Near(Cur());
        }
        if (w->exclude.find(' ') != std::string::npos) {
          Advance();
          Advance();
        }
      }
    }
    return Close(open, AccessToken::kRightParen);
  }

  Status ParseFrameBound(std::string* kind, ExprPtr* value) {
    if (IsWord("UNBOUNDED")) {
      Advance();
      if (IsWord("PRECEDING") || IsWord("FOLLOWING")) {
        *kind = "UNBOUNDED " + AsciiUppercased(Cur().text);
        Advance();
        return Status::OK();
      }
      return Near(Cur());
    }
    if (IsWord("CURRENT")) {
      Advance();
      HERBAL_RETURN_IF_ERROR(ExpectWord("ROW"));
      *kind = "CURRENT ROW";
      return Status::OK();
    }
    HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, value));
    if (IsWord("PRECEDING") || IsWord("FOLLOWING")) {
      *kind = AsciiUppercased(Cur().text);
      Advance();
      return Status::OK();
    }
    return Near(Cur());
  }

  // ---- expressions ----

  Status ParseList(std::vector<ExprPtr>* list) {
    for (;;) {
      if (ShouldStopCall()) return Status::Timeout(kCallStoppedMessage);
      ExprPtr e;
      HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &e));
      list->push_back(std::move(e));
      if (!Take(AccessToken::kComma)) return Status::OK();
    }
  }

  const BinaryOperator* PeekBinary() const {
    const Token& t = Cur();
    if (t.kind != AccessToken::kOperator && t.kind != AccessToken::kName) return nullptr;
    for (const BinaryOperator& op : kBinaryOperators) {
      if (op.word ? IsWord(t, op.token)
                  : (t.kind == AccessToken::kOperator && t.text == op.token)) {
        return &op;
      }
    }
    return nullptr;
  }

  static bool IsQuantifier(const Token& t) {
    return IsWord(t, "ALL") || IsWord(t, "ANY") || IsWord(t, "SOME");
  }

  // Precedence climbing; a run of operators of one strength becomes one
  // node with every operand, so that long chains (a & b & c ...) cost no
  // depth here or in the passes after.
  Status ParseExpr(int min, ExprPtr* out) {
    HERBAL_RETURN_IF_ERROR(Deeper());
    ExprPtr left;
    HERBAL_RETURN_IF_ERROR(ParseUnary(&left));
    for (;;) {
      // A long run of operators is the statement's longest loop: a call
      // stopped meanwhile (deadline, cancel) ends it.
      if (ShouldStopCall()) return Status::Timeout(kCallStoppedMessage);
      if (min <= kCompare && IsPostfixCompare()) {
        HERBAL_RETURN_IF_ERROR(ParsePostfixCompare(&left));
        continue;
      }
      const BinaryOperator* op = PeekBinary();
      if (op == nullptr || op->precedence < min) break;
      if (op->precedence == kCompare && IsQuantifier(Ahead(1)) &&
          Ahead(2).kind == AccessToken::kLeftParen) {
        HERBAL_RETURN_IF_ERROR(ParseQuantified(std::string(op->op), &left));
        continue;
      }
      Advance();
      ExprPtr right;
      HERBAL_RETURN_IF_ERROR(ParseExpr(op->precedence + 1, &right));
      // A comparison never chains into one node: a = b = c compares a = b
      // with c, as each pair needs its own typing.
      if (left->kind == ExprKind::kBinary && !left->parenthesized &&
          left->number == op->precedence && op->precedence != kCompare) {
        left->parts.emplace_back(op->op);
        left->args.push_back(std::move(right));
        continue;
      }
      auto node = NewExpr(ExprKind::kBinary, left->offset);
      node->number = op->precedence;
      node->parts.emplace_back(op->op);
      node->args.push_back(std::move(left));
      node->args.push_back(std::move(right));
      left = std::move(node);
    }
    --depth_;
    *out = std::move(left);
    return Status::OK();
  }

  bool IsPostfixCompare() const {
    const Token& t = Cur();
    if (t.kind != AccessToken::kName) return false;
    const Token& u = IsWord(t, "NOT") ? Ahead(1) : t;
    if (IsWord(u, "IN") || IsWord(u, "BETWEEN") || IsWord(u, "LIKE") || IsWord(u, "ALIKE") ||
        IsWord(u, "GLOB") || IsWord(u, "REGEXP") || IsWord(u, "MATCH")) {
      return true;
    }
    if (&u != &t) return IsWord(u, "NULL");
    return IsWord(t, "IS") || IsWord(t, "ISNULL") || IsWord(t, "NOTNULL") || IsWord(t, "COLLATE");
  }

  // x [NOT] IN ..., [NOT] BETWEEN, [NOT] LIKE ..., IS [NOT] ..., ISNULL,
  // NOTNULL, NOT NULL, COLLATE name.
  Status ParsePostfixCompare(ExprPtr* left) {
    const size_t offset = (*left)->offset;
    if (TakeWord("COLLATE")) {
      auto c = NewExpr(ExprKind::kCollate, offset);
      HERBAL_RETURN_IF_ERROR(Name(&c->text));
      c->args.push_back(std::move(*left));
      *left = std::move(c);
      return Status::OK();
    }
    if (TakeWord("ISNULL") || (IsWord("NOT") && IsWord(Ahead(1), "NULL"))) {
      if (IsWord("NOT")) {
        Advance();
        Advance();
        auto e = NewExpr(ExprKind::kIsNull, offset);
        e->negated = true;
        e->args.push_back(std::move(*left));
        *left = std::move(e);
        return Status::OK();
      }
      auto e = NewExpr(ExprKind::kIsNull, offset);
      e->args.push_back(std::move(*left));
      *left = std::move(e);
      return Status::OK();
    }
    if (TakeWord("NOTNULL")) {
      auto e = NewExpr(ExprKind::kIsNull, offset);
      e->negated = true;
      e->args.push_back(std::move(*left));
      *left = std::move(e);
      return Status::OK();
    }
    if (TakeWord("IS")) {
      auto e = NewExpr(ExprKind::kIs, offset);
      e->negated = TakeWord("NOT");
      e->op = "IS";
      if (IsWord("DISTINCT") && IsWord(Ahead(1), "FROM")) {
        Advance();
        Advance();
        e->op = "IS DISTINCT FROM";
      }
      ExprPtr right;
      HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, &right));
      if (e->op == "IS" && right->kind == ExprKind::kNull) {
        e->kind = ExprKind::kIsNull;
        e->args.push_back(std::move(*left));
      } else {
        e->args.push_back(std::move(*left));
        e->args.push_back(std::move(right));
      }
      *left = std::move(e);
      return Status::OK();
    }
    const bool negated = TakeWord("NOT");
    if (TakeWord("IN")) {
      auto e = NewExpr(ExprKind::kInList, offset);
      e->negated = negated;
      e->args.push_back(std::move(*left));
      if (Cur().kind == AccessToken::kLeftParen) {
        const Token& open = Cur();
        Advance();
        if (IsWord("SELECT") || IsWord("WITH") || IsWord("VALUES")) {
          e->kind = ExprKind::kInSelect;
          ++expression_depth_;
          HERBAL_RETURN_IF_ERROR(ParseSelect(&e->select));
          --expression_depth_;
        } else if (Cur().kind != AccessToken::kRightParen) {
          HERBAL_RETURN_IF_ERROR(ParseList(&e->args));
        }
        HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
      } else {
        e->kind = ExprKind::kInTable;
        std::string name;
        HERBAL_RETURN_IF_ERROR(Name(&name));
        e->parts.push_back(std::move(name));
        while (Take(AccessToken::kDot)) {
          HERBAL_RETURN_IF_ERROR(Name(&name));
          e->parts.push_back(std::move(name));
        }
      }
      *left = std::move(e);
      return Status::OK();
    }
    if (TakeWord("BETWEEN")) {
      auto e = NewExpr(ExprKind::kBetween, offset);
      e->negated = negated;
      e->args.push_back(std::move(*left));
      ExprPtr low, high;
      HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, &low));
      HERBAL_RETURN_IF_ERROR(ExpectWord("AND"));
      HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, &high));
      e->args.push_back(std::move(low));
      e->args.push_back(std::move(high));
      *left = std::move(e);
      return Status::OK();
    }
    // LIKE and its kin.
    auto e = NewExpr(ExprKind::kLike, offset);
    e->negated = negated;
    e->op = AsciiUppercased(Cur().text);
    Advance();
    e->args.push_back(std::move(*left));
    ExprPtr pattern;
    HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, &pattern));
    e->args.push_back(std::move(pattern));
    if (TakeWord("ESCAPE")) {
      ExprPtr escape;
      HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, &escape));
      e->args.push_back(std::move(escape));
    } else if (Cur().kind == AccessToken::kLeftBrace && IsWord(Ahead(1), "ESCAPE")) {
      Advance();
      Advance();
      ExprPtr escape;
      HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, &escape));
      e->args.push_back(std::move(escape));
      HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kRightBrace));
    }
    *left = std::move(e);
    return Status::OK();
  }

  // x op ALL|ANY|SOME (subquery)
  Status ParseQuantified(std::string op, ExprPtr* left) {
    Advance();
    auto e = NewExpr(ExprKind::kQuantified, (*left)->offset);
    e->op = std::move(op);
    e->text = IsWord("ALL") ? "ALL" : "ANY";
    Advance();
    const Token& open = Cur();
    Advance();
    if (!IsWord("SELECT") && !IsWord("WITH") && !IsWord("VALUES")) return Near(Cur());
    ++expression_depth_;
    HERBAL_RETURN_IF_ERROR(ParseSelect(&e->select));
    --expression_depth_;
    HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
    e->args.push_back(std::move(*left));
    has_repeats_ = true;
    *left = std::move(e);
    return Status::OK();
  }

  Status ParseUnary(ExprPtr* out) {
    const Token& t = Cur();
    if (IsWord(t, "NOT")) {
      Advance();
      auto e = NewExpr(ExprKind::kUnary, t.offset);
      e->op = "NOT";
      ExprPtr operand;
      HERBAL_RETURN_IF_ERROR(ParseExpr(kNot, &operand));
      e->args.push_back(std::move(operand));
      *out = std::move(e);
      return Status::OK();
    }
    if (IsOp(t, "-") || IsOp(t, "+") || IsOp(t, "~")) {
      Advance();
      auto e = NewExpr(ExprKind::kUnary, t.offset);
      e->op = std::string(t.text);
      ExprPtr operand;
      HERBAL_RETURN_IF_ERROR(ParseExpr(kUnary, &operand));
      e->args.push_back(std::move(operand));
      *out = std::move(e);
      return Status::OK();
    }
    return ParsePrimary(out);
  }

  Status ParsePrimary(ExprPtr* out) {
    const Token& t = Cur();
    switch (t.kind) {
      case AccessToken::kNumber: {
        auto e = NewExpr(ExprKind::kNumber, t.offset);
        e->text = std::string(t.text);
        Advance();
        *out = std::move(e);
        return Status::OK();
      }
      case AccessToken::kString:
      case AccessToken::kDoubleQuoted: {
        auto e = NewExpr(ExprKind::kText, t.offset);
        e->text = Undoubled(t.text, t.text[0]);
        Advance();
        *out = std::move(e);
        return Status::OK();
      }
      case AccessToken::kBlob: {
        auto e = NewExpr(ExprKind::kBlob, t.offset);
        e->text = std::string(t.text.substr(2, t.text.size() - 3));
        Advance();
        *out = std::move(e);
        return Status::OK();
      }
      case AccessToken::kParameter: {
        auto e = NewExpr(ExprKind::kParameter, t.offset);
        if (t.text == "?") {
          e->number = ++bare_parameters_;
        } else {
          e->text = std::string(t.text);  // ?NNN, :name, @name, $name as written
        }
        Advance();
        *out = std::move(e);
        return Status::OK();
      }
      case AccessToken::kDate: {
        std::string_view inner = t.text.substr(1, t.text.size() - 2);
        auto value = ParseAccessDate(inner);
        if (!value) {
          return Status::SyntaxError(
              "invalid date literal " + Quoted(t.text) +
              " (Access reads #m/d/yyyy#, #yyyy-mm-dd# or a time such as #10:30:00 PM#)" + At(t));
        }
        auto e = NewExpr(ExprKind::kDate, t.offset);
        e->text = EngineDateText(*value);
        Advance();
        *out = std::move(e);
        return Status::OK();
      }
      case AccessToken::kBracketed:
      case AccessToken::kBackquoted:
      case AccessToken::kName:
        return ParseNamePrimary(out);
      case AccessToken::kLeftParen:
        return ParseParenthesized(out);
      case AccessToken::kLeftBrace:
        return ParseEscape(out);
      case AccessToken::kOperator:
        if (t.text == "*") {
          auto e = NewExpr(ExprKind::kStar, t.offset);
          Advance();
          *out = std::move(e);
          return Status::OK();
        }
        return Near(t);
      default:
        return Near(t);
    }
  }

  Status ParseParenthesized(ExprPtr* out) {
    const Token& open = Cur();
    Advance();
    if (IsWord("SELECT") || IsWord("WITH") || IsWord("VALUES")) {
      auto e = NewExpr(ExprKind::kSubquery, open.offset);
      ++expression_depth_;
      HERBAL_RETURN_IF_ERROR(ParseSelect(&e->select));
      --expression_depth_;
      HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
      *out = std::move(e);
      return Status::OK();
    }
    ExprPtr inner;
    HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &inner));
    if (Cur().kind == AccessToken::kComma) {
      // A row value: (a, b) = (1, 2).
      auto row = NewExpr(ExprKind::kCall, open.offset);
      row->args.push_back(std::move(inner));
      Advance();
      HERBAL_RETURN_IF_ERROR(ParseList(&row->args));
      HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
      *out = std::move(row);
      return Status::OK();
    }
    HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
    inner->parenthesized = true;
    *out = std::move(inner);
    return Status::OK();
  }

  Status ParseNamePrimary(ExprPtr* out) {
    const Token& t = Cur();
    const Token& next = Ahead(1);
    const bool call = t.kind == AccessToken::kName && next.kind == AccessToken::kLeftParen;
    if (t.kind == AccessToken::kName) {
      const bool member = next.kind == AccessToken::kDot || IsOp(next, "!");
      if (!call && !member) {
        if (IsWord(t, "TRUE") || IsWord(t, "YES") || IsWord(t, "FALSE") || IsWord(t, "NO")) {
          auto e = NewExpr(ExprKind::kBoolean, t.offset);
          e->number = IsWord(t, "TRUE") || IsWord(t, "YES") ? -1 : 0;
          Advance();
          *out = std::move(e);
          return Status::OK();
        }
        if (IsWord(t, "NULL")) {
          *out = NewExpr(ExprKind::kNull, t.offset);
          Advance();
          return Status::OK();
        }
      }
      if (IsWord(t, "CASE")) return ParseCase(out);
      if (IsWord(t, "EXISTS") && call) {
        auto e = NewExpr(ExprKind::kExists, t.offset);
        Advance();
        const Token& open = Cur();
        Advance();
        ++expression_depth_;
        HERBAL_RETURN_IF_ERROR(ParseSelect(&e->select));
        --expression_depth_;
        HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
        *out = std::move(e);
        return Status::OK();
      }
      if (IsWord(t, "CAST") && call) {
        auto e = NewExpr(ExprKind::kCast, t.offset);
        Advance();
        const Token& open = Cur();
        Advance();
        ExprPtr value;
        HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &value));
        e->args.push_back(std::move(value));
        HERBAL_RETURN_IF_ERROR(ExpectWord("AS"));
        while (Cur().kind == AccessToken::kName || Cur().kind == AccessToken::kLeftParen) {
          if (Cur().kind == AccessToken::kLeftParen) {
            // VARCHAR(10), DECIMAL(10, 2)
            const Token& type_open = Cur();
            Advance();
            e->text += "(";
            for (;;) {
              if (Cur().kind != AccessToken::kNumber) return Near(Cur());
              e->text += std::string(Cur().text);
              Advance();
              if (!Take(AccessToken::kComma)) break;
              e->text += ", ";
            }
            HERBAL_RETURN_IF_ERROR(Close(type_open, AccessToken::kRightParen));
            e->text += ")";
            break;
          }
          if (!e->text.empty()) e->text += ' ';
          e->text += std::string(Cur().text);
          Advance();
        }
        if (e->text.empty()) return Near(Cur());
        HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
        *out = std::move(e);
        return Status::OK();
      }
      if (call) return ParseCall(out);
      if (IsReserved(t.text)) return Near(t);
    }
    // A column: name(.name)*, with Access's ! between a table and a field,
    // or name.* for every column of a table.
    auto e = NewExpr(ExprKind::kColumn, t.offset);
    std::string part;
    HERBAL_RETURN_IF_ERROR(Name(&part));
    e->parts.push_back(std::move(part));
    for (;;) {
      const Token& sep = Cur();
      const Token& after = Ahead(1);
      const bool dot = sep.kind == AccessToken::kDot;
      const bool bang = IsOp(sep, "!") && IsNameToken(after);
      if (!dot && !bang) break;
      Advance();
      if (dot && IsOp(Cur(), "*")) {
        Advance();
        e->kind = ExprKind::kStar;
        break;
      }
      HERBAL_RETURN_IF_ERROR(Name(&part));
      e->parts.push_back(std::move(part));
    }
    *out = std::move(e);
    return Status::OK();
  }

  Status ParseCase(ExprPtr* out) {
    const Token& start = Cur();
    Advance();
    auto e = NewExpr(ExprKind::kCase, start.offset);
    if (!IsWord("WHEN")) {
      ExprPtr operand;
      HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &operand));
      e->args.push_back(std::move(operand));
      e->has_operand = true;
    }
    while (TakeWord("WHEN")) {
      ExprPtr when, then;
      HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &when));
      HERBAL_RETURN_IF_ERROR(ExpectWord("THEN"));
      HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &then));
      e->args.push_back(std::move(when));
      e->args.push_back(std::move(then));
    }
    if (TakeWord("ELSE")) {
      ExprPtr otherwise;
      HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &otherwise));
      e->args.push_back(std::move(otherwise));
      e->has_else = true;
    }
    if (!IsWord("END")) return NearWithReason(Cur(), "CASE without END");
    Advance();
    *out = std::move(e);
    return Status::OK();
  }

  // name([DISTINCT] args | *) [FILTER (WHERE ...)] [OVER ...]
  Status ParseCall(ExprPtr* out) {
    const Token& name = Cur();
    auto e = NewExpr(ExprKind::kCall, name.offset);
    e->text = std::string(name.text);
    Advance();
    const Token& open = Cur();
    Advance();
    if (IsOp(Cur(), "*") && Ahead(1).kind == AccessToken::kRightParen) {
      e->star = true;
      Advance();
    } else if (Cur().kind != AccessToken::kRightParen) {
      if (TakeWord("DISTINCT")) e->distinct = true;
      HERBAL_RETURN_IF_ERROR(ParseList(&e->args));
    }
    HERBAL_RETURN_IF_ERROR(Close(open, AccessToken::kRightParen));
    if (IsWord("FILTER") && Ahead(1).kind == AccessToken::kLeftParen) {
      Advance();
      const Token& filter_open = Cur();
      Advance();
      HERBAL_RETURN_IF_ERROR(ExpectWord("WHERE"));
      HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &e->filter));
      HERBAL_RETURN_IF_ERROR(Close(filter_open, AccessToken::kRightParen));
    }
    if (TakeWord("OVER")) {
      e->window = std::make_unique<Window>();
      if (Cur().kind == AccessToken::kLeftParen) {
        HERBAL_RETURN_IF_ERROR(ParseWindowSpec(e->window.get()));
      } else {
        HERBAL_RETURN_IF_ERROR(Name(&e->window->name));
      }
    }
    *out = std::move(e);
    return Status::OK();
  }

  // ---- ODBC escapes ----

  Status ParseEscape(ExprPtr* out) {
    const Token& open = Cur();
    const Token& word = Ahead(1);
    if (word.kind == AccessToken::kParameter || IsWord(word, "CALL")) {
      return Status::NotSupported("not supported by this driver: procedure calls ({call ...})" +
                                  At(open));
    }
    if (word.kind != AccessToken::kName) return Near(word);
    const std::string kind = AsciiUppercased(word.text);
    Advance();
    Advance();
    if (kind == "FN") {
      HERBAL_RETURN_IF_ERROR(ParseOdbcFunction(out));
    } else if (kind == "D" || kind == "T" || kind == "TS") {
      const Token& literal = Cur();
      if (literal.kind != AccessToken::kString) return Near(literal);
      const OdbcDateKind date_kind = kind == "D"   ? OdbcDateKind::kDate
                                     : kind == "T" ? OdbcDateKind::kTime
                                                   : OdbcDateKind::kTimestamp;
      auto value = ParseOdbcDate(Undoubled(literal.text, '\''), date_kind);
      if (!value) {
        static constexpr std::string_view kForms[] = {"'yyyy-mm-dd'", "'hh:mm:ss'",
                                                      "'yyyy-mm-dd hh:mm:ss'"};
        return Status::SyntaxError("invalid {" + AsciiUppercased(word.text) + " ...} value " +
                                   Quoted(literal.text) + " (ODBC writes " +
                                   std::string(kForms[static_cast<int>(date_kind)]) + ")" +
                                   At(literal));
      }
      auto e = NewExpr(ExprKind::kDate, open.offset);
      e->text = EngineDateText(*value);
      Advance();
      *out = std::move(e);
    } else if (kind == "ESCAPE") {
      return NearWithReason(word, "{escape ...} belongs after a LIKE pattern");
    } else if (kind == "OJ") {
      return NearWithReason(word, "{oj ...} belongs in FROM");
    } else {
      return Status::SyntaxError("unknown ODBC escape {" + std::string(word.text) + " ...}" +
                                 At(open));
    }
    return Close(open, AccessToken::kRightBrace);
  }

  static const OdbcFunction* FindOdbcFunction(std::string_view name) {
    for (const OdbcFunction& f : kOdbcFunctions) {
      if (EqualsIgnoringAsciiCase(f.odbc, name)) return &f;
    }
    return nullptr;
  }

  static ExprPtr Call(std::string_view name, size_t offset) {
    auto e = NewExpr(ExprKind::kCall, offset);
    e->text = std::string(name);
    return e;
  }

  Status ParseArguments(Expr* call) {
    const Token& open = Cur();
    HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kLeftParen));
    if (Cur().kind != AccessToken::kRightParen) HERBAL_RETURN_IF_ERROR(ParseList(&call->args));
    return Close(open, AccessToken::kRightParen);
  }

  // {fn name(args)}: the ODBC name becomes the function this driver defines.
  Status ParseOdbcFunction(ExprPtr* out) {
    const Token& name = Cur();
    if (name.kind != AccessToken::kName) return Near(name);
    const OdbcFunction* f = FindOdbcFunction(name.text);
    if (f == nullptr) return ParseExpr(kLowest, out);  // any other function, as written
    Advance();
    const bool has_args = Cur().kind == AccessToken::kLeftParen;
    auto e = Call(f->target, name.offset);
    switch (f->form) {
      case OdbcForm::kCall:
        if (!has_args) return Near(Cur());
        HERBAL_RETURN_IF_ERROR(ParseArguments(e.get()));
        break;
      case OdbcForm::kNiladic:
        if (has_args) HERBAL_RETURN_IF_ERROR(ParseArguments(e.get()));
        break;
      case OdbcForm::kExtract: {
        // EXTRACT(YEAR FROM x) -> year(x).
        HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kLeftParen));
        const Token& field = Cur();
        for (const auto& [odbc, fn] : kExtractFields) {
          if (IsWord(field, odbc)) e->text = std::string(fn);
        }
        if (e->text.empty()) {
          return NearWithReason(field, "EXTRACT takes YEAR, MONTH, DAY, HOUR, MINUTE or SECOND");
        }
        Advance();
        HERBAL_RETURN_IF_ERROR(ExpectWord("FROM"));
        ExprPtr value;
        HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &value));
        e->args.push_back(std::move(value));
        HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kRightParen));
        break;
      }
      case OdbcForm::kPosition: {
        // POSITION(a IN b) -> odbc_locate(a, b).
        HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kLeftParen));
        ExprPtr needle, haystack;
        HERBAL_RETURN_IF_ERROR(ParseExpr(kCompare + 1, &needle));
        HERBAL_RETURN_IF_ERROR(ExpectWord("IN"));
        HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &haystack));
        e->args.push_back(std::move(needle));
        e->args.push_back(std::move(haystack));
        HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kRightParen));
        break;
      }
      case OdbcForm::kTimestampAdd:
      case OdbcForm::kTimestampDiff: {
        // TIMESTAMPADD(SQL_TSI_DAY, n, t) -> dateadd('d', n, t).
        HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kLeftParen));
        const Token& interval = Cur();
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
        auto unit = NewExpr(ExprKind::kText, interval.offset);
        unit->text = std::string(code);
        e->args.push_back(std::move(unit));
        HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kComma));
        HERBAL_RETURN_IF_ERROR(ParseList(&e->args));
        HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kRightParen));
        break;
      }
      case OdbcForm::kConvert: {
        // CONVERT(x, SQL_INTEGER) -> clng(x), and so on for each ODBC type.
        HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kLeftParen));
        ExprPtr value;
        HERBAL_RETURN_IF_ERROR(ParseExpr(kLowest, &value));
        HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kComma));
        const Token& type = Cur();
        for (const auto& [odbc, fn] : kConvertTypes) {
          if (IsWord(type, odbc)) e->text = std::string(fn);
        }
        if (e->text.empty()) {
          if (type.kind == AccessToken::kName &&
              EqualsIgnoringAsciiCase(type.text.substr(0, 4), "SQL_")) {
            return Status::NotSupported("not supported by this driver: CONVERT to " +
                                        std::string(type.text) + At(type));
          }
          return NearWithReason(type, "an ODBC type such as SQL_INTEGER is expected");
        }
        Advance();
        e->args.push_back(std::move(value));
        HERBAL_RETURN_IF_ERROR(Expect(AccessToken::kRightParen));
        break;
      }
    }
    *out = std::move(e);
    return Status::OK();
  }

  std::string_view sql_;
  std::vector<Token> tokens_;
  size_t index_ = 0;
  int depth_ = 0;
  int expression_depth_ = 0;
  int bare_parameters_ = 0;
  bool has_repeats_ = false;
  bool in_crosstab_ = false;
};

}  // namespace

std::string AtCharacter(std::string_view sql, size_t offset) {
  return " at character " + std::to_string(Utf16Position(sql, offset));
}

herbal::Status ParseAccessSql(std::string_view sql, std::vector<syntax::Statement>* statements) {
  Parser parser(sql);
  return parser.Run(statements);
}

}  // namespace herbal::driver::sql
