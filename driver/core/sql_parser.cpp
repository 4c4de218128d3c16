#include "driver/core/sql_parser.h"

#include "common/ascii.h"
#include "common/unicode.h"
#include "driver/core/sql_tokenizer.h"

namespace herbal::driver {
namespace {

constexpr size_t kMaxTokenInMessage = 40;

struct Token {
  TokenKind kind = TokenKind::kEnd;
  Keyword keyword = Keyword::kNone;
  std::u16string_view text;
  size_t pos = 0;
};

std::string Quoted(std::u16string_view text) {
  // Long tokens are shortened in messages only; the SQL itself has no limit.
  std::u16string_view shown = text.substr(0, kMaxTokenInMessage);
  std::string s = Utf16ToUtf8(shown);
  if (shown.size() < text.size()) s += "...";
  return "\"" + s + "\"";
}

std::string KeywordName(std::u16string_view text) {
  std::string s = Utf16ToUtf8(text);
  for (char& c : s) c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
  return s;
}

class Parser {
 public:
  explicit Parser(std::u16string_view sql) : sql_(sql) { Advance(); }

  Status Parse(SelectStatement* out) {
    if (tok_.kind == TokenKind::kEnd) return Status::SyntaxError("empty SQL statement");
    if (tok_.kind == TokenKind::kIdentifier && IsWriteKeyword(tok_.keyword)) {
      return Status::ReadOnly("the database is read-only: " + KeywordName(tok_.text) +
                              " statements are not allowed");
    }
    if (tok_.keyword != Keyword::kSelect) return Unexpected();
    Advance();
    HERBAL_RETURN_IF_ERROR(Unsupported());
    if (tok_.kind == TokenKind::kStar) {
      out->star = true;
      Advance();
    } else {
      for (;;) {
        std::u16string name;
        HERBAL_RETURN_IF_ERROR(Name(&name));
        out->columns.push_back(std::move(name));
        if (tok_.kind != TokenKind::kComma) break;
        Advance();
      }
    }
    if (tok_.keyword != Keyword::kFrom) return Unexpected();
    Advance();
    HERBAL_RETURN_IF_ERROR(Name(&out->table));
    if (tok_.keyword == Keyword::kWhere) {
      Advance();
      out->where = std::make_unique<Expr>();
      HERBAL_RETURN_IF_ERROR(ParseOr(out->where.get(), 0));
    }
    if (tok_.keyword == Keyword::kOrder) {
      Advance();
      if (tok_.keyword != Keyword::kBy) return Unexpected();
      Advance();
      for (;;) {
        OrderItem item;
        HERBAL_RETURN_IF_ERROR(Name(&item.column));
        if (tok_.keyword == Keyword::kAsc || tok_.keyword == Keyword::kDesc) {
          item.descending = tok_.keyword == Keyword::kDesc;
          Advance();
        }
        out->order_by.push_back(std::move(item));
        if (tok_.kind != TokenKind::kComma) break;
        Advance();
      }
    }
    if (tok_.kind == TokenKind::kSemicolon) Advance();
    if (tok_.kind != TokenKind::kEnd) return Unexpected();
    out->parameter_count = parameters_;
    return Status::OK();
  }

 private:
  void Advance() {
    for (;;) {
      TokenKind kind;
      size_t len = NextToken(sql_, pos_, &kind);
      tok_.kind = kind;
      tok_.text = sql_.substr(pos_, len);
      tok_.pos = pos_;
      pos_ += len;
      if (kind != TokenKind::kSpace) break;
    }
    tok_.keyword = tok_.kind == TokenKind::kIdentifier ? LookupKeyword(tok_.text) : Keyword::kNone;
  }

  Status Unexpected() const {
    Status unsupported = Unsupported();
    if (!unsupported.ok()) return unsupported;
    if (tok_.kind == TokenKind::kEnd) return Status::SyntaxError("incomplete SQL statement");
    std::string at = " at character " + std::to_string(tok_.pos + 1);
    if (tok_.kind == TokenKind::kIllegal || tok_.kind == TokenKind::kUnterminated) {
      return Status::SyntaxError("unrecognized token: " + Quoted(tok_.text) + at);
    }
    return Status::SyntaxError("near " + Quoted(tok_.text) + ": syntax error" + at);
  }

  // Keywords of SQL this driver does not run get their own message.
  Status Unsupported() const {
    if (tok_.kind != TokenKind::kIdentifier) return Status::OK();
    switch (tok_.keyword) {
      case Keyword::kDistinct:
      case Keyword::kTop:
      case Keyword::kJoin:
      case Keyword::kInner:
      case Keyword::kLeft:
      case Keyword::kRight:
      case Keyword::kGroup:
      case Keyword::kHaving:
      case Keyword::kUnion:
      case Keyword::kLike:
      case Keyword::kIn:
      case Keyword::kBetween:
      case Keyword::kAs:
      case Keyword::kInto:
      case Keyword::kAll:
      case Keyword::kExists:
        return Status::NotSupported("not supported by this driver: " + KeywordName(tok_.text));
      default:
        return Status::OK();
    }
  }

  Status Name(std::u16string* out) {
    HERBAL_RETURN_IF_ERROR(Unsupported());
    if (tok_.kind == TokenKind::kBracketed) {
      *out = TokenValue(tok_.text, tok_.kind);
    } else if (tok_.kind == TokenKind::kIdentifier && tok_.keyword == Keyword::kNone) {
      *out = std::u16string(tok_.text);
    } else {
      return Unexpected();
    }
    Advance();
    if (tok_.kind == TokenKind::kDot) {
      return Status::NotSupported("not supported by this driver: qualified names");
    }
    return Status::OK();
  }

  Status TooDeep() const {
    return Status::SyntaxError("expression nested too deeply (more than " +
                               std::to_string(kMaxExpressionDepth) + " levels) at character " +
                               std::to_string(tok_.pos + 1));
  }

  Status ParseOr(Expr* out, int depth) {
    if (depth > kMaxExpressionDepth) return TooDeep();
    HERBAL_RETURN_IF_ERROR(ParseAnd(out, depth));
    if (tok_.keyword != Keyword::kOr) return Status::OK();
    Expr any;
    any.kind = Expr::Kind::kOr;
    any.children.push_back(std::move(*out));
    while (tok_.keyword == Keyword::kOr) {
      Advance();
      any.children.emplace_back();
      HERBAL_RETURN_IF_ERROR(ParseAnd(&any.children.back(), depth));
    }
    *out = std::move(any);
    return Status::OK();
  }

  Status ParseAnd(Expr* out, int depth) {
    HERBAL_RETURN_IF_ERROR(ParseNot(out, depth));
    if (tok_.keyword != Keyword::kAnd) return Status::OK();
    Expr all;
    all.kind = Expr::Kind::kAnd;
    all.children.push_back(std::move(*out));
    while (tok_.keyword == Keyword::kAnd) {
      Advance();
      all.children.emplace_back();
      HERBAL_RETURN_IF_ERROR(ParseNot(&all.children.back(), depth));
    }
    *out = std::move(all);
    return Status::OK();
  }

  Status ParseNot(Expr* out, int depth) {
    if (tok_.keyword == Keyword::kNot) {
      if (depth + 1 > kMaxExpressionDepth) return TooDeep();
      Advance();
      out->kind = Expr::Kind::kNot;
      out->children.emplace_back();
      return ParseNot(&out->children.back(), depth + 1);
    }
    if (tok_.kind == TokenKind::kLeftParen) {
      Advance();
      HERBAL_RETURN_IF_ERROR(ParseOr(out, depth + 1));
      if (tok_.kind != TokenKind::kRightParen) return Unexpected();
      Advance();
      return Status::OK();
    }
    Expr left;
    HERBAL_RETURN_IF_ERROR(Operand(&left));
    if (tok_.keyword == Keyword::kIs) {
      Advance();
      out->kind = Expr::Kind::kIsNull;
      if (tok_.keyword == Keyword::kNot) {
        out->negated = true;
        Advance();
      }
      if (tok_.keyword != Keyword::kNull) return Unexpected();
      Advance();
      out->children.push_back(std::move(left));
      return Status::OK();
    }
    CompareOp op;
    switch (tok_.kind) {
      case TokenKind::kEq:
        op = CompareOp::kEq;
        break;
      case TokenKind::kNe:
        op = CompareOp::kNe;
        break;
      case TokenKind::kLt:
        op = CompareOp::kLt;
        break;
      case TokenKind::kLe:
        op = CompareOp::kLe;
        break;
      case TokenKind::kGt:
        op = CompareOp::kGt;
        break;
      case TokenKind::kGe:
        op = CompareOp::kGe;
        break;
      default:
        return Unexpected();
    }
    Advance();
    out->kind = Expr::Kind::kCompare;
    out->op = op;
    out->children.push_back(std::move(left));
    out->children.emplace_back();
    return Operand(&out->children.back());
  }

  Status Operand(Expr* out) {
    switch (tok_.kind) {
      case TokenKind::kString:
        out->kind = Expr::Kind::kString;
        out->text = TokenValue(tok_.text, tok_.kind);
        break;
      case TokenKind::kNumber:
        out->kind = Expr::Kind::kNumber;
        out->text = std::u16string(tok_.text);
        break;
      case TokenKind::kParameter:
        out->kind = Expr::Kind::kParameter;
        out->parameter = parameters_++;
        break;
      case TokenKind::kIdentifier:
        if (tok_.keyword == Keyword::kNull) {
          out->kind = Expr::Kind::kNull;
          break;
        }
        [[fallthrough]];
      case TokenKind::kBracketed:
        out->kind = Expr::Kind::kColumn;
        return Name(&out->text);
      default:
        return Unexpected();
    }
    Advance();
    return Status::OK();
  }

  std::u16string_view sql_;
  size_t pos_ = 0;
  Token tok_;
  size_t parameters_ = 0;
};

}  // namespace

Status ParseSelect(std::u16string_view sql, SelectStatement* out) {
  SelectStatement statement;
  Parser parser(sql);
  HERBAL_RETURN_IF_ERROR(parser.Parse(&statement));
  *out = std::move(statement);
  return Status::OK();
}

}  // namespace herbal::driver
